// The value rules of parameter rows: how a register word is shown, how a row's text becomes the word
// written, the flag word of register 255, which rows may be written, and how a value text compares
// with a word read from the drive.
#include "ParameterValues.h"

#include <gtest/gtest.h>

namespace {

using Flag = ParameterFlag;

TEST(FormatParamValue, SignedUnsignedAndFlagRows)
{
    struct Case
    {
        uint16_t address;
        std::optional<Flag> flag;
        uint16_t word;
        const char* shown;
    };
    const Case cases[] = {
        {14, std::nullopt, 0xFFFF, "65535"}, // unsigned registers
        {18, std::nullopt, 0x8000, "32768"}, {165, std::nullopt, 0, "0"},
        {16, std::nullopt, 0xFFFF, "-1"}, // every other register is signed
        {3, std::nullopt, 0x8000, "-32768"}, {3, std::nullopt, 4200, "4200"},
        {255, Flag::Edge, 0xFFFF, "1"}, // a register holding 0xFFFF sets every flag
        {255, Flag::Mode, 0xFFFF, "1"},      {255, Flag::Direction, 0xFFFF, "1"},
        {255, Flag::Edge, 2, "1"},           {255, Flag::Mode, 2, "0"},
        {255, Flag::Direction, 3, "0"},      {255, Flag::Direction, 4, "1"},
        {255, std::nullopt, 6, "6"}, // a row at 255 that is no flag shows the plain signed word
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatParamValue(c.address, c.flag, c.word), QLatin1String(c.shown))
            << c.address << " " << c.word;
}

TEST(ParseParamValue, TheNumberAsA16BitWordAndTheFlagWordAtRegister255)
{
    struct Case
    {
        uint16_t address;
        const char* text;
        uint16_t word;
    };
    const Case cases[] = {
        {14, "65535", 0xFFFF}, {14, "-1", 0xFFFF},    {16, "65535", 0xFFFF},
        {16, "-1", 0xFFFF},    {3, "-32768", 0x8000}, {3, "12abc", 12},
        {3, " -5", 0xFFFB},    {255, "1", 0x0123}, // the text is not used: the composed word is written
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseParamValue(c.address, QString::fromLatin1(c.text), 0x0123), c.word) << c.text;
}

TEST(ComposeFlagWord, PacksTheFlagsAndKeepsTheDrivesBitsOfMissingFlags)
{
    struct Case
    {
        std::optional<const char*> edge, mode, direction;
        uint16_t driveWord;
        uint16_t word;
    };
    const Case cases[] = {
        {"1", "0", "0", 0, 2},
        {"1", "1", "1", 0, 7},
        {"2", "0", "0", 0, 4},          // a flag holding 2 sets the next bit, as the list asks
        {"0", "0", "0", 7, 0},          // every flag listed: the drive's word does not count
        {"1", "0", std::nullopt, 4, 6}, // DIRECTION hidden: kept as the drive has it
        {"1", "0", std::nullopt, 0, 2},
        {std::nullopt, std::nullopt, std::nullopt, 5, 5},
        {"0", std::nullopt, "1", 0xFFFF, 5},
    };
    for (const Case& c : cases) {
        FlagValues flags;
        if (c.edge)
            flags.Set(Flag::Edge, QString::fromLatin1(*c.edge));
        if (c.mode)
            flags.Set(Flag::Mode, QString::fromLatin1(*c.mode));
        if (c.direction)
            flags.Set(Flag::Direction, QString::fromLatin1(*c.direction));
        EXPECT_EQ(flags.Complete(), c.edge && c.mode && c.direction);
        EXPECT_EQ(ComposeFlagWord(flags, c.driveWord), c.word);
    }
}

TEST(FlagValues, ALaterRowOfAFlagReplacesAnEarlierOne)
{
    FlagValues flags;
    flags.Set(Flag::Edge, QStringLiteral("1"));
    flags.Set(Flag::Edge, QStringLiteral("0"));
    flags.Set(Flag::Mode, QStringLiteral("1"));
    flags.Set(Flag::Direction, QStringLiteral("0"));
    EXPECT_EQ(ComposeFlagWord(flags), 1);
}

TEST(RegisterAddressOf, OnlyWholeNumbersFrom0To65535)
{
    struct Case
    {
        const char* text;
        std::optional<uint16_t> address;
    };
    const Case cases[] = {
        {"0", 0},
        {"255", 255},
        {" 101 ", 101},
        {"65535", 65535},
        {"00012", 12},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"70000", std::nullopt},
        {"65536", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"0x10", std::nullopt},
        {"999999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegisterAddressOf(QString::fromLatin1(c.text)), c.address) << c.text;
}

TEST(ListedAddressOf, ReadsTheCellAsTheListDoes)
{
    EXPECT_EQ(ListedAddressOf(u"101"), 101);
    EXPECT_EQ(ListedAddressOf(u"abc"), 0);
    EXPECT_EQ(ListedAddressOf(u"70000"), 4464);
}

TEST(HasLeadingNumber, ARowWithoutOneHasNoValue)
{
    const std::pair<const char*, bool> cases[] = {
        {"12", true}, {"12abc", true}, {" -3", true}, {"+0", true}, {"\t7", true},
        {"", false},  {"abc", false},  {"-", false},  {" ", false}, {"- 3", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(HasLeadingNumber(QString::fromLatin1(text)), expected) << text;
}

TEST(CheckValue, ANumberWithinTheRangeAnd16BitsPassesAndNothingIsEverWrapped)
{
    struct Case
    {
        const char* value;
        const char* range;
        std::optional<ValueRefusal> refusal;
    };
    using enum ValueRefusal;
    const Case cases[] = {
        {"100", "0~100", std::nullopt},
        {"101", "0~100", OutOfRange},
        {"-1", "0~100", OutOfRange},
        {"-100", "-100~100", std::nullopt},
        {"500", "500", std::nullopt},
        {"501", "500", OutOfRange},
        {"0", "", std::nullopt},
        {"1", "", OutOfRange},
        {"12abc", "0~100", std::nullopt},
        {"65535", "0~65535", std::nullopt},
        {"-1", "0~65535", OutOfRange},
        {"3", "1~5~9", std::nullopt},
        {"abc", "0~100", NoNumber},
        {"", "0~100", NoNumber},
        {"70000", "100~8000", OutOfRange}, // never 4464
        {"-40000", "-32768~32767", OutOfRange},
        // A range beyond what a register holds does not let a value wrap either.
        {"70000", "0~99999", Outside16Bits},
        {"-40000", "-99999~0", Outside16Bits},
        {"99999999999", "0~2147483647", Outside16Bits}, // saturates, never wraps
        {"-32768", "-32768~32767", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckValue(QString::fromLatin1(c.value), ParseRangeLimits(QString::fromLatin1(c.range))),
                  c.refusal)
            << c.value << " in " << c.range;
}

TEST(ValueShowsWord, ComparesAsTheListShowsValues)
{
    struct Case
    {
        const char* text;
        std::optional<Flag> flag;
        uint16_t word;
        bool shows;
    };
    const Case cases[] = {
        {"65535", std::nullopt, 0xFFFF, true}, // an unsigned 65535 and -1 are the same word
        {"-1", std::nullopt, 0xFFFF, true},
        {"100", std::nullopt, 100, true},
        {"100", std::nullopt, 101, false},
        {"", std::nullopt, 0, false}, // no value shows no word, not even 0
        {"abc", std::nullopt, 0, false},
        {"1", Flag::Edge, 2, true}, // a flag row compares its bit
        {"1", Flag::Edge, 1, false},
        {"0", Flag::Mode, 6, true},
        {"2", Flag::Edge, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueShowsWord(QString::fromLatin1(c.text), c.flag, c.word), c.shows)
            << c.text << " " << c.word;
}

} // namespace

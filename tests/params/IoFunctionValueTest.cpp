// The value of an IO function register and its three selectors: which list a parameter gets, which
// entries a value selects, and the value a selector change makes.
#include "IoFunctionValue.h"

#include "DataTestSupport.h"
#include "TextConvert.h"

#include <gtest/gtest.h>

namespace {

class IoFunctionValueTest : public ::testing::Test
{
protected:
    void SetUp() override { OpenBuiltDatabase(); }

    // The drive type's IO function layout as DriverTable gives it.
    static IoFunctionLayout Layout(int16_t driverCode)
    {
        // The layout comes from the drive type's traits in the built database.
        const std::optional<IoFunctionLayout> io = LookUpDriveTraits(BuiltDatabase(), driverCode).traits.io;
        EXPECT_TRUE(io.has_value()) << driverCode;
        // An empty layout lets the test go on after the failure has been recorded.
        return io.value_or(IoFunctionLayout{});
    }

    static std::optional<QString> Entry(const QStringList& entries, std::optional<int> index)
    {
        // An index that is absent maps to no entry, so each case can expect "no function" as
        // nullopt.
        return index ? std::optional(entries[*index]) : std::nullopt;
    }

    CatalogueSettings catalogue{LangCodeSetting(4)};
};

TEST_F(IoFunctionValueTest, TheListByDriveCodeAndName)
{
    struct Case
    {
        int16_t driverCode;
        const char* name; // UTF-8
        qsizetype entries;
        const char* first;
    };
    // Each case gives the list's size for a parameter name and its first entry; a name that
    // matches neither SI nor SO gets no list at all.
    const Case cases[] = {
        {256, "SI1 输入功能", 9, "1:正极限POT"},
        {257, "si3 input", 9, "1:正极限POT"}, // matched in upper case
        {257, "SO1 输出功能", 4, "1:报警输出"},
        {258, "SI1 输入功能", 15, "20:触发命令"},
        {258, "SO2 output", 7, "06:转矩限制"},
        {258, "SISO", 15, "20:触发命令"}, // SI is tested first
        {257, "Brake delay", 0, nullptr},
    };
    // The names are decoded as UTF-8 so that the Chinese text compares correctly.
    for (const Case& c : cases) {
        const QStringList entries = IoFunctionEntries(Layout(c.driverCode), QString::fromUtf8(c.name));
        EXPECT_EQ(entries.size(), c.entries) << c.name;
        if (c.first) {
            EXPECT_EQ(entries.value(0), QString::fromUtf8(c.first)) << c.name;
        }
    }
    // Sixteen entries, numbered 0 to 15, fill the four filter bits.
    EXPECT_EQ(FilterTimeEntries().size(), 16);
    EXPECT_EQ(FilterTimeEntries().last(), QStringLiteral("15:500ms"));
}

TEST_F(IoFunctionValueTest, AValueSelectsItsEntries)
{
    const QStringList inputs257 = IoFunctionEntries(Layout(257), QStringLiteral("SI1"));
    struct Case
    {
        uint32_t value;
        std::optional<const char*> function; // UTF-8
        bool bContact;
        const char* filter;
        const char* hex;
    };
    // Bits 0 to 5 hold the function code, bit 7 the B contact and bits 8 to 11 the filter index.
    // For example, 0x0185 gives code 5, B contact and filter 1, and 0xFFFF8001 gives code 1, A
    // contact and filter 0, while its hex text keeps all 32 bits.
    const Case cases[] = {
        {0x0185, std::nullopt, true, "1:2ms", "185"}, // no input has code 5
        {0x0F03, "3:使能SRVON", false, "15:500ms", "F03"},
        {0x0014, "14:急停EMG", false, "0:1ms", "14"}, // codes are hexadecimal
        {uint32_t(-32767), "1:正极限POT", false, "0:1ms", "FFFF8001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(Entry(inputs257, FunctionEntryOf(inputs257, c.value)),
                  c.function ? std::optional(QString::fromUtf8(*c.function)) : std::nullopt);
        EXPECT_EQ(IsBContact(c.value), c.bContact);
        EXPECT_EQ(Entry(FilterTimeEntries(), FilterEntryOf(FilterTimeEntries(), c.value)),
                  QLatin1String(c.filter));
        EXPECT_EQ(HexText(c.value), QLatin1String(c.hex));
    }
}

TEST_F(IoFunctionValueTest, ASelectorChangeComposesTheValue)
{
    const QStringList inputs258 = IoFunctionEntries(Layout(258), QStringLiteral("SI1"));
    const QString path2 = QString::fromUtf8("2A:路径地址2");
    ASSERT_TRUE(inputs258.contains(path2));
    struct Case
    {
        const char* name;
        uint32_t value;
        std::optional<QString> function;
        bool bContact;
        QString filter;
        uint32_t composed;
    };
    // Composing replaces bits 0 to 5 with the code, sets or clears bit 7 and puts the filter index
    // into bits 8 to 11, keeping every other bit. For example, 0x0180 with code 0x2A, B contact
    // and filter 1 gives 0x01AA, and 0x0003 with code 4 gives 0x0004, not 0x0007.
    const Case cases[] = {
        {"a function of code 0x2A", 0x0180, path2, true, "1:2ms", 0x01AA},
        {"then the A contact", 0x01AA, path2, false, "1:2ms", 0x012A},
        {"bit 6 and bits 12 to 15 pass through", 0xF040, QStringLiteral("3:x"), false, "0:1ms", 0xF043},
        {"bits 16 to 31 pass through", 0xFFFF8001, QStringLiteral("1:x"), false, "0:1ms", 0xFFFF8001},
        {"a filter index", 0x0003, QStringLiteral("3:x"), false, "13:100ms", 0x0D03},
        {"an entry without a colon gives code 0", 0x0025, QStringLiteral("none"), false, "0:1ms", 0x0000},
        {"the code is combined by or", 0x0003, QStringLiteral("4:x"), false, "0:1ms", 0x0004},
        {"an empty function list keeps bits 0 to 5", 0x0025, std::nullopt, true, "2:3ms", 0x02A5},
        {"a filter entry without an index keeps bits 8 to 11", 0x0F00, std::nullopt, false, "", 0x0F00},
    };
    for (const Case& c : cases) {
        // A one-entry choice derives the code from the entry's text in the same way a selection
        // would.
        const std::optional<uint32_t> code =
            c.function ? std::optional(IoFunctionChoice{.entries = {*c.function}, .selected = 0}.CodeAt(0))
                       : std::nullopt;
        EXPECT_EQ(ComposeIoValue(c.value, code, c.bContact, c.filter), c.composed) << c.name;
    }
}

TEST_F(IoFunctionValueTest, ACodeNoEntryNamesIsAnUnknownFunctionThatKeepsItsCode)
{
    const QStringList inputs257 = IoFunctionEntries(Layout(257), QStringLiteral("SI3"));
    // Code 5 matches no entry, so the list gains one entry that keeps the code, and that entry is
    // selected.
    const IoFunctionChoice unknown = ChooseIoFunction(inputs257, 0x0185); // no input has code 5
    ASSERT_EQ(unknown.entries.size(), inputs257.size() + 1);
    EXPECT_EQ(unknown.entries.last(), QString::fromUtf8("未知功能（代码 5）"));
    EXPECT_EQ(unknown.selected, int(inputs257.size()));
    EXPECT_EQ(unknown.unknownCode, 5u);
    // Only the contact changes: the function stays code 5, never the first entry's.
    EXPECT_EQ(ComposeIoValue(0x0185, unknown.CodeAt(*unknown.selected), false, QStringLiteral("1:2ms")),
              0x0105u);

    const IoFunctionChoice known = ChooseIoFunction(inputs257, 0x0F03);
    EXPECT_EQ(known.entries, inputs257);
    // Code 3 is the third entry, index 2.
    EXPECT_EQ(known.selected, 2);
    EXPECT_FALSE(known.unknownCode.has_value());
    EXPECT_EQ(known.CodeAt(2), 3u);

    const IoFunctionChoice none = ChooseIoFunction({}, 0x25); // a name of neither kind: no list at all
    EXPECT_TRUE(none.entries.isEmpty());
    EXPECT_FALSE(none.selected.has_value());
}

TEST_F(IoFunctionValueTest, EntryKeys)
{
    // The key before the colon is read as hexadecimal: "2A" gives 0x2A, while a key that is not
    // hex, such as "G", yields 0xFFFFFFFF.
    EXPECT_EQ(EntryFunctionCode(u"2A:x"), 0x2Au);
    EXPECT_EQ(EntryFunctionCode(u"06:x"), 6u);
    EXPECT_EQ(EntryFunctionCode(u":x"), std::nullopt); // the ":" needs a character before it
    EXPECT_EQ(EntryFunctionCode(u"none"), std::nullopt);
    EXPECT_EQ(EntryFunctionCode(u"G:x"), 0xFFFFFFFFu);
    // Filter keys are read as decimal, so "10" gives 10, not 16.
    EXPECT_EQ(EntryFilterIndex(u"10:30ms"), 10u);
    EXPECT_EQ(EntryFilterIndex(u":1ms"), std::nullopt);
}

} // namespace

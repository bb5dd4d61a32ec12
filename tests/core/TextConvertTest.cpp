/*
 * Table-driven tests of the text-to-number helpers. TextToInt and TextToUInt parse decimal text
 * and saturate at 32-bit limits; IsHexText and ParseHexText validate and parse hexadecimal;
 * ParseWholeNumber is a strict parser limited to a range the caller gives; ParseRangeLimits splits
 * "low~high" text. Each test loops over an array of cases and uses SCOPED_TRACE so that a failing
 * row names its input.
 */
#include "TextConvert.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// These limits are the saturation targets the expected values below clamp to.
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr uint32_t kUIntMax = std::numeric_limits<uint32_t>::max();

template <typename T> struct ConversionCase
{
    QString text;
    T expected;
};

TEST(TextToInt, ReadsALeadingDecimalNumberAndSaturates)
{
    // Leading whitespace is skipped, then an optional sign that must touch the digits ("- 5" gives
    // 0), then digits up to the first other character. "039003" is decimal 39003, not octal.
    // Values outside int32 clamp to its limits instead of wrapping.
    const ConversionCase<int32_t> cases[] = {
        {"", 0},
        {"abc", 0},
        {"42", 42},
        {"  \t\n42", 42},
        {"-17x", -17},
        {"+5", 5},
        {"1 2", 1},
        {"- 5", 0},
        {"039003", 39003},
        {"2147483647", kIntMax},
        {"2147483648", kIntMax},
        {"-2147483648", kIntMin},
        {"-2147483649", kIntMin},
        {"99999999999999999999999", kIntMax},
        {"-99999999999999999999999", kIntMin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TextToInt(c.text), c.expected);
    }
}

TEST(TextToUInt, WrapsASignAndSaturatesOverflow)
{
    // A negative number wraps modulo 2^32, so "-1" gives 4294967295 and "-2147483648" gives
    // 0x80000000. Positive overflow such as "4294967296" clamps to the maximum instead.
    const ConversionCase<uint32_t> cases[] = {
        {"", 0u},
        {"abc", 0u},
        {"20", 20u},
        {"  65535", 65535u},
        {"-1", kUIntMax},
        {"-2147483648", 0x80000000u},
        {"4294967295", kUIntMax},
        {"4294967296", kUIntMax},
        {"99999999999999999999", kUIntMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TextToUInt(c.text), c.expected);
    }
}

TEST(IsHexText, AcceptsDigitsOneLeadingSignAndOnePoint)
{
    // Empty text counts as hex. A sign is allowed only as the first character and a point at most
    // once, so "1.5" passes while "1.5." and "1-" fail. Spaces, a "0x" prefix and letters past F
    // are refused.
    const ConversionCase<bool> cases[] = {
        {"", true},
        {"0123456789abcdefABCDEF", true},
        {"-1F", true},
        {"+a", true},
        {"1.5", true},
        {".", true},
        {"1-", false},
        {"--1", false},
        {"1.5.", false},
        {"G", false},
        {"12 ", false},
        {"0x10", false},
        // Each character counts by its whole 16-bit code: these share their low byte with '0' and 'A'.
        {QString(QChar(0x0130)), false},
        {QString(QChar(0x0141)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(IsHexText(c.text), c.expected);
    }
}

TEST(ParseHexText, KeepsTheLow32BitsAndFailsOnAnyOtherCharacter)
{
    // Failure yields 0xFFFFFFFF. An empty text yields 0 because no character fails, and any sign,
    // point or prefix fails even where IsHexText accepts it.
    const ConversionCase<uint32_t> cases[] = {
        {"", 0u},
        {"0", 0u},
        {"FF", 0xFFu},
        {"ffff", 0xFFFFu},
        {"DEADBEEF", 0xDEADBEEFu},
        {"123456789", 0x23456789u}, // only the last eight digits count
        {"-1", kUIntMax},           // passes IsHexText, but a sign is no digit
        {"1.5", kUIntMax},
        {"0x10", kUIntMax},
        {QString(QChar(0x0141)), kUIntMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ParseHexText(c.text), c.expected);
    }
}

TEST(ParseWholeNumber, TakesDecimalOrHexadecimalAfter0xAndNothingElse)
{
    struct NumberCase
    {
        const char* text;
        std::optional<int64_t> expected; // within -32768..4294967295
    };
    // Only plain decimal or 0x-prefixed hex is accepted: no plus, no sign around the prefix, no
    // spaces, no trailing characters, and the value must lie within the limits passed below.
    // nullopt marks a refusal.
    const NumberCase cases[] = {
        {"253", 253},
        {"010", 10}, // a leading zero makes no octal number
        {"-32768", -32768},
        {"-32769", std::nullopt}, // below the range
        {"0xFD", 253},
        {"0Xfd", 253},
        {"0xFFFFFFFF", 4294967295},
        {"0x100000000", std::nullopt}, // nine digits
        {"0x", std::nullopt},
        {"0x-1", std::nullopt},
        {"-0x10", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"12x", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"999999999999999999", std::nullopt},  // eighteen digits, above the range
        {"9999999999999999999", std::nullopt}, // nineteen: refused before it could overflow
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        // int64_t can hold both ends of this range, -32768 and 4294967295, which no 32-bit type
        // does.
        EXPECT_EQ(ParseWholeNumber(QString::fromUtf8(c.text), -32768, 4294967295), c.expected);
    }
}

TEST(ParseRangeLimits, SplitsAtTheFirstTildeAndReadsEachSideAsDecimal)
{
    struct RangeCase
    {
        const char* range;
        int32_t low;
        int32_t high;
    };
    // Each side is read the way TextToInt reads text, so spaces around a number are skipped and a
    // missing or non-numeric side gives 0. In "3~" the high limit becomes 0 and is not swapped
    // with the low one.
    const RangeCase cases[] = {
        {"-100~100", -100, 100},
        {"0~65535", 0, 65535},
        {" 1 ~ 32 ", 1, 32},
        {"500", 0, 500}, // no "~": the whole text is the high limit
        {"", 0, 0},      // an empty range allows only 0
        {"~7", 0, 7},
        {"3~", 3, 0},
        {"1~2~3", 1, 2}, // the first "~" splits; the second ends the high number
        {"abc~def", 0, 0},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.range);
        const RangeLimits limits = ParseRangeLimits(QString::fromUtf8(c.range));
        EXPECT_EQ(limits.low, c.low);
        EXPECT_EQ(limits.high, c.high);
    }
}

} // namespace

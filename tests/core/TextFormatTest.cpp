// Filling catalogue texts: directives matched against the arguments, never a raw printf format.
#include "TextFormat.h"

#include <gtest/gtest.h>

namespace {

// One row: a name printed on failure, the catalogue format, the arguments (texts or numbers,
// judging by the rows) and the expected output.
struct FormatCase
{
    const char* name;
    QString format;
    std::initializer_list<FormatArg> arguments;
    QString expected;
};

TEST(FormatChecked, FillsMatchingDirectivesAndRefusesTheRest)
{
    // Only %s, %d and %% are understood. When the directives and the argument kinds do not match
    // one to one, the format is left as it is and every argument is appended in parentheses,
    // comma-separated; for example "none" with "a" and 2 gives "none (a, 2)". A lone % at the end
    // stays literal text.
    const FormatCase cases[] = {
        {"no directive", QStringLiteral("Plain text"), {}, QStringLiteral("Plain text")},
        {"one text",
         QStringLiteral("Table %s failed"),
         {"DriverTable"},
         QStringLiteral("Table DriverTable failed")},
        {"text and number in order", QStringLiteral("%s: %d rows"), {"P", 12}, QStringLiteral("P: 12 rows")},
        {"negative number", QStringLiteral("code %d"), {-1}, QStringLiteral("code -1")},
        {"percent sign", QStringLiteral("100%% of %s"), {"it"}, QStringLiteral("100% of it")},
        {"an argument holding a directive is not expanded",
         QStringLiteral("%s"),
         {"%s%n%d"},
         QStringLiteral("%s%n%d")},
        {"too few arguments", QStringLiteral("%s and %s"), {"a"}, QStringLiteral("%s and %s (a)")},
        {"too many arguments", QStringLiteral("none"), {"a", 2}, QStringLiteral("none (a, 2)")},
        {"number where a text is due", QStringLiteral("%s"), {7}, QStringLiteral("%s (7)")},
        {"text where a number is due", QStringLiteral("%d rows"), {"x"}, QStringLiteral("%d rows (x)")},
        {"unknown directive", QStringLiteral("%n %s"), {"a"}, QStringLiteral("%n %s (a)")},
        {"width is not understood", QStringLiteral("%5s"), {"a"}, QStringLiteral("%5s (a)")},
        {"lone percent at the end", QStringLiteral("50%"), {}, QStringLiteral("50%")},
        {"lone percent at the end with an argument",
         QStringLiteral("%s 50%"),
         {"a"},
         QStringLiteral("%s 50% (a)")},
    };
    // The loop checks every row even after a failure, and streaming c.name labels the row that
    // failed.
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatChecked(c.format, c.arguments), c.expected) << c.name;
}

// The second argument lists the expected argument kinds in order, s for a text and d for a number.
// %% uses none, and a swapped order or an unknown directive such as %x does not match.
TEST(FormatChecked, TellsWhetherAFormatFitsItsArguments)
{
    EXPECT_TRUE(FormatMatches(QStringLiteral("%s %d %%"), QStringLiteral("sd")));
    EXPECT_TRUE(FormatMatches(QStringLiteral("none"), QString()));
    EXPECT_FALSE(FormatMatches(QStringLiteral("%d %s"), QStringLiteral("sd")));
    EXPECT_FALSE(FormatMatches(QStringLiteral("%x"), QStringLiteral("d")));
}

} // namespace

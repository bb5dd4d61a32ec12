// Parameter files: the writer against a hand-made file byte for byte, the reader's line and field rules,
// a round trip, and the reader facing bytes that are no parameter file.
#include "ParameterFile.h"

#include "DataTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const QString Unknown = QStringLiteral("Unknown drive");

// The fixture, made outside the program: UTF-16LE, CR LF after every line, a Chinese drive type, a
// Remark holding "|", a row with empty Units and Remark, and a character beyond the BMP.
ParameterFileContent FixtureContent()
{
    ParameterFileContent content;
    content.driverCode = 257;
    content.driverType = QStringLiteral("DVS-257 闭环步进");
    content.rows = {
        {.address = "14",
         .number = "104",
         .name = "Pulses per revolution",
         .value = "4000",
         .range = "0~65535",
         .units = "pulse",
         .remark = "0: use the gear ratio | 105/106"},
        {.address = "255", .number = "107", .name = "Pulse EDGE select", .value = "1", .range = "0~1"},
        {.address = "101",
         .number = "300",
         .name = QStringLiteral("SI1 输入功能"),
         .value = "515",
         .range = "0~4095",
         .units = "-",
         .remark = QStringLiteral("😀")},
    };
    return content;
}

QByteArray FixtureBytes()
{
    QFile file(QStringLiteral(DROVAEXT_PARAMS_FIXTURES "/three_rows.vxr"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QByteArray Utf16(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

QByteArray Units(std::initializer_list<char16_t> units)
{
    QByteArray bytes;
    for (char16_t unit : units) {
        bytes.append(char(unit & 0xFF));
        bytes.append(char(unit >> 8));
    }
    return bytes;
}

using Cells = std::array<QString, 7>;

Cells CellsOf(const ParameterListRow& row)
{
    Cells cells;
    for (size_t i = 0; i < kRowCells.size(); ++i)
        cells[i] = row.*kRowCells[i];
    return cells;
}

ParameterFileContent Parsed(const QByteArray& bytes)
{
    const ParameterFileRead read = ParseParameterFile(bytes, Unknown);
    EXPECT_EQ(read.problem, FileProblem::None);
    return read.content.value_or(ParameterFileContent{});
}

TEST(ParameterFileWriter, WritesTheHandMadeFileByteForByte)
{
    EXPECT_EQ(FormatParameterFile(FixtureContent()), FixtureBytes());
}

TEST(ParameterFileWriter, AnEmptyListGivesTheTwoHeaderLinesOnly)
{
    ParameterFileContent content;
    content.driverType = QStringLiteral("Offline");
    EXPECT_EQ(FormatParameterFile(content), Utf16(QStringLiteral("DriverCode|0\r\nDriverType|Offline\r\n")));
    const ParameterFileContent back = Parsed(FormatParameterFile(content));
    EXPECT_TRUE(back.rows.empty());
    EXPECT_EQ(back.driverType, QStringLiteral("Offline"));
}

TEST(ParameterFileReader, ReadsTheHandMadeFile)
{
    const ParameterFileContent read = Parsed(FixtureBytes());
    const ParameterFileContent expected = FixtureContent();
    EXPECT_EQ(read.driverCode, 257);
    EXPECT_EQ(read.driverType, expected.driverType);
    ASSERT_EQ(read.rows.size(), expected.rows.size());
    for (size_t i = 0; i < read.rows.size(); ++i) {
        EXPECT_EQ(CellsOf(read.rows[i]), CellsOf(expected.rows[i])) << i;
        EXPECT_EQ(read.rows[i].fileLine, int(i) + 3);
    }
}

TEST(ParameterFileReader, RoundTripKeepsEveryRowInOrder)
{
    ParameterFileContent content = FixtureContent();
    content.driverCode = -3;
    content.rows.push_back({.address = "abc", .number = "", .name = "no address", .value = ""});
    const ParameterFileContent back = Parsed(FormatParameterFile(content));
    EXPECT_EQ(back.driverCode, -3);
    ASSERT_EQ(back.rows.size(), content.rows.size());
    for (size_t i = 0; i < back.rows.size(); ++i)
        EXPECT_EQ(CellsOf(back.rows[i]), CellsOf(content.rows[i])) << i;
}

TEST(ParameterFileReader, LinesAndFields)
{
    struct Case
    {
        const char* name;
        QString text; // after the two header lines
        std::vector<Cells> rows;
    };
    const QString e;
    const Case cases[] = {
        {"a short line leaves the other cells empty", "14|104\r\n", {{"14", "104", e, e, e, e, e}}},
        {"the seventh field takes the rest of the line",
         "1|2|3|4|5|6|7|8|9\r\n",
         {{"1", "2", "3", "4", "5", "6", "7|8|9"}}},
        {"adjacent separators give empty cells", "1||3||||\r\n", {{"1", e, "3", e, e, e, e}}},
        {"a line feed alone ends a line too",
         "1|2\n3|4\r\n",
         {{"1", "2", e, e, e, e, e}, {"3", "4", e, e, e, e, e}}},
        {"a last line without an end is read",
         "1|2\r\n3|4",
         {{"1", "2", e, e, e, e, e}, {"3", "4", e, e, e, e, e}}},
        {"a carriage return inside a line stays", "1|a\rb\r\n", {{"1", "a\rb", e, e, e, e, e}}},
        {"an empty line is an empty row", "\r\n", {{e, e, e, e, e, e, e}}},
        {"a tab is text", "1|a\tb\r\n", {{"1", "a\tb", e, e, e, e, e}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParameterFileContent read =
            Parsed(Utf16(QStringLiteral("DriverCode|257\r\nDriverType|T\r\n") + c.text));
        ASSERT_EQ(read.rows.size(), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(CellsOf(read.rows[i]), c.rows[i]);
    }
}

TEST(ParameterFileReader, HeaderLines)
{
    struct Case
    {
        QString text;
        int32_t code;
        QString type;
    };
    const Case cases[] = {
        {"DriverCode|258\r\nDriverType|DVS-258\r\n", 258, "DVS-258"},
        {"Anything|256\r\nXY|T\r\n", 256, "T"}, // the keys are not examined
        {"X|257\r\nT|DVS\r\n", 0, Unknown},     // a "|" needs two characters before it
        {"DriverCode257\r\nDriverType\r\n", 0, Unknown},
        {"DriverCode|abc\r\nDriverType|a|b\r\n", 0, "a|b"},
        {"DriverCode| -12x\r\n", -12, Unknown}, // no second line
    };
    for (const Case& c : cases) {
        const ParameterFileContent read = Parsed(Utf16(c.text));
        EXPECT_EQ(read.driverCode, c.code) << c.text.toStdString();
        EXPECT_EQ(read.driverType, c.type) << c.text.toStdString();
        EXPECT_TRUE(read.rows.empty());
    }
}

TEST(ParameterFileReader, BytesThatAreNoParameterFile)
{
    OpenBuiltDatabase(); // the reasons are the catalogue's
    const CatalogueSettings english(LangCodeSetting(9));
    const QByteArray header = Utf16(QStringLiteral("DriverCode|257\r\nDriverType|T\r\n"));
    QByteArray everyByte;
    for (int i = 0; i < 4096; ++i)
        everyByte.append(char(i * 7 + 3));
    struct Case
    {
        const char* name;
        QByteArray bytes;
        FileProblem problem;
        int line;
        QString reason;
    };
    const QString notUtf16 =
        QStringLiteral("it is not UTF-16LE text (an odd number of bytes, or 8-bit text such as UTF-8)");
    const QString bom = QStringLiteral("it starts with a byte-order mark");
    const auto badCharacter = [](int line) {
        return QStringLiteral(
                   "line %1 holds a character that is not text (a NUL, a control character or a broken "
                   "surrogate pair)")
            .arg(line);
    };
    const Case cases[] = {
        {"empty", QByteArray(), FileProblem::BadSize, 0, "its size of 0 bytes does not fit a parameter file"},
        {"UTF-16LE byte-order mark", QByteArray("\xFF\xFE") + header, FileProblem::ByteOrderMark, 0, bom},
        {"UTF-16BE byte-order mark", QByteArray("\xFE\xFF\x00\x44", 4), FileProblem::ByteOrderMark, 0, bom},
        {"UTF-8 byte-order mark", QByteArray("\xEF\xBB\xBF") + "DriverCode|257\r\n",
         FileProblem::ByteOrderMark, 0, bom},
        {"UTF-8 text", QByteArray("DriverCode|257\r\nDriverType|x\r\n"), FileProblem::NotUtf16, 0, notUtf16},
        {"UTF-8 Chinese text", QString::fromUtf8("DriverCode|257\r\nDriverType|步进驱动\r\n").toUtf8(),
         FileProblem::NotUtf16, 0, notUtf16},
        {"an odd byte count", header + "\x31", FileProblem::NotUtf16, 0, notUtf16},
        {"a NUL character", header + Units({u'1', 0, u'2', u'\r', u'\n'}), FileProblem::BadCharacter, 3,
         badCharacter(3)},
        {"a control character", header + Units({u'1', u'|', 0x0001}), FileProblem::BadCharacter, 3,
         badCharacter(3)},
        {"a noncharacter", Units({u'D', 0xFFFF, u'\r', u'\n'}), FileProblem::BadCharacter, 1,
         badCharacter(1)},
        {"a lone high surrogate at a line end", header + Units({u'1', 0xD83D, u'\r', u'\n'}),
         FileProblem::BadCharacter, 3, badCharacter(3)},
        {"a lone low surrogate", Units({u'D', u'\n', 0xDE00, u'1'}), FileProblem::BadCharacter, 2,
         badCharacter(2)},
        {"a high surrogate before a high one", header + Units({0xD83D, 0xD83D, 0xDE00}),
         FileProblem::BadCharacter, 3, badCharacter(3)},
        {"binary bytes", everyByte, FileProblem::NotUtf16, 0, notUtf16},
        {"binary bytes after a line", header + Units({0x0007, 0x1B5A}), FileProblem::BadCharacter, 3,
         badCharacter(3)},
        {"a line one unit too long", header + Utf16(QString(MaxParameterLineUnits + 1, u'a')),
         FileProblem::LineTooLong, 3, "line 3 is longer than 65536 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParameterFileRead read = ParseParameterFile(c.bytes, Unknown);
        EXPECT_EQ(read.problem, c.problem);
        EXPECT_EQ(read.line, c.line);
        EXPECT_FALSE(read.content.has_value());
        EXPECT_EQ(read.size, c.bytes.size());
        EXPECT_EQ(DescribeFileProblem(read), c.reason);
    }
}

TEST(ParameterFileReader, TheLongestLineAllowedIsRead)
{
    const QByteArray bytes = Utf16(QString(MaxParameterLineUnits, u'7'));
    const ParameterFileContent read = Parsed(bytes);
    EXPECT_EQ(read.driverCode, 0);
}

TEST(ParameterFileReader, ALineOfAHundredMillionUnitsIsRefusedWithoutReadingIt)
{
    QByteArray bytes(200'000'000, '\0');
    for (qsizetype i = 0; i < bytes.size(); i += 2)
        bytes[i] = 'a';
    const ParameterFileRead read = ParseParameterFile(bytes, Unknown);
    EXPECT_EQ(read.problem, FileProblem::BadSize);
    EXPECT_EQ(read.size, 200'000'000);
}

class ParameterFiles : public ::testing::Test
{
protected:
    QString Path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    QTemporaryDir m_dir;
};

TEST_F(ParameterFiles, SavedAndLoadedAgain)
{
    QString reason;
    ASSERT_TRUE(SaveParameterFile(Path("set.vxr"), FixtureContent(), reason)) << reason.toStdString();
    const ParameterFileLoad load = LoadParameterFile(Path("set.vxr"), Unknown);
    ASSERT_TRUE(load.Opened());
    ASSERT_EQ(load.read.problem, FileProblem::None);
    EXPECT_EQ(load.read.content->rows.size(), 3u);
    QFile file(Path("set.vxr"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), FixtureBytes());
}

TEST_F(ParameterFiles, FilesThatCannotBeOpenedSayWhy)
{
    EXPECT_FALSE(LoadParameterFile(Path("missing.vxr"), Unknown).Opened());
    EXPECT_FALSE(LoadParameterFile(m_dir.path(), Unknown).Opened());
    QString reason;
    EXPECT_FALSE(SaveParameterFile(Path("no/such/folder/set.vxr"), FixtureContent(), reason));
    EXPECT_FALSE(reason.isEmpty());
}

TEST_F(ParameterFiles, AFileTooLargeIsNotReadIntoMemory)
{
    QFile file(Path("large.vxr"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(MaxParameterFileBytes + 2)); // sparse: nothing is written
    file.close();
    const ParameterFileLoad load = LoadParameterFile(Path("large.vxr"), Unknown);
    ASSERT_TRUE(load.Opened());
    EXPECT_EQ(load.read.problem, FileProblem::BadSize);
    EXPECT_EQ(load.read.size, MaxParameterFileBytes + 2);
}

TEST_F(ParameterFiles, AFailedSaveLeavesTheEarlierFileWhole)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder";
    QString reason;
    ASSERT_TRUE(SaveParameterFile(Path("set.vxr"), FixtureContent(), reason));
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    ParameterFileContent other = FixtureContent();
    other.rows.clear();
    EXPECT_FALSE(SaveParameterFile(Path("set.vxr"), other, reason));
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile file(Path("set.vxr"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), FixtureBytes());
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 1);
}

} // namespace

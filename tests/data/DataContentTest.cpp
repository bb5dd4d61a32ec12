// Checks of the content of the built DATA.db: the catalogue covers every text id in both languages,
// and the drive, parameter and alarm tables hold what their readers rely on.
#include "BuiltDatabase.h"
#include "CADO.h"
#include "CLanguageManager.h"
#include "DataTestSupport.h"
#include "TextConvert.h"
#include "TextIds.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {

using Row = QHash<QString, QString>;

// The columns the readers take from DriverTable; ReadRows converts only these, so a name the table
// lacks throws CDbError there.
const QStringList kDriverColumns = {"DriverCode", "ProtocolVerssion", "DriverType", "ParaTable"};
const QStringList kParameterColumns = {"Number",         "Address", "Class", "ParameterName",
                                       "ParameterValue", "Range",   "Units", "Remark"};
const QStringList kAlarmColumns = {"AlarmCode", "AlarmName", "Grade", "Dispose"};

// The rows of a query, each named column converted to text as the program's readers do. A missing
// column throws CDbError.
std::vector<Row> ReadRows(const QString& sql, const QStringList& columns, const QVariantList& parameters = {})
{
    std::vector<Row> rows;
    // All queries share one connection, so the rows are copied out and the recordset closed before
    // returning, which leaves the caller free to run the next query.
    BuiltDatabase().OpenRecordset(sql, parameters);
    while (!BuiltDatabase().IsEOF()) {
        Row row;
        for (const QString& column : columns)
            row.insert(column, CADO::VariantToText(BuiltDatabase().GetField(column)));
        rows.push_back(row);
        BuiltDatabase().MoveNext();
    }
    BuiltDatabase().Close();
    return rows;
}

// The printf conversions of a text in order; a "%" that starts none is kept as it stands, so that
// a stray percent sign in one language shows up as a difference too.
QStringList PrintfConversions(const QString& text)
{
    // Either a full conversion (flags, width or *, precision, length modifier, letter) or "%%", or
    // else through the last alternative a bare "%"; "50%!" gives one "%", since "%!" is no
    // conversion.
    static const QRegularExpression conversion(QStringLiteral(
        R"(%(?:%|[-+ #0]*(?:\*|\d+)?(?:\.(?:\*|\d+))?(?:hh|h|ll|l|L|z|j|t)?[diouxXeEfFgGaAcsp])|%)"));
    QStringList found;
    for (auto it = conversion.globalMatch(text); it.hasNext();)
        found << it.next().captured(0);
    return found;
}

// Every BuiltData test reads the built database, so a missing connection stops each one in SetUp
// before its body runs.
class BuiltData : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(::BuiltDatabase().IsConnectionOpen()); }
};

TEST_F(BuiltData, EveryTextIdHasTextInBothLanguagesWithTheSameConversions)
{
    MessageRecorder messages;
    QHash<TextId, QString> texts[2];
    // Index 0 is read with the first code and compared as chinese below, index 1 with the second
    // as english.
    const int langCodes[2] = {4, 9};
    for (int language = 0; language < 2; ++language) {
        // Each language gets its own settings file and a freshly reset catalogue; the object ends
        // with the iteration, so the second language cannot reuse the first catalogue.
        const CatalogueSettings settings(LangCodeSetting(langCodes[language]));
        for (const TextId id : kAllTextIds)
            texts[language].insert(id, GetLangText(id));
    }
    // Any message shown while either catalogue was built fails the test here.
    EXPECT_TRUE(messages.Messages().empty());

    for (const TextId id : kAllTextIds) {
        SCOPED_TRACE(quint32(id));
        const QString& chinese = texts[0][id];
        const QString& english = texts[1][id];
        // QuantityUnused is the one id that must be empty in both languages; every other id needs
        // text.
        if (id == TextId::QuantityUnused) {
            EXPECT_TRUE(chinese.isEmpty());
            EXPECT_TRUE(english.isEmpty());
            continue;
        }
        EXPECT_FALSE(chinese.isEmpty());
        EXPECT_FALSE(english.isEmpty());
        // The lists are compared in order, so "%s %d" against "%d %s" fails, as does a missing or
        // extra conversion.
        EXPECT_EQ(PrintfConversions(chinese), PrintfConversions(english))
            << chinese.toStdString() << " / " << english.toStdString();
        // The program fills texts with its checked formatter, which takes texts and whole numbers.
        for (const QString& conversion : PrintfConversions(english))
            EXPECT_TRUE(conversion == u"%s" || conversion == u"%d" || conversion == u"%%")
                << english.toStdString();
    }
}

// Pins the scanner used above: flags, width, precision and length stay in one item, "%%" is one
// item, and a lone "%" is reported.
TEST(PrintfConversions, FindsConversionsAndStrayPercentSigns)
{
    EXPECT_EQ(PrintfConversions(QStringLiteral("%s: %d rows, %.2f%% done")),
              QStringList({"%s", "%d", "%.2f", "%%"}));
    EXPECT_EQ(PrintfConversions(QStringLiteral("%-8ld and %04X")), QStringList({"%-8ld", "%04X"}));
    EXPECT_EQ(PrintfConversions(QStringLiteral("up 50%!")), QStringList({"%"}));
    EXPECT_TRUE(PrintfConversions(QStringLiteral("plain")).isEmpty());
}

// ParaTable values are spliced into SQL text with arg(), so only a plain identifier (a letter or
// underscore, then letters, digits or underscores) is accepted.
bool IsTableName(const QString& name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

TEST_F(BuiltData, DriverTableCoversTheKnownDrivesInBothProtocolGenerations)
{
    const std::vector<Row> rows = ReadRows(QStringLiteral("Select * from DriverTable"), kDriverColumns);
    // Each drive code with the set of protocol versions it has rows for.
    std::map<int, std::set<int>> versionsByCode;
    for (const Row& row : rows) {
        versionsByCode[TextToInt(row["DriverCode"])].insert(TextToInt(row["ProtocolVerssion"]));
        EXPECT_FALSE(row["DriverType"].isEmpty());
        EXPECT_TRUE(IsTableName(row["ParaTable"])) << row["ParaTable"].toStdString();
    }
    // Each of these four codes must have at least one row.
    for (const int code : {0, 256, 257, 258})
        EXPECT_TRUE(versionsByCode.count(code)) << "drive code " << code;
    for (const auto& [code, versions] : versionsByCode) {
        if (code == 0)
            continue; // offline mode keeps the version of the last connection
        EXPECT_TRUE(versions.count(200)) << "drive code " << code << " has no row for versions below 300";
        // The set is ordered, so rbegin is the highest version: {200, 310} passes both checks,
        // {200} alone fails this one.
        EXPECT_GE(*versions.rbegin(), 300) << "drive code " << code << " has no row for version 300 or more";
    }
}

// The lookup the information page makes: the exact query with the two integers.
TEST_F(BuiltData, DriverLookupFindsOneTypePerCodeAndVersion)
{
    const std::vector<Row> rows =
        ReadRows(QStringLiteral("Select * from DriverTable Where DriverCode = %1 And ProtocolVerssion =%2")
                     .arg(257)
                     .arg(200),
                 kDriverColumns);
    // At least one row must come back, and the first must name a parameter table.
    ASSERT_FALSE(rows.empty());
    EXPECT_FALSE(rows.front()["ParaTable"].isEmpty());
}

// The distinct parameter tables named in DriverTable; several drive rows naming one table give one
// entry.
std::set<QString> ParameterTableNames()
{
    std::set<QString> names;
    for (const Row& row : ReadRows(QStringLiteral("Select * from DriverTable"), kDriverColumns))
        names.insert(row["ParaTable"]);
    return names;
}

// A default-made Limits stands for a range that did not parse.
struct Limits
{
    bool valid = false;
    int64_t low = 0;
    int64_t high = 0;
};

// Parses "low~high" with spaces allowed around each number: "0 ~ 100" gives {true, 0, 100}, while
// "5", "1~2~3", "a~3" or "10~1" give invalid Limits.
Limits ParseRange(const QString& range)
{
    const QStringList parts = range.split(u'~');
    if (parts.size() != 2)
        return {};
    bool lowOk = false;
    bool highOk = false;
    const Limits limits{true, parts[0].trimmed().toLongLong(&lowOk), parts[1].trimmed().toLongLong(&highOk)};
    return lowOk && highOk && limits.low <= limits.high ? limits : Limits{};
}

TEST_F(BuiltData, EveryParameterTableIsCompleteAndConsistentInBothLanguages)
{
    const std::set<QString> names = ParameterTableNames();
    ASSERT_FALSE(names.empty());
    for (const QString& name : names) {
        std::vector<Row> languages[2];
        const QString suffixes[2] = {QString(), QStringLiteral("_EN")};
        for (int language = 0; language < 2; ++language) {
            const QString table = name + suffixes[language];
            SCOPED_TRACE(table.toStdString());
            // A missing table or column throws CDbError; the failure is recorded and this language
            // skipped with an empty vector, so the size comparison below fails too unless both are
            // missing.
            try {
                languages[language] = ReadRows(
                    QStringLiteral("Select * from   %1  Order by Number asc").arg(table), kParameterColumns);
            } catch (const CDbError& error) {
                ADD_FAILURE() << CADO::FormatDbError(error).toStdString();
                continue;
            }
            const std::vector<Row>& rows = languages[language];
            // Each table holds between 60 and 150 parameters.
            EXPECT_GE(rows.size(), 60u);
            EXPECT_LE(rows.size(), 150u);
            std::set<int> addresses;
            for (const Row& row : rows) {
                SCOPED_TRACE(row["Number"].toStdString() + " " + row["ParameterName"].toStdString());
                const int address = TextToInt(row["Address"]);
                EXPECT_GE(address, 0);
                EXPECT_LE(address, 65535);
                // Address 255 may repeat; any other address goes into the set, and a false second
                // means it was already there.
                EXPECT_TRUE(address == 255 || addresses.insert(address).second) << "address used twice";
                const Limits limits = ParseRange(row["Range"]);
                // A fatal assertion here ends the whole test at the first unparsable range, since
                // the value check needs the limits.
                ASSERT_TRUE(limits.valid) << "range " << row["Range"].toStdString();
                const int64_t value = TextToInt(row["ParameterValue"]);
                EXPECT_LE(limits.low, value);
                EXPECT_LE(value, limits.high);
                EXPECT_FALSE(row["Class"].isEmpty());
                EXPECT_FALSE(row["ParameterName"].isEmpty());
            }
        }
        // Both languages describe the same registers with the same defaults and ranges.
        ASSERT_EQ(languages[0].size(), languages[1].size()) << name.toStdString();
        // Both languages were read ordered by Number, so row i is the same parameter in each; only
        // these columns must match, while Class and names may differ.
        for (size_t i = 0; i < languages[0].size(); ++i) {
            for (const char* column : {"Number", "Address", "ParameterValue", "Range"})
                EXPECT_EQ(languages[0][i][column], languages[1][i][column])
                    << name.toStdString() << " " << column;
        }
    }
}

// Takes the class list from ParameterTable, then filters every drive's parameter table by each
// class, binding the class as a query parameter.
TEST_F(BuiltData, ClassFilterBindsTheClassAsAParameter)
{
    for (const QString& suffix : {QString(), QStringLiteral("_EN")}) {
        std::vector<QString> classes;
        for (const Row& row : ReadRows(QStringLiteral("Select distinct Class from %1 Order by Class ASC")
                                           .arg(QStringLiteral("ParameterTable") + suffix),
                                       {"Class"}))
            classes.push_back(row["Class"]);
        ASSERT_FALSE(classes.empty());
        for (const QString& name : ParameterTableNames()) {
            const QString table = name + suffix;
            SCOPED_TRACE(table.toStdString());
            const QString filtered =
                QStringLiteral("Select * from %1 Where Class = ? Order by Number asc").arg(table);
            size_t filteredRows = 0;
            for (const QString& className : classes) {
                const std::vector<Row> rows = ReadRows(filtered, kParameterColumns, {className});
                for (const Row& row : rows)
                    EXPECT_EQ(row["Class"], className);
                // Compares numerically, so a text order that puts 10 before 9 fails.
                EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
                    return TextToInt(a["Number"]) < TextToInt(b["Number"]);
                }));
                filteredRows += rows.size();
            }
            // Every row belongs to a class that the class box offers.
            EXPECT_EQ(filteredRows,
                      ReadRows(QStringLiteral("Select * from %1").arg(table), {"Number"}).size());
            // A class with a quote appended: bound as a parameter it equals no class and returns
            // nothing, whereas text spliced into the SQL would close the literal and match every
            // row.
            EXPECT_TRUE(
                ReadRows(filtered, {"Number"}, {classes.front() + QStringLiteral("' OR '1'='1")}).empty());
        }
    }
}

TEST_F(BuiltData, AlarmTablesNameTheSameCodesInBothLanguages)
{
    // Multisets, since one alarm code may have several rows, one per cause.
    std::multiset<int> codes[2];
    const QString suffixes[2] = {QString(), QStringLiteral("_EN")};
    for (int language = 0; language < 2; ++language) {
        const QString table = QStringLiteral("AlarmTable") + suffixes[language];
        SCOPED_TRACE(table.toStdString());
        for (const Row& row : ReadRows(QStringLiteral("Select * from %1").arg(table), kAlarmColumns)) {
            codes[language].insert(TextToInt(row["AlarmCode"]));
            EXPECT_FALSE(row["AlarmName"].isEmpty());
            EXPECT_FALSE(row["Grade"].isEmpty());
            EXPECT_FALSE(row["Dispose"].isEmpty());
        }
        const std::set<int> distinct(codes[language].begin(), codes[language].end());
        // Each table must hold at least 20 distinct codes.
        EXPECT_GE(distinct.size(), 20u);
        // The first code, in ascending order, that occurs in two or more rows.
        const auto twice = std::find_if(distinct.begin(), distinct.end(),
                                        [&](int code) { return codes[language].count(code) >= 2; });
        ASSERT_NE(twice, distinct.end()) << "no alarm code with two causes";
        // The alarm page's query gives one row per cause.
        const std::vector<Row> causes = ReadRows(
            QStringLiteral("Select * from %1 Where AlarmCode=%2").arg(table).arg(*twice), kAlarmColumns);
        // The query by that code must return exactly as many rows as the code has in the full
        // table.
        EXPECT_EQ(causes.size(), codes[language].count(*twice));
    }
    // Equal multisets: the same codes with the same number of causes in both languages.
    EXPECT_EQ(codes[0], codes[1]);
}

} // namespace

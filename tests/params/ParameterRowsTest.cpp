// The loader of parameter tables: every row in Number order with its eight columns as text, the class
// filter and the table name that no text can turn into another query, and the rows read before a
// database error.
#include "ParameterRows.h"
#include "ParameterRules.h"

#include "CADO.h"
#include "DataTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Collects the rows that LoadParameterRows passes to its callback, in the order they arrive.
std::vector<ParameterRow> Load(CADO& ado, const QString& table,
                               const std::optional<QString>& parameterClass = {})
{
    std::vector<ParameterRow> rows;
    LoadParameterRows(ado, table, parameterClass, [&rows](const ParameterRow& row) { rows.push_back(row); });
    return rows;
}

std::vector<QString> Numbers(const std::vector<ParameterRow>& rows)
{
    std::vector<QString> numbers;
    for (const ParameterRow& row : rows)
        numbers.push_back(row.number);
    return numbers;
}

// Returns the Value column of the first row, or empty text when the query finds no rows.
QString SingleText(CADO& ado, const QString& sql, const QVariantList& parameters = {})
{
    ado.OpenRecordset(sql, parameters);
    const QString text = ado.IsEOF() ? QString() : CADO::VariantToText(ado.GetField(QStringLiteral("Value")));
    ado.Close();
    return text;
}

class BuiltParameterTables : public ::testing::Test
{
protected:
    void SetUp() override { OpenBuiltDatabase(); }

    // Counted by stepping through them: an aggregate has no declared type, so no text.
    int CountRows(const QString& table, const QString& where = QString(), const QVariantList& parameters = {})
    {
        int count = 0;
        CADO& database = BuiltDatabase();
        // The table and the where clause are spliced in as text, and the where clause's
        // placeholders are bound from parameters.
        database.OpenRecordset(QStringLiteral("Select * From %1 %2").arg(table, where), parameters);
        for (; !database.IsEOF(); database.MoveNext())
            ++count;
        database.Close();
        return count;
    }
};

TEST_F(BuiltParameterTables, EveryRowInNumberOrderWithItsColumnsInPlace)
{
    struct Case
    {
        const char* table;
        const char* className;
        const char* name; // UTF-8
        const char* remarkStart;
    };
    // The same register is checked in the Chinese table and the English one; only the class, name
    // and remark texts differ.
    const Case cases[] = {
        {"ParamTable_DVS257_EN", "Basic", "Motor rated current", "Set to the motor's nameplate"},
        {"ParamTable_DVS257", "基本参数", "电机额定电流", "按电机铭牌"},
    };
    for (const Case& c : cases) {
        const QString table = QString::fromLatin1(c.table);
        SCOPED_TRACE(c.table);
        const std::vector<ParameterRow> rows = Load(BuiltDatabase(), table);
        // The loader returns every row of the table, sorted by the numeric value of Number.
        EXPECT_EQ(int(rows.size()), CountRows(table));
        EXPECT_TRUE(
            std::is_sorted(rows.begin(), rows.end(), [](const ParameterRow& a, const ParameterRow& b) {
                return a.number.toInt() < b.number.toInt();
            }));
        // Row 101 must keep each of its eight columns in place. Limits() parses the Range text
        // "100~8000" into 100 and 8000.
        const auto rated = std::ranges::find(rows, QStringLiteral("101"), &ParameterRow::number);
        ASSERT_NE(rated, rows.end());
        EXPECT_EQ(rated->address, QStringLiteral("3"));
        EXPECT_EQ(rated->parameterClass, QString::fromUtf8(c.className));
        EXPECT_EQ(rated->parameterName, QString::fromUtf8(c.name));
        EXPECT_EQ(rated->parameterValue, QStringLiteral("4200"));
        EXPECT_EQ(rated->range, QStringLiteral("100~8000"));
        EXPECT_EQ(rated->Limits().low, 100);
        EXPECT_EQ(rated->Limits().high, 8000);
        EXPECT_EQ(rated->units, QStringLiteral("mA"));
        EXPECT_TRUE(rated->remark.startsWith(QString::fromUtf8(c.remarkStart)))
            << rated->remark.toStdString();
    }
}

TEST_F(BuiltParameterTables, AClassFilterTakesOnlyItsRowsAndAQuoteInItChangesNothing)
{
    const QString table = QStringLiteral("ParamTable_DVS257_EN");
    const std::vector<ParameterRow> basic = Load(BuiltDatabase(), table, QStringLiteral("Basic"));
    ASSERT_FALSE(basic.empty());
    EXPECT_EQ(int(basic.size()),
              CountRows(table, QStringLiteral("Where Class = ?"), {QStringLiteral("Basic")}));
    EXPECT_LT(int(basic.size()), CountRows(table));
    for (const ParameterRow& row : basic)
        EXPECT_EQ(row.parameterClass, QStringLiteral("Basic"));

    // The class is bound as a value, so no quote in it changes the query. Each of these finds no
    // rows, and DriverTable is still there afterwards.
    for (const char* hostile : {"Basic' Or '1'='1", "Basic'; Drop Table DriverTable; --", "'"})
        EXPECT_TRUE(Load(BuiltDatabase(), table, QString::fromLatin1(hostile)).empty()) << hostile;
    EXPECT_GT(CountRows(QStringLiteral("DriverTable")), 0);
}

// The simulated drive knows the flag rows by their English words and the page by the catalogue's
// texts; every table of every drive type must serve both.
TEST_F(BuiltParameterTables, TheFlagRowsOfEveryTableAreKnownByWordAndByCatalogueText)
{
    // Reads one language column of LanguageTable for a catalogue id; the column name is spliced in
    // from the fixed list below.
    const auto text = [](int id, const char* column) {
        return SingleText(BuiltDatabase(),
                          QStringLiteral("Select %1 As Value From LanguageTable Where LanId = ?")
                              .arg(QLatin1String(column)),
                          {id});
    };
    // The generic ParameterTable plus every drive type's parameter table named in DriverTable.
    std::vector<QString> tables{QStringLiteral("ParameterTable")};
    CADO& database = BuiltDatabase();
    database.OpenRecordset(QStringLiteral("Select distinct ParaTable From DriverTable"));
    for (; !database.IsEOF(); database.MoveNext())
        tables.push_back(CADO::VariantToText(database.GetField(QStringLiteral("ParaTable"))));
    database.Close();
    ASSERT_GT(tables.size(), 1u);

    for (const char* language : {"CHINESE", "ENGLISH"}) {
        // The three ids give the edge, mode and direction texts, in that order of the struct's
        // fields.
        const FlagCatalogueTexts catalogue{text(40521, language), text(40522, language),
                                           text(40523, language)};
        ASSERT_FALSE(catalogue.edge.isEmpty() || catalogue.mode.isEmpty() || catalogue.direction.isEmpty());
        // Chinese tables have no suffix; English ones end in _EN.
        const QString suffix =
            QLatin1String(language) == QLatin1String("CHINESE") ? QString() : QStringLiteral("_EN");
        for (const QString& base : tables) {
            SCOPED_TRACE((base + suffix).toStdString());
            std::vector<ParameterFlag> byWord;
            std::vector<ParameterFlag> byCatalogue;
            for (const ParameterRow& row : Load(BuiltDatabase(), base + suffix)) {
                const auto address = static_cast<uint16_t>(TextToInt(row.address));
                // Only rows at a flag address are checked.
                if (!IsFlagAddress(address))
                    continue;
                // A flag row that is not recognised becomes ParameterFlag(-1), so the sorted list
                // no longer equals all. Each table must therefore hold exactly one row for each of
                // the three flags, found both by word and by catalogue text.
                byWord.push_back(FlagOfRow(address, row.parameterName).value_or(ParameterFlag(-1)));
                byCatalogue.push_back(
                    FlagOfRow(address, row.parameterName, catalogue).value_or(ParameterFlag(-1)));
            }
            std::ranges::sort(byWord);
            std::ranges::sort(byCatalogue);
            const std::vector<ParameterFlag> all{ParameterFlag::Edge, ParameterFlag::Mode,
                                                 ParameterFlag::Direction};
            EXPECT_EQ(byWord, all);
            EXPECT_EQ(byCatalogue, all);
        }
    }
}

// Rows 1 and 3 of class "Motor's", row 2 of class Basic, in a table whose name holds a quote; a view
// over them whose third row fails to compute.
const char* const kFixtureSql = R"(
CREATE TABLE "Odd ""Table""" (Number INTEGER PRIMARY KEY, Address INTEGER, Class TEXT, ParameterName TEXT,
                              ParameterValue INTEGER, Range TEXT, Units TEXT, Remark TEXT);
INSERT INTO "Odd ""Table""" VALUES
  (3, 30, 'Motor''s', 'Third', -5, '-10~10', 'mA', 'c'),
  (1, 10, 'Motor''s', 'First', 7, '0~100', NULL, 'a'),
  (2, 20, 'Basic', 'Second', 1, '', 'ms', NULL);
CREATE VIEW Failing AS
  SELECT Number, Address, Class, ParameterName, ParameterValue, Range, Units,
         CASE WHEN Number < 3 THEN Remark ELSE abs(-9223372036854775807 - 1) END AS Remark
  FROM "Odd ""Table""";
)";

class SmallParameterTables : public ::testing::Test
{
protected:
    // Each test connects to its own fixture database, made from kFixtureSql with the password pw.
    void SetUp() override { ado.OpenConnection(database.ConnectionString()); }

    // Declared before ado, so the database file exists before the connection opens.
    FixtureDatabase database{QStringLiteral("pw"), QString::fromLatin1(kFixtureSql)};
    CADO ado;
};

TEST_F(SmallParameterTables, ATableNameWithAQuoteIsQuotedAndAClassWithAQuoteIsBound)
{
    // Rows were inserted as 3, 1, 2 and come back as 1, 2, 3. A NULL Units gives empty text, an
    // empty Range gives a high limit of 0, and a negative value keeps its sign.
    const QString table = QStringLiteral("Odd \"Table\"");
    const std::vector<ParameterRow> all = Load(ado, table);
    EXPECT_EQ(Numbers(all), (std::vector<QString>{"1", "2", "3"}));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].units, QString()) << "a null field gives empty text";
    EXPECT_EQ(all[1].remark, QString());
    EXPECT_EQ(all[1].Limits().high, 0) << "an empty Range allows only 0";
    EXPECT_EQ(all[2].parameterValue, QStringLiteral("-5"));

    // The class with a quote in it is bound as a value, so it matches its two rows exactly.
    const std::vector<ParameterRow> motor = Load(ado, table, QStringLiteral("Motor's"));
    EXPECT_EQ(Numbers(motor), (std::vector<QString>{"1", "3"}));
    EXPECT_TRUE(Load(ado, table, QString()).empty()) << "an empty class is a class like any other";
}

TEST_F(SmallParameterTables, ATableNameNeverBecomesPartOfTheQuery)
{
    // Spliced as they stand, the first two would read row 2 of the view.
    for (const char* name : {"Failing Where Number = 2 --", "Failing\" Where Number = 2 --", "Missing"}) {
        SCOPED_TRACE(name);
        // Each name is used only as one quoted identifier, and no table or view has that name, so
        // each load throws CDbError instead of running a changed query.
        EXPECT_THROW(Load(ado, QString::fromLatin1(name)), CDbError);
    }
}

TEST_F(SmallParameterTables, RowsReadBeforeADatabaseErrorReachTheCaller)
{
    // In the view, the Remark of row 3 is abs of the smallest 64-bit integer, which overflows.
    // Rows 1 and 2 reach the callback before the error is thrown.
    std::vector<ParameterRow> rows;
    try {
        LoadParameterRows(ado, QStringLiteral("Failing"), std::nullopt,
                          [&rows](const ParameterRow& row) { rows.push_back(row); });
        // Reached only if the load returned without throwing.
        ADD_FAILURE() << "the failing row raised no error";
    } catch (const CDbError& error) {
        EXPECT_TRUE(error.Description().contains(QStringLiteral("overflow")))
            << error.Description().toStdString();
    }
    // Rows handed over before the error stay with the caller.
    EXPECT_EQ(Numbers(rows), (std::vector<QString>{"1", "2"}));
}

} // namespace

/*
 * Tests CADO, a read-only database wrapper opened from a semicolon-separated connection string
 * naming the provider, data source and password. FixtureDatabase builds a temporary database from
 * SQL. The tests open it, run queries with OpenRecordset, walk rows with IsEOF, GetField and
 * MoveNext, and Close the set. Every failure is thrown as a CDbError that carries an SQLite result
 * code and a description, which ExpectDbError catches. The later tests check VariantToText, which
 * renders a field according to the declared type of its column and the default QLocale.
 */
#include "CADO.h"
#include "DataTestSupport.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kPassword = QStringLiteral("fixture-pw");

// The doubled quote stores O'Brien as Bob's Class, which the binding test later matches with a
// bound parameter; the rows go in by Number.
const char* const kPeopleSql = "CREATE TABLE People (Number INTEGER, Name TEXT, Class TEXT);"
                               "INSERT INTO People VALUES (1, 'Ann', 'Basic'), (2, 'Bob', 'O''Brien'),"
                               "                          (3, 'Cy', 'Basic');";

// Reads the column from the current row to the end and then closes the recordset, so the caller's
// CADO has no open set afterwards.
QStringList ReadColumn(CADO& ado, const QString& column)
{
    QStringList values;
    while (!ado.IsEOF()) {
        values << CADO::VariantToText(ado.GetField(column));
        ado.MoveNext();
    }
    ado.Close();
    return values;
}

// Runs the action and returns the CDbError it throws; fails the test when it throws none.
CDbError ExpectDbError(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CDbError& error) {
        return error;
    }
    ADD_FAILURE() << "no CDbError thrown";
    return CDbError(SQLITE_OK, QString());
}

TEST(CADOConnection, OpensReadOnlyAndReadsRowsInOrder)
{
    const FixtureDatabase fixture(kPassword, kPeopleSql);
    CADO ado;
    ASSERT_TRUE(ado.OpenConnection(fixture.ConnectionString()));
    EXPECT_TRUE(ado.IsConnectionOpen());

    ado.OpenRecordset(QStringLiteral("Select * from People Order by Number asc"));
    ASSERT_TRUE(ado.IsOpenSet());
    // The column is asked for as "name" while the table declares Name, so this also checks that
    // field names match without regard to case.
    EXPECT_EQ(ReadColumn(ado, QStringLiteral("name")), QStringList({"Ann", "Bob", "Cy"}));
    EXPECT_FALSE(ado.IsOpenSet());

    const CDbError error = ExpectDbError([&] { ado.OpenRecordset(QStringLiteral("Delete from People")); });
    // Only the low byte is compared because SQLite extended result codes keep the primary code in
    // the low eight bits. The connection survives the refused write, and the next query still
    // reads all three rows.
    EXPECT_EQ(error.Code() & 0xFF, SQLITE_READONLY);
    ado.OpenRecordset(QStringLiteral("Select * from People"));
    EXPECT_EQ(ReadColumn(ado, QStringLiteral("Name")).size(), 3);
}

TEST(CADOConnection, ConnectionStringNamesInAnyCaseAndOrder)
{
    const FixtureDatabase fixture(kPassword, kPeopleSql);
    CADO ado;
    // Names match in any case and any order, and a space after a semicolon is tolerated.
    ado.OpenConnection(QStringLiteral("data source=%1; DATABASE PASSWORD=%2;provider=sqlcipher")
                           .arg(fixture.Path(), kPassword));
    EXPECT_TRUE(ado.IsConnectionOpen());
}

struct UnusableFile
{
    const char* name;
    // Prepares the file in the directory and returns the connection string to try.
    std::function<QString(const QTemporaryDir&, const FixtureDatabase&)> prepare;
};

TEST(CADOConnection, RefusesEveryUnusableDatabaseAndStaysClosed)
{
    const FixtureDatabase fixture(kPassword, kPeopleSql);
    const auto writeFile = [](const QString& path, const QByteArray& content) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    // Each case yields a connection string that must fail: a wrong password, a path that does not
    // exist, a file of patterned bytes, an empty file, and the directory itself.
    const UnusableFile cases[] = {
        {"wrong password", [](const QTemporaryDir&,
                              const FixtureDatabase& db) { return ConnectionStringFor(db.Path(), "QWPZ"); }},
        {"missing file",
         [](const QTemporaryDir& dir, const FixtureDatabase&) {
             return ConnectionStringFor(dir.filePath("missing.db"), kPassword);
         }},
        {"garbage bytes",
         [&](const QTemporaryDir& dir, const FixtureDatabase&) {
             QByteArray garbage;
             // The bytes are computed from the index alone, so the same content, and the same
             // failure, occurs on every run.
             for (int i = 0; i < 8192; ++i)
                 garbage.append(char((i * 7919 + 13) & 0xFF));
             writeFile(dir.filePath("garbage.db"), garbage);
             return ConnectionStringFor(dir.filePath("garbage.db"), kPassword);
         }},
        {"empty file",
         [&](const QTemporaryDir& dir, const FixtureDatabase&) {
             writeFile(dir.filePath("empty.db"), QByteArray());
             return ConnectionStringFor(dir.filePath("empty.db"), kPassword);
         }},
        {"directory", [](const QTemporaryDir& dir,
                         const FixtureDatabase&) { return ConnectionStringFor(dir.path(), kPassword); }},
    };
    for (const UnusableFile& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString connectionString = c.prepare(dir, fixture);
        CADO ado;
        ado.OpenConnection(fixture.ConnectionString()); // an open connection is closed by the next attempt
        const CDbError error = ExpectDbError([&] { ado.OpenConnection(connectionString); });
        EXPECT_NE(error.Code(), SQLITE_OK);
        EXPECT_FALSE(error.Description().isEmpty());
        // The description must never echo the password taken from the connection string.
        EXPECT_FALSE(error.Description().contains(kPassword));
        EXPECT_FALSE(ado.IsConnectionOpen());
        // After the failed open there is no connection, so a query throws instead of reaching the
        // database opened before.
        ExpectDbError([&] { ado.OpenRecordset(QStringLiteral("Select * from People")); });
    }
    // Opening read-only never creates the missing file.
    QTemporaryDir dir;
    CADO ado;
    ExpectDbError([&] { ado.OpenConnection(ConnectionStringFor(dir.filePath("missing.db"), kPassword)); });
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.db")));
}

TEST(CADOConnection, RejectsMalformedConnectionStringsWithoutQuotingThem)
{
    const FixtureDatabase fixture(kPassword, kPeopleSql);
    // Cases: no Provider, a Provider other than SQLCipher, no Data Source, and a part without "="
    // that holds only the password. Each must throw without quoting the password.
    const QString cases[] = {
        QStringLiteral("Database Password=%1;Data Source=%2").arg(kPassword, fixture.Path()),
        QStringLiteral("Provider=Other;Database Password=%1;Data Source=%2").arg(kPassword, fixture.Path()),
        QStringLiteral("Provider=SQLCipher;Database Password=%1").arg(kPassword),
        QStringLiteral("Provider=SQLCipher;%1;Data Source=%2").arg(kPassword, fixture.Path()),
    };
    for (const QString& connectionString : cases) {
        CADO ado;
        const CDbError error = ExpectDbError([&] { ado.OpenConnection(connectionString); });
        EXPECT_FALSE(error.Description().contains(kPassword));
        EXPECT_FALSE(ado.IsConnectionOpen());
    }
}

TEST(CADOConnection, SecondOpenClosesTheFirstConnectionAndItsRecordset)
{
    const FixtureDatabase first(kPassword, "CREATE TABLE First (V TEXT); INSERT INTO First VALUES ('one');");
    // The two databases have different passwords, so the second open has to use its own connection
    // string rather than anything kept from the first.
    const FixtureDatabase second(QStringLiteral("other"),
                                 "CREATE TABLE Second (V TEXT); INSERT INTO Second VALUES ('two');");
    CADO ado;
    ado.OpenConnection(first.ConnectionString());
    ado.OpenRecordset(QStringLiteral("Select * from First"));
    ado.OpenConnection(second.ConnectionString());
    // Reconnecting also closed the recordset that was open on the first database.
    EXPECT_FALSE(ado.IsOpenSet());
    ado.OpenRecordset(QStringLiteral("Select * from Second"));
    EXPECT_EQ(ReadColumn(ado, QStringLiteral("V")), QStringList({"two"}));
    const CDbError error = ExpectDbError([&] { ado.OpenRecordset(QStringLiteral("Select * from First")); });
    // FormatDbError puts "Connect error:" before the SQLite message. First is missing now because
    // the connection points at the second file.
    EXPECT_EQ(CADO::FormatDbError(error), QStringLiteral("Connect error:no such table: First"));
}

// Each test gets its own People database, with a connection opened in SetUp.
class CADORecordset : public ::testing::Test
{
protected:
    void SetUp() override { m_ado.OpenConnection(m_fixture.ConnectionString()); }

    FixtureDatabase m_fixture{kPassword, kPeopleSql};
    CADO m_ado;
};

TEST_F(CADORecordset, NextQueryClosesThePreviousRecordset)
{
    m_ado.OpenRecordset(QStringLiteral("Select * from People Order by Number asc"));
    m_ado.MoveNext();
    m_ado.OpenRecordset(QStringLiteral("Select * from People Order by Number desc"));
    // The second query replaced the first, so the current row is the first row in descending
    // order, Cy, not the row the earlier MoveNext reached.
    EXPECT_EQ(CADO::VariantToText(m_ado.GetField(QStringLiteral("Name"))), QStringLiteral("Cy"));
}

TEST_F(CADORecordset, BindsParametersSoThatQuotesAreJustText)
{
    const QString query = QStringLiteral("Select * from People Where Class = ? Order by Number asc");
    // Each ? is filled from the list by position. The value with quotes in the next query is
    // compared as plain text against Class, so it matches no row.
    m_ado.OpenRecordset(query, {QStringLiteral("O'Brien")});
    EXPECT_EQ(ReadColumn(m_ado, QStringLiteral("Name")), QStringList({"Bob"}));
    m_ado.OpenRecordset(query, {QStringLiteral("x' OR '1'='1")});
    EXPECT_TRUE(m_ado.IsEOF());
    m_ado.OpenRecordset(QStringLiteral("Select * from People Where Number > ? And Class = ?"),
                        {1, QStringLiteral("Basic")});
    EXPECT_EQ(ReadColumn(m_ado, QStringLiteral("Name")), QStringList({"Cy"}));

    const CDbError missing = ExpectDbError([&] { m_ado.OpenRecordset(query); });
    // Binding fewer values than there are placeholders is reported as SQLITE_RANGE, and binding
    // more values also throws.
    EXPECT_EQ(missing.Code(), SQLITE_RANGE);
    ExpectDbError([&] { m_ado.OpenRecordset(query, {1, 2}); });
}

TEST_F(CADORecordset, ReportsEveryMisuseAsADatabaseError)
{
    // Incomplete SQL throws when it is prepared and leaves no recordset open.
    const CDbError badSql = ExpectDbError([&] { m_ado.OpenRecordset(QStringLiteral("Select * from")); });
    EXPECT_TRUE(CADO::FormatDbError(badSql).startsWith(QStringLiteral("Connect error:")));
    EXPECT_FALSE(m_ado.IsOpenSet());

    m_ado.OpenRecordset(QStringLiteral("Select * from People"));
    ExpectDbError([&] { m_ado.GetField(QStringLiteral("Nope")); });
    while (!m_ado.IsEOF())
        m_ado.MoveNext();
    ExpectDbError([&] { m_ado.GetField(QStringLiteral("Name")); }); // past the last row
    // Moving past the last row throws as well.
    ExpectDbError([&] { m_ado.MoveNext(); });

    CADO closed;
    ExpectDbError([&] { closed.OpenRecordset(QStringLiteral("Select 1")); });
    // With an empty description the formatted text is just the prefix.
    EXPECT_EQ(CADO::FormatDbError(CDbError(SQLITE_ERROR, QString())), QStringLiteral("Connect error:"));
}

// --- Conversion of field values to text by the declared type of their column ---------------------

struct ConversionCase
{
    const char* declaredType;
    const char* storedLiteral;
    QString expected;
};

const QString kTuesday = QStringLiteral("Tuesday,March,05,2024");

// Each row stores a literal in a column of the declared type and gives the en_US text expected.
// Integer types truncate to their width: SMALLINT 40000 gives 40000 - 65536 = -25536. Boolean
// types give -1 for any nonzero value. SINGLE 16777217 is 2^24 + 1, which has no exact
// single-precision form, so it prints as 2^24. Floating types print six decimals and currency
// types print two with grouping. NULL and unmapped types such as BIGINT, BLOB and NUMERIC give
// empty text.
const ConversionCase kConversions[] = {
    {"SMALLINT", "-5", "-5"},
    {"SMALLINT", "40000", "-25536"}, // 16 bits
    {"smallint", "7", "7"},
    {"INTEGER", "39003", "39003"},
    {"INTEGER", "2147483648", "-2147483648"}, // 32 bits
    {"INT", "-70000", "-70000"},
    {"LONG", "123456", "123456"},
    {"TINYINT", "255", "255"},
    {"BYTE", "256", "0"}, // 8 bits, unsigned
    {"BOOLEAN", "1", "-1"},
    {"BIT", "0", "0"},
    {"YESNO", "5", "-1"},
    {"REAL", "1.5", "1.500000"},
    {"SINGLE", "16777217", "16777216.000000"}, // single precision
    {"FLOAT", "0.1", "0.100000"},
    {"DOUBLE", "2", "2.000000"},
    {"DOUBLE", "16777217", "16777217.000000"},
    {"DOUBLE", "-0.25", "-0.250000"},
    {"CURRENCY", "1234.5", "1,234.50"},
    {"MONEY", "-3", "-3.00"},
    {"DATE", "'2024-03-05'", kTuesday},
    {"DATETIME", "'2024-03-05 13:45:00'", kTuesday},
    {"DATE", "2460374.5", kTuesday}, // Julian day, as julianday('2024-03-05') gives it
    {"DATE", "'not a date'", ""},
    {"TEXT", "'abc'", "abc"},
    {"TEXT", "42", "42"},
    {"CHAR(10)", "'x'", "x"},
    {"VARCHAR(20)", "'Grüße 中文'", QStringLiteral("Grüße 中文")},
    {"MEMO", "'it''s'", "it's"},
    {"TEXT", "NULL", ""},
    {"INTEGER", "NULL", ""},
    {"BOOLEAN", "NULL", ""},
    {"BIGINT", "5", ""},
    {"BLOB", "x'00'", ""},
    {"NUMERIC", "5", ""},
};

// One table per case, C0 to Cn, each with the column V of the case's declared type.
QString ConversionFixtureSql()
{
    QString sql;
    int index = 0;
    for (const ConversionCase& c : kConversions) {
        // The case index becomes the table name suffix, so TextOfCase(i) reads the row of
        // kConversions[i]. Literals are pasted into the SQL unquoted, which is why the text
        // literals carry their own quotes.
        sql += QStringLiteral("CREATE TABLE C%1 (V %2); INSERT INTO C%1 VALUES (%3);")
                   .arg(index++)
                   .arg(QString::fromUtf8(c.declaredType), QString::fromUtf8(c.storedLiteral));
    }
    return sql;
}

class VariantToText : public ::testing::Test
{
protected:
    // The database holds one table per case and is built once for the whole suite;
    // TearDownTestSuite deletes it.
    static void SetUpTestSuite() { s_fixture = new FixtureDatabase(kPassword, ConversionFixtureSql()); }
    static void TearDownTestSuite() { delete s_fixture; }

    void SetUp() override
    {
        m_ado.OpenConnection(s_fixture->ConnectionString());
        // Each test starts in en_US because expectations such as "1,234.50" depend on the default
        // locale. TearDown puts back the locale saved in m_savedLocale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_savedLocale); }

    QString TextOfCase(int index)
    {
        m_ado.OpenRecordset(QStringLiteral("Select * from C%1").arg(index));
        const QString text = CADO::VariantToText(m_ado.GetField(QStringLiteral("v")));
        m_ado.Close();
        return text;
    }

    static inline FixtureDatabase* s_fixture = nullptr;
    // A default-constructed QLocale copies the default locale current at construction, before
    // SetUp changes it.
    const QLocale m_savedLocale;
    CADO m_ado;
};

TEST_F(VariantToText, FollowsTheDeclaredTypeOfTheColumn)
{
    int index = 0;
    for (const ConversionCase& c : kConversions) {
        SCOPED_TRACE(std::string(c.declaredType) + " " + c.storedLiteral);
        EXPECT_EQ(TextOfCase(index++), c.expected);
    }
}

TEST_F(VariantToText, CurrencyAndDatesFollowTheLocale)
{
    // Looks a case up by type and literal so these checks keep working if the rows are reordered;
    // a missing row gives -1.
    const auto indexOf = [](const char* declaredType, const char* literal) {
        for (int i = 0; i < int(std::size(kConversions)); ++i) {
            if (qstrcmp(kConversions[i].declaredType, declaredType) == 0 &&
                qstrcmp(kConversions[i].storedLiteral, literal) == 0)
                return i;
        }
        return -1;
    };
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // German grouping uses "." and the decimal separator ",", and weekday and month names also
    // come from the locale.
    EXPECT_EQ(TextOfCase(indexOf("CURRENCY", "1234.5")), QStringLiteral("1.234,50"));
    EXPECT_EQ(TextOfCase(indexOf("DATE", "'2024-03-05'")), QStringLiteral("Dienstag,März,05,2024"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    EXPECT_EQ(TextOfCase(indexOf("DATE", "'2024-03-05'")), QStringLiteral("星期二,三月,05,2024"));
}

TEST_F(VariantToText, ExpressionColumnsHaveNoDeclaredTypeAndGiveEmptyText)
{
    // The expression 1 + 1 has no declared type and so gives empty text, while V from table C0, a
    // SMALLINT holding -5, still converts.
    m_ado.OpenRecordset(QStringLiteral("Select 1 + 1 as Sum, V from C0"));
    EXPECT_EQ(CADO::VariantToText(m_ado.GetField(QStringLiteral("Sum"))), QString());
    EXPECT_EQ(CADO::VariantToText(m_ado.GetField(QStringLiteral("V"))), QStringLiteral("-5"));
}

} // namespace

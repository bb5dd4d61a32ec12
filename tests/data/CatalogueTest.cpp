/*
 * Tests the language catalogue and the opening of the database at start-up. CatalogueSettings
 * takes EnvSetting.ini content, controls environment variables and reloads CLanguageManager from a
 * database. The tests then read the chosen language through GetLangCode, GetLangId, GetLangName,
 * GetTableSuffix and GetLangText. MessageRecorder captures the messages shown, so a test can check
 * both the loaded texts and the failures reported. The OpenDatabase tests pin down the order of
 * messages: the catalogue load is tried before the warning's texts are looked up.
 */
#include "CADO.h"
#include "CLanguageManager.h"
#include "DataTestSupport.h"
#include "Database.h"

#include <QFile>
#include <QHash>

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Caption of the message shown when loading the catalogue throws; its text is "Exception!".
const QString kLoadFailedCaption = QStringLiteral("CLanguageManager::LoadLanguageTable failed");

// Every text of one language column, read straight from the built database.
QHash<uint32_t, QString> BuiltTexts(const QString& column)
{
    QHash<uint32_t, QString> texts;
    CADO& database = BuiltDatabase();
    // The column is the long language name, such as ENGLISH, inserted directly into the SQL.
    database.OpenRecordset(QStringLiteral("Select LanId, %1 from LanguageTable").arg(column));
    while (!database.IsEOF()) {
        // Each id is converted from its text form, so an id stored as text or as a number reads
        // the same way.
        const auto id = uint32_t(CADO::VariantToText(database.GetField(QStringLiteral("LanId"))).toUInt());
        texts.insert(id, CADO::VariantToText(database.GetField(column)));
        database.MoveNext();
    }
    database.Close();
    return texts;
}

struct LanguageCase
{
    QString envSetting; // content of EnvSetting.ini; null: no file
    const char* lang;   // the user's locale
    int32_t langCode;
    uint16_t langId;
    const char* shortName;
    const char* longName;
    const char* tableSuffix;
    QString connectCaption; // text 40400
};

TEST(Catalogue, LoadsTheLanguageChosenBySettingOrLocale)
{
    const QString chinese = QStringLiteral("连接");
    const QString english = QStringLiteral("Connect");
    // A numeric LangCode in the setting overrides the locale, and a non-numeric one reads as 0.
    // Without a Language section, or without a file, the locale decides: zh_* chooses Chinese,
    // code 4, and any other locale English, code 9. Code 4 gives id 0x0804. Every other code is
    // 0x0400 | code and reads English: 9 gives 0x0409 and 0 gives 0x0400. English uses the table
    // suffix "_EN".
    const LanguageCase cases[] = {
        {LangCodeSetting(4), "en_US.UTF-8", 4, 0x0804, "CN", "CHINESE", "", chinese},
        {LangCodeSetting(9), "zh_CN.UTF-8", 9, 0x0409, "EN", "ENGLISH", "_EN", english},
        {LangCodeSetting(7), "zh_CN.UTF-8", 7, 0x0407, "EN", "ENGLISH", "_EN", english},
        {"[Language]\nLangCode=abc\n", "zh_CN.UTF-8", 0, 0x0400, "EN", "ENGLISH", "_EN", english},
        {"[Display]\nCaption=x\n", "zh_CN.UTF-8", 4, 0x0804, "CN", "CHINESE", "", chinese},
        {"[Display]\nCaption=x\n", "de_DE.UTF-8", 9, 0x0409, "EN", "ENGLISH", "_EN", english},
        {QString(), "zh_TW.UTF-8", 4, 0x0804, "CN", "CHINESE", "", chinese},
        {QString(), "en_GB.UTF-8", 9, 0x0409, "EN", "ENGLISH", "_EN", english},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.envSetting.toStdString() + c.lang);
        MessageRecorder messages;
        const auto settings = c.envSetting.isNull() ? std::make_unique<CatalogueSettings>()
                                                    : std::make_unique<CatalogueSettings>(c.envSetting);
        // LC_ALL and LC_MESSAGES take precedence over LANG in POSIX locale lookup, so they are
        // unset to leave the choice to LANG alone.
        settings->Environment().Set("LC_ALL", std::nullopt);
        settings->Environment().Set("LC_MESSAGES", std::nullopt);
        settings->Environment().Set("LANG", c.lang);
        settings->Reload(BuiltDatabase());

        EXPECT_EQ(GetLangCode(), c.langCode);
        EXPECT_EQ(GetLangId(), c.langId);
        EXPECT_EQ(GetLangName(true), QString::fromUtf8(c.shortName));
        EXPECT_EQ(GetLangName(false), QString::fromUtf8(c.longName));
        EXPECT_EQ(GetTableSuffix(), QString::fromUtf8(c.tableSuffix));
        EXPECT_EQ(GetLangText(TextId::ConnectPageCaption), c.connectCaption);
        EXPECT_TRUE(messages.Messages().empty());
    }
}

TEST(Catalogue, HoldsEveryTextOfTheChosenColumn)
{
    // For each language, every row of the matching column must be in the catalogue under its id.
    for (const int langCode : {4, 9}) {
        const CatalogueSettings settings(LangCodeSetting(langCode));
        const QHash<uint32_t, QString> expected = BuiltTexts(GetLangName(false));
        ASSERT_FALSE(expected.isEmpty());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_EQ(GetLangText(it.key()), it.value()) << "text " << it.key() << " in " << langCode;
    }
}

TEST(Catalogue, LaterRowsWinAndIdsAreReadAsDecimalText)
{
    // Id 100 appears twice and the later row must win. '039003' is decimal 39003, the id read here
    // as TextId::DbAccessFailed. 'abc' reads as 0, and ' 7x' reads as 7 with NULL texts.
    const FixtureDatabase fixture(QStringLiteral("catalogue"), QStringLiteral(R"sql(
        CREATE TABLE LanguageTable (LanId TEXT, CHINESE TEXT, ENGLISH TEXT);
        INSERT INTO LanguageTable VALUES ('100', '旧', 'old');
        INSERT INTO LanguageTable VALUES ('039003', '数据库', 'database');
        INSERT INTO LanguageTable VALUES ('100', '新', 'new');
        INSERT INTO LanguageTable VALUES ('abc', '零', 'zero');
        INSERT INTO LanguageTable VALUES (' 7x', NULL, NULL);
        INSERT INTO LanguageTable VALUES ('8', '八', 'eight');
    )sql"));
    CADO database;
    database.OpenConnection(fixture.ConnectionString());
    MessageRecorder messages;
    for (const int langCode : {4, 9}) {
        // The second argument names the database the catalogue loads from; later tests pass
        // nullptr to leave it unloaded.
        const CatalogueSettings settings(LangCodeSetting(langCode), &database);
        const bool chinese = langCode == 4;
        EXPECT_EQ(GetLangText(100), chinese ? QStringLiteral("新") : QStringLiteral("new"));
        EXPECT_EQ(GetLangText(TextId::DbAccessFailed),
                  chinese ? QStringLiteral("数据库") : QStringLiteral("database"));
        EXPECT_EQ(GetLangText(0), chinese ? QStringLiteral("零") : QStringLiteral("zero"));
        EXPECT_EQ(GetLangText(7), QString()); // a null text is stored as empty
        EXPECT_EQ(GetLangText(8), chinese ? QStringLiteral("八") : QStringLiteral("eight"));
        // An unknown id gives empty text.
        EXPECT_EQ(GetLangText(12345), QString());
    }
    EXPECT_TRUE(messages.Messages().empty()); // a missing id is not reported
}

TEST(Catalogue, ReportsALoadFailureOnceAndStaysEmpty)
{
    // Both fixtures make the load fail: one has no LanguageTable, and the other has no ENGLISH
    // column, which LangCode 9 needs.
    const FixtureDatabase noCatalogue(QStringLiteral("x"), QStringLiteral("CREATE TABLE Other (V TEXT);"));
    const FixtureDatabase noEnglish(QStringLiteral("x"),
                                    QStringLiteral("CREATE TABLE LanguageTable (LanId INTEGER, CHINESE TEXT);"
                                                   "INSERT INTO LanguageTable VALUES (1, '一');"));
    for (const FixtureDatabase* fixture : {&noCatalogue, &noEnglish}) {
        CADO database;
        database.OpenConnection(fixture->ConnectionString());
        MessageRecorder messages;
        const CatalogueSettings settings(LangCodeSetting(9), &database);
        EXPECT_EQ(GetLangText(1), QString());
        EXPECT_EQ(GetLangText(TextId::DbAccessFailed), QString());
        const std::vector<Message> shown = messages.Messages();
        // The two lookups after the failed load add no messages: the failure is shown exactly
        // once.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, QStringLiteral("Exception!"));
        EXPECT_EQ(shown[0].caption, kLoadFailedCaption);
        EXPECT_EQ(shown[0].icon, MessageIcon::Warning);
    }
}

TEST(Catalogue, BeforeTheLoadItAnswersInTheConfiguredLanguageWithoutTexts)
{
    MessageRecorder messages;
    // With nullptr the catalogue stays unloaded. The code, the suffix and the caption then come
    // from the setting alone, and texts stay empty until Load.
    const CatalogueSettings settings(LangCodeSetting(4), nullptr);
    EXPECT_FALSE(CLanguageManager::IsLoaded());
    EXPECT_EQ(GetLangCode(), 4);
    EXPECT_EQ(GetTableSuffix(), QString());
    EXPECT_EQ(GetLangText(TextId::ConnectPageCaption), QString());
    CLanguageManager::Load(BuiltDatabase());
    EXPECT_TRUE(CLanguageManager::IsLoaded());
    EXPECT_EQ(GetLangText(TextId::ConnectPageCaption), QStringLiteral("连接"));
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(Catalogue, ConcurrentLoadsCreateOneCatalogue)
{
    // A database without the table makes every load visible as a message.
    const FixtureDatabase fixture(QStringLiteral("x"), QStringLiteral("CREATE TABLE Other (V TEXT);"));
    CADO database;
    database.OpenConnection(fixture.ConnectionString());
    MessageRecorder messages;
    const CatalogueSettings settings(LangCodeSetting(9), nullptr);

    // The latch releases all eight threads together so their Load calls overlap. Every thread must
    // get the same object, and the single message shows the failing load ran once.
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<const CLanguageManager*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Load returns a reference, and its address identifies the catalogue instance.
            seen[i] = &CLanguageManager::Load(database);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const CLanguageManager* catalogue : seen)
        EXPECT_EQ(catalogue, seen.front());
    EXPECT_EQ(messages.Messages().size(), 1u);
}

// --- Opening the database at start-up ------------------------------------------------------------

struct StartupFailure
{
    const char* name;
    QString (*connectionString)(const QTemporaryDir&);
};

// Each entry builds a connection string that the start-up open must reject. The temporary
// directory keeps the files it creates apart from the program's own files.
const StartupFailure kStartupFailures[] = {
    {"wrong password",
     [](const QTemporaryDir&) {
         return ConnectionStringFor(DatabasePath(), QStringLiteral("not-the-password"));
     }},
    {"missing file",
     [](const QTemporaryDir& dir) {
         return ConnectionStringFor(dir.filePath("DATA.db"), DatabasePassword());
     }},
    {"damaged file",
     [](const QTemporaryDir& dir) {
         QFile file(dir.filePath("DATA.db"));
         if (file.open(QIODevice::WriteOnly))
             file.write(QByteArray(4096, '\x5A'));
         return ConnectionStringFor(file.fileName(), DatabasePassword());
     }},
};

TEST(OpenDatabase, FailureShowsTheCatalogueLoadMessageThenTheWarning)
{
    for (const StartupFailure& failure : kStartupFailures) {
        SCOPED_TRACE(failure.name);
        QTemporaryDir dir;
        MessageRecorder messages;
        const CatalogueSettings settings(LangCodeSetting(9), nullptr);
        CADO database;
        // The settings left the catalogue unloaded, so the failure path of OpenDatabase is what
        // tries to load it.
        EXPECT_FALSE(OpenDatabase(database, failure.connectionString(dir)));
        EXPECT_FALSE(database.IsConnectionOpen());

        // The catalogue is loaded before the warning's texts are looked up; it cannot load without the
        // database, so its own message comes first and the warning's texts are empty.
        const std::vector<Message> shown = messages.Messages();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].text, QStringLiteral("Exception!"));
        EXPECT_EQ(shown[0].caption, kLoadFailedCaption);
        EXPECT_EQ(shown[1].text, QString());
        EXPECT_EQ(shown[1].caption, QString());
        EXPECT_EQ(shown[1].icon, MessageIcon::Warning);
        EXPECT_EQ(GetLangText(TextId::ConnectPageCaption), QString()); // the program goes on, without texts
    }
}

TEST(OpenDatabase, FailureWithALoadedCatalogueShowsTexts39003And39004)
{
    // Without a second argument the catalogue loads from the built database, so the warning texts
    // exist.
    const CatalogueSettings settings(LangCodeSetting(9));
    const QString text = GetLangText(TextId::DbAccessFailed);
    const QString caption = GetLangText(TextId::DbOpenFailedCaption);
    ASSERT_FALSE(text.isEmpty());
    ASSERT_FALSE(caption.isEmpty());

    QTemporaryDir dir;
    MessageRecorder messages;
    CADO database;
    // Entry 1 is the missing-file case.
    OpenDatabase(database, kStartupFailures[1].connectionString(dir));
    const std::vector<Message> shown = messages.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, text);
    EXPECT_EQ(shown[0].caption, caption);
    EXPECT_EQ(shown[0].icon, MessageIcon::Warning);
}

TEST(OpenDatabase, OpensTheBuiltDatabaseWithItsPasswordSetting)
{
    MessageRecorder messages;
    const CatalogueSettings settings(LangCodeSetting(4), nullptr);
    CADO database;
    // With no connection string, OpenDatabase opens the built database with its password setting
    // and loads the catalogue, as the Chinese caption shows.
    EXPECT_TRUE(OpenDatabase(database));
    EXPECT_TRUE(database.IsConnectionOpen());
    EXPECT_EQ(GetLangText(TextId::ConnectPageCaption), QStringLiteral("连接"));
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(OpenDatabase, PasswordFromTheEnvironmentTakesPrecedence)
{
    MessageRecorder messages;
    CatalogueSettings settings(LangCodeSetting(4), nullptr);
    // The value is set through the environment of settings and is restored when settings goes out
    // of scope.
    settings.Environment().Set("DROVAEXT_DB_PASSWORD", "not-the-password");
    EXPECT_EQ(DatabasePassword(), QStringLiteral("not-the-password"));
    CADO database;
    EXPECT_FALSE(OpenDatabase(database));
    EXPECT_FALSE(database.IsConnectionOpen());
    // Two messages, as in the failure test above: the catalogue load failure first, then the open
    // warning.
    EXPECT_EQ(messages.Messages().size(), 2u);
}

} // namespace

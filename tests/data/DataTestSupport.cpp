/*
 * Builds the shared test helpers: SQLCipher connection strings, encrypted throwaway databases
 * filled by a script, a recorder that puts its own message handler in place for its lifetime, and
 * a settings object that points the catalogue at a temporary EnvSetting.ini. CatalogueSettings
 * resets CLanguageManager both when it is made and when it is destroyed, so the catalogue is
 * rebuilt under each test's own settings.
 */
#include "DataTestSupport.h"

#include "CADO.h"
#include "CLanguageManager.h"
#include "Database.h"

#include <QFile>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <stdexcept>

QString ConnectionStringFor(const QString& path, const QString& password)
{
    return QStringLiteral("Provider=SQLCipher;Database Password=%1;Data Source=%2").arg(password, path);
}

// m_dir is declared before m_path, so the temporary directory exists when the path is built from
// it.
FixtureDatabase::FixtureDatabase(const QString& password, const QString& sql)
    : m_path(m_dir.filePath(QStringLiteral("fixture.db"))), m_password(password)
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary directory for the fixture database");
    sqlite3* db = nullptr;
    const QByteArray key = password.toUtf8();
    char* error = nullptr;
    int rc = sqlite3_open(m_path.toUtf8().constData(), &db);
    if (rc == SQLITE_OK)
        rc = sqlite3_key(db, key.constData(), int(key.size()));
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // The exec error text is preferred over the connection's message and is copied before both are
    // freed; a failing step throws only after the handle is closed.
    const std::string message = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error("fixture database: " + message);
}

MessageRecorder::MessageRecorder()
{
    // The handler it replaces is kept and put back by the destructor, so recorders can nest.
    m_previous = SetMessageHandler([this](const Message& message) {
        std::lock_guard lock(m_lock);
        m_messages.push_back(message);
        return MessageAnswer::Ok;
    });
}

MessageRecorder::~MessageRecorder()
{
    SetMessageHandler(m_previous);
}

std::vector<Message> MessageRecorder::Messages() const
{
    std::lock_guard lock(m_lock);
    return m_messages;
}

CatalogueSettings::CatalogueSettings()
{
    m_environment.Set("DROVAEXT_ENV_SETTING", m_dir.filePath(QStringLiteral("EnvSetting.ini")).toUtf8());
    m_environment.Set("DROVAEXT_DB_PASSWORD", std::nullopt);
    CLanguageManager::ResetForTesting();
}

// Delegates first, so the environment already points at this path before the file is written.
CatalogueSettings::CatalogueSettings(const QString& envSettingText) : CatalogueSettings()
{
    QFile file(m_dir.filePath(QStringLiteral("EnvSetting.ini")));
    if (!file.open(QIODevice::WriteOnly) || file.write(envSettingText.toUtf8()) < 0)
        throw std::runtime_error("cannot write the temporary EnvSetting.ini");
}

CatalogueSettings::~CatalogueSettings()
{
    CLanguageManager::ResetForTesting();
}

QString LangCodeSetting(int langCode)
{
    return QStringLiteral("[Language]\nLangCode=%1\n").arg(langCode);
}

void OpenBuiltDatabase()
{
    ScopedEnvironment environment;
    environment.Set("DROVAEXT_DB_PASSWORD", std::nullopt);
    ASSERT_NO_THROW(g_Ado.OpenConnection(DatabaseConnectionString())) << DatabasePath().toStdString();
}

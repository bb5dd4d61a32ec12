// What the database and catalogue tests share: small SQLCipher databases made for one test, a
// recorder of the messages shown, and a temporary settings file for the catalogue's language.
#pragma once

#include "Message.h"
#include "ScopedEnvironment.h"

#include <QString>
#include <QTemporaryDir>

#include <mutex>
#include <vector>

// "Provider=SQLCipher;Database Password=<password>;Data Source=<path>".
QString ConnectionStringFor(const QString& path, const QString& password);

// A database in a temporary directory, keyed with its own password and filled by the SQL script.
class FixtureDatabase
{
public:
    FixtureDatabase(const QString& password, const QString& sql);
    QString Path() const { return m_path; }
    QString ConnectionString() const { return ConnectionStringFor(m_path, m_password); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_password;
};

// Records every message shown while it lives and answers Ok; thread-safe.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<Message> Messages() const;

private:
    mutable std::mutex m_lock;
    std::vector<Message> m_messages;
    MessageHandler m_previous;
};

// Points EnvSettingPath() at a temporary EnvSetting.ini with the given content (none: no file) and
// drops the catalogue before and after, so that each test creates its own.
class CatalogueSettings
{
public:
    explicit CatalogueSettings(const QString& envSettingText);
    CatalogueSettings(); // no settings file at all
    ~CatalogueSettings();
    CatalogueSettings(const CatalogueSettings&) = delete;
    CatalogueSettings& operator=(const CatalogueSettings&) = delete;

    ScopedEnvironment& Environment() { return m_environment; }

private:
    QTemporaryDir m_dir;
    ScopedEnvironment m_environment;
};

// The content of an EnvSetting.ini that chooses the language.
QString LangCodeSetting(int langCode);

// Opens g_Ado on the DATA.db that the build placed beside the test program, with its password setting.
void OpenBuiltDatabase();

/*
 * Finds DATA.db and Init/Database.ini beside the program, builds the SQLCipher connection string
 * with a password from DROVAEXT_DB_PASSWORD when that is not empty and otherwise from the settings
 * file, and opens the connection.
 */
#include "Database.h"

#include "CADO.h"
#include "CIni.h"
#include "CLanguageManager.h"
#include "ExeDir.h"
#include "Message.h"

QString DatabasePath()
{
    return GetExeDir() + QStringLiteral("/DATA.db");
}

QString DatabaseSettingPath()
{
    return GetExeDir() + QStringLiteral("/Init/Database.ini");
}

QString DatabasePassword()
{
    const QString fromEnvironment = qEnvironmentVariable("DROVAEXT_DB_PASSWORD");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    CIni ini;
    ini.SetPath(DatabaseSettingPath());
    return ini.GetString(QStringLiteral("Database"), QStringLiteral("Password"));
}

QString DatabaseConnectionString(const QString& databasePath)
{
    return QStringLiteral("Provider=SQLCipher;Database Password=") + DatabasePassword() +
           QStringLiteral(";Data Source=") + databasePath;
}

QString DatabaseConnectionString()
{
    return DatabaseConnectionString(DatabasePath());
}

bool OpenDatabase(CADO& database, const QString& connectionString)
{
    bool opened = false;
    try {
        opened = database.OpenConnection(connectionString) && database.IsConnectionOpen();
    } catch (const CDbError&) {
        // Reported below, like a connection that did not open.
    }
    // Loading comes before the check, even after a failed or throwing open, so that the two texts
    // below are looked up in the catalogue and a warning from the catalogue's own load appears
    // before this one.
    CLanguageManager::Load(database);
    if (opened)
        return true;
    const QString text = GetLangText(TextId::DbAccessFailed);
    const QString caption = GetLangText(TextId::DbOpenFailedCaption);
    ShowMessage(text, caption, MessageIcon::Warning);
    return false;
}

bool OpenDatabase(CADO& database)
{
    return OpenDatabase(database, DatabaseConnectionString());
}

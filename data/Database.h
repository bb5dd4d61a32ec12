// Where the program's database lives and how it is opened at start-up.
//
// DATA.db sits beside the program. Its password is the setting [Database] Password of
// Init/Database.ini beside the program (the build writes that file); the environment variable
// DROVAEXT_DB_PASSWORD, when set, takes its place for scripted use. Neither the password nor the
// connection string that carries it is ever shown or logged.
#pragma once

#include <QString>

class CADO;

QString DatabasePath();        // GetExeDir() + "/DATA.db"
QString DatabaseSettingPath(); // GetExeDir() + "/Init/Database.ini"
QString DatabasePassword();    // DROVAEXT_DB_PASSWORD, else the setting in Init/Database.ini

// "Provider=SQLCipher;Database Password=<password>;Data Source=<path>", the form CADO::OpenConnection
// reads. The password must not contain ";".
QString DatabaseConnectionString(const QString& databasePath);
QString DatabaseConnectionString(); // of DatabasePath()

// Opens the database and loads the text catalogue from it. When the database cannot be opened
// (missing, damaged, another password), shows the catalogue's texts 39003 with caption 39004 and
// returns false: the program goes on without database access. Never throws. The catalogue is loaded
// before those two texts are looked up, so a failure of the catalogue's own load is shown first.
bool OpenDatabase(CADO& database, const QString& connectionString);
bool OpenDatabase(CADO& database); // of DatabaseConnectionString()

#pragma once

#include <QString>

// The directory of the running program, without a trailing slash; the program's data (DATA.db,
// Init/, Pic/) is found below it, never in the current directory. A program path without any slash
// gives the empty string.
QString GetExeDir();

// The same cut applied to a given program path; GetExeDir() is ExeDirOf("/proc/self/exe" resolved).
QString ExeDirOf(const QString& programPath);

// Paths of the files the program reads, all below GetExeDir().
// Init/EnvSetting.ini; the environment variable DROVAEXT_ENV_SETTING, when set, names another file.
QString EnvSettingPath();

// The backups of a drive's values taken before every change to the drive: parameter files in the
// user's data folder, named by drive code and time, the last BackupsKept of each drive code kept.
#pragma once

#include "ParameterFile.h"

#include <QDateTime>
#include <QString>
#include <vector>

inline constexpr int BackupsKept = 50;

// $XDG_DATA_HOME/DrovaExt/backups; ~/.local/share stands for XDG_DATA_HOME when it is unset or not an
// absolute path.
QString BackupFolder();

struct BackupEntry
{
    QString path;
    int32_t driverCode = 0;
    QDateTime time; // local time of the backup, to the millisecond
};

// The backups in the folder, newest first; files of other names are not listed.
std::vector<BackupEntry> ListBackups(const QString& folder);

// A backup written to `path`, or not, with the system's reason in `failure`.
struct BackupSave
{
    QString path;
    QString failure;

    bool Ok() const { return failure.isEmpty(); }
};

// Saves the content as drive-<code>-<yyyyMMdd-HHmmss-zzz>.vxr (the folder made when missing) and then
// removes the oldest backups of that drive code beyond BackupsKept.
BackupSave SaveBackup(const QString& folder, const ParameterFileContent& content, const QDateTime& time);

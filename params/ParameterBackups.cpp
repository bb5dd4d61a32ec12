/*
 * Stores parameter-file backups under names made of drive code and timestamp, and lists them by
 * parsing those names back. After each save it prunes older files of the same drive code, so
 * ListBackups both serves callers and drives the pruning in SaveBackup.
 */
#include "ParameterBackups.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace {

// Both the file name and the parse in ListBackups use this format, so a stamp written here reads
// back as the same time.
const QString TimeFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");

const QRegularExpression& BackupName()
{
    // A file that fits the wildcard but not this pattern, or whose stamp is no real time, is left
    // out of the list and so is never pruned.
    static const QRegularExpression name(QStringLiteral("^drive-(-?\\d{1,6})-(\\d{8}-\\d{6}-\\d{3})\\.vxr$"));
    return name;
}

} // namespace

QString BackupFolder()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/DrovaExt/backups");
}

std::vector<BackupEntry> ListBackups(const QString& folder)
{
    std::vector<BackupEntry> entries;
    const QStringList names = QDir(folder).entryList({QStringLiteral("drive-*.vxr")}, QDir::Files);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = BackupName().match(name);
        if (!match.hasMatch())
            continue;
        const QDateTime time = QDateTime::fromString(match.captured(2), TimeFormat);
        if (time.isValid())
            entries.push_back({QDir(folder).filePath(name), match.captured(1).toInt(), time});
    }
    std::ranges::sort(entries, [](const BackupEntry& a, const BackupEntry& b) { return a.time > b.time; });
    return entries;
}

BackupSave SaveBackup(const QString& folder, const ParameterFileContent& content, const QDateTime& time)
{
    QDir().mkpath(folder); // when it fails, saving the file says why
    // Two backups in the same millisecond: the later one takes the next free millisecond.
    BackupSave save;
    QDateTime stamp = time;
    do {
        save.path = QDir(folder).filePath(
            QStringLiteral("drive-%1-%2.vxr").arg(content.driverCode).arg(stamp.toString(TimeFormat)));
        // The stamp advances even after the last try; only the path is used once the loop ends.
        stamp = stamp.addMSecs(1);
    } while (QFile::exists(save.path));
    if (!SaveParameterFile(save.path, content, save.failure))
        return save;

    int kept = 0;
    for (const BackupEntry& entry : ListBackups(folder)) {
        // The list is newest first, so the first BackupsKept entries of this code stay; with 50
        // kept, the 51st newest and older ones are removed.
        if (entry.driverCode == content.driverCode && ++kept > BackupsKept)
            QFile::remove(entry.path);
    }
    return save;
}

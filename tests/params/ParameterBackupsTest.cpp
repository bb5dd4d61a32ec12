// The backup folder: where it lies, how backups are named and listed, and that each drive code keeps
// its last fifty.
#include "ParameterBackups.h"

#include "ScopedEnvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <ranges>

namespace {

ParameterFileContent Content(int32_t driverCode)
{
    ParameterFileContent content;
    content.driverCode = driverCode;
    content.driverType = QStringLiteral("DVS");
    content.rows = {{.address = "3", .number = "101", .name = "Rated current", .value = "4200"}};
    return content;
}

const QDateTime kNoon(QDate(2024, 5, 1), QTime(12, 0, 0));

TEST(BackupFolder, FollowsXdgDataHome)
{
    ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", QByteArray("/srv/data"));
    EXPECT_EQ(BackupFolder(), QStringLiteral("/srv/data/DrovaExt/backups"));
    environment.Set("XDG_DATA_HOME", QByteArray("relative/data"));
    EXPECT_EQ(BackupFolder(), QDir::homePath() + QStringLiteral("/.local/share/DrovaExt/backups"));
    environment.Set("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(BackupFolder(), QDir::homePath() + QStringLiteral("/.local/share/DrovaExt/backups"));
}

TEST(Backups, NamedByDriveCodeAndTimeAndListedNewestFirst)
{
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("made/by/the/backup"));
    const BackupSave first = SaveBackup(folder, Content(257), kNoon);
    ASSERT_TRUE(first.Ok()) << first.failure.toStdString();
    EXPECT_EQ(QFileInfo(first.path).fileName(), QStringLiteral("drive-257-20240501-120000-000.vxr"));
    const BackupSave same = SaveBackup(folder, Content(257), kNoon); // the same millisecond
    EXPECT_EQ(QFileInfo(same.path).fileName(), QStringLiteral("drive-257-20240501-120000-001.vxr"));
    SaveBackup(folder, Content(258), kNoon.addSecs(60));
    QFile(QDir(folder).filePath(QStringLiteral("notes.vxr"))).open(QIODevice::WriteOnly);

    const std::vector<BackupEntry> entries = ListBackups(folder);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].driverCode, 258);
    EXPECT_EQ(entries[1].path, same.path);
    EXPECT_EQ(entries[2].path, first.path);
    EXPECT_EQ(entries[2].time, kNoon);

    const ParameterFileLoad load = LoadParameterFile(first.path, QString());
    ASSERT_EQ(load.read.problem, FileProblem::None);
    EXPECT_EQ(load.read.content->rows[0].value, QStringLiteral("4200"));
}

TEST(Backups, EachDriveCodeKeepsItsLastFifty)
{
    QTemporaryDir folder;
    for (int i = 0; i < 3; ++i)
        SaveBackup(folder.path(), Content(258), kNoon.addDays(-1).addSecs(i));
    for (int i = 0; i < BackupsKept + 2; ++i)
        ASSERT_TRUE(SaveBackup(folder.path(), Content(257), kNoon.addSecs(i)).Ok());
    const std::vector<BackupEntry> entries = ListBackups(folder.path());
    const auto count = [&](int32_t code) {
        return std::ranges::count(entries, code, &BackupEntry::driverCode);
    };
    EXPECT_EQ(count(257), BackupsKept);
    EXPECT_EQ(count(258), 3);
    // The two oldest of 257 went.
    EXPECT_EQ(std::ranges::min(
                  entries | std::views::filter([](const BackupEntry& e) { return e.driverCode == 257; }), {},
                  &BackupEntry::time)
                  .time,
              kNoon.addSecs(2));
}

TEST(Backups, AFolderThatCannotBeMadeStopsTheBackup)
{
    QTemporaryDir base;
    QFile blocker(base.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const BackupSave save = SaveBackup(base.filePath(QStringLiteral("file/backups")), Content(257), kNoon);
    EXPECT_FALSE(save.Ok());
    EXPECT_TRUE(save.path.endsWith(QStringLiteral(".vxr")));
}

} // namespace

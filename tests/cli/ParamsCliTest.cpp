// drovaext-cli's params commands run as a program against the simulated drive: reading the table into a
// file, downloading with the drive-code check and the backup first, comparing, store and factory reset,
// the backup list, and a whole round of work that survives a power cycle and is undone from its backup.
#include "ExeDir.h"
#include "ParameterFile.h"
#include "SimDrive.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What one run of the tool left behind: its exit status, plus its standard output and error as
// UTF-8 text.
struct CliOutcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The tool, in English, with its backups in a folder of the test.
class ParamsCli : public ::testing::Test
{
protected:
    CliOutcome Cli(const QString& port, const QStringList& arguments)
    {
        QProcess process;
        // XDG_DATA_HOME points into the test's own folder, so the tool's backups land under
        // Backups() and are removed with that folder.
        process.setEnvironment(QProcess::systemEnvironment() +
                               QStringList{QStringLiteral("XDG_DATA_HOME=") + m_data.path()});
        // Every run is in English so the checks can match texts. --port is left out when the port
        // is empty, as the backups listing runs without a drive.
        QStringList all = {QStringLiteral("--lang"), QStringLiteral("9")};
        if (!port.isEmpty())
            all << QStringLiteral("--port") << port;
        process.start(GetExeDir() + QStringLiteral("/drovaext-cli"), all + arguments);
        // A run gets up to 60 seconds; a hang or a crash shows as a failed expectation, while the
        // outcome is still returned.
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    CliOutcome Params(SimDrive& sim, const QStringList& arguments)
    {
        // Puts the params command first, so the arguments are its subcommand and options.
        return Cli(sim.Port(), QStringList{QStringLiteral("params")} + arguments);
    }

    QString File(const char* name) const { return m_files.filePath(QLatin1String(name)); }
    // The folder where the tool's backups are expected; the refusal test checks that it was never
    // made.
    QString Backups() const { return m_data.filePath(QStringLiteral("DrovaExt/backups")); }
    // Asks the simulator directly, drops the reply's first three characters and takes the rest as
    // an unsigned 16-bit value.
    static uint16_t Get(SimDrive& sim, uint16_t address)
    {
        return uint16_t(sim.Command(QStringLiteral("get %1").arg(address)).mid(3).toUInt());
    }
    // Counts the write requests the simulator has seen so far, so a test can compare the counts
    // before and after a command that must write nothing.
    static int Writes(SimDrive& sim)
    {
        int writes = 0;
        for (const RequestRecord& request : sim.Requests())
            writes += request.IsWrite();
        return writes;
    }
    static ParameterFileContent Load(const QString& path)
    {
        // A file that cannot be read fails the expectation and gives empty content, so the checks
        // that follow fail rather than crash.
        const ParameterFileLoad load = LoadParameterFile(path, QString());
        EXPECT_EQ(load.read.problem, FileProblem::None) << path.toStdString();
        return load.read.content.value_or(ParameterFileContent{});
    }
    // Finds the row by its register address as decimal text; "<no row>" tells a missing row apart
    // from a row with an empty value.
    static QString ValueAt(const ParameterFileContent& content, uint16_t address)
    {
        for (const ParameterListRow& row : content.rows) {
            if (row.address == QString::number(address))
                return row.value;
        }
        return QStringLiteral("<no row>");
    }
    // A copy of the file with new values at some registers.
    QString Changed(const QString& path, const char* name, const std::map<uint16_t, QString>& values,
                    int32_t driverCode = 257)
    {
        // Rows whose register is in values get the new text, and all others keep what the read
        // gave. The drive code defaults to 257, the code the simulator's drive reports, and 256
        // makes a file of another drive.
        ParameterFileContent content = Load(path);
        content.driverCode = driverCode;
        for (ParameterListRow& row : content.rows) {
            // Addresses are stored as text, so they are parsed before comparing with the map's
            // keys.
            if (const auto found = values.find(uint16_t(row.address.toUInt())); found != values.end())
                row.value = found->second;
        }
        QString reason;
        EXPECT_TRUE(SaveParameterFile(File(name), content, reason));
        return File(name);
    }

    // m_data is the data home that holds the backups; m_files holds the tables the tests write and
    // read.
    QTemporaryDir m_data;
    QTemporaryDir m_files;
};

TEST_F(ParamsCli, ReadWritesTheWholeTableAndNamesTheRowsItCouldNotRead)
{
    // The simulator refuses reads of register 6 with exception code 2, so exactly one of the 82
    // rows fails and the command ends with 4.
    SimDrive sim(
        SimDriveOptions{.extraArgs = {QStringLiteral("--fail"), QStringLiteral("read 6 exception 2")}});
    // 65535 in register 14 comes back in the file as "65535", while register 3 is compared below
    // as a signed 16-bit number.
    sim.Command(QStringLiteral("set 14 65535"));
    const CliOutcome run = Params(sim, {QStringLiteral("read"), QStringLiteral("--out"), File("table.vxr")});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_TRUE(run.err.contains(QStringLiteral("1 of 82 registers could not be read.")));
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("102 Standstill current ratio: refused by the drive (exception code 2)")))
        << run.err.toStdString();
    const ParameterFileContent table = Load(File("table.vxr"));
    EXPECT_EQ(table.driverCode, 257);
    EXPECT_EQ(table.driverType, QStringLiteral("DVS-257 Closed-loop stepper 2-phase 24-80VDC"));
    EXPECT_EQ(table.rows.size(), 82u);
    EXPECT_EQ(ValueAt(table, 14), QStringLiteral("65535"));
    EXPECT_EQ(ValueAt(table, 6), QString()); // no value was invented
    EXPECT_EQ(ValueAt(table, 3), QString::number(int16_t(Get(sim, 3))));
}

TEST_F(ParamsCli, ReadGoesPastARegisterThatNeverAnswersAndSavesEveryOtherRow)
{
    // Register 255 never replies. Rows 107, 108 and 109 all come from it, so one silent register
    // leaves three rows empty.
    SimDrive sim(
        SimDriveOptions{.extraArgs = {QStringLiteral("--fail"), QStringLiteral("read 255 noreply")}});
    const CliOutcome run = Params(sim, {QStringLiteral("read"), QStringLiteral("--out"), File("table.vxr")});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_TRUE(run.err.contains(QStringLiteral("3 of 82 registers could not be read.")))
        << run.err.toStdString();
    for (const char* flag : {"107 Pulse EDGE select", "108 Pulse input MODE", "109 Motor DIRECTION"})
        EXPECT_TRUE(run.err.contains(QLatin1String(flag) + QStringLiteral(": the drive did not reply")))
            << flag;
    // Standard output still reports all 82 parameters as saved despite the failure.
    EXPECT_TRUE(run.out.contains(QStringLiteral("82 parameters of ")));
    const ParameterFileContent table = Load(File("table.vxr"));
    ASSERT_EQ(table.rows.size(), 82u);
    // The silent register is asked exactly once, not once per row.
    int reads255 = 0;
    for (const RequestRecord& request : sim.Requests())
        reads255 += request.IsRead() && request.address == 255;
    EXPECT_EQ(reads255, 1);
    for (const ParameterListRow& row : table.rows) {
        const uint16_t address = uint16_t(row.address.toUInt());
        if (address == 255)
            EXPECT_EQ(row.value, QString());
        else
            EXPECT_FALSE(row.value.isEmpty()) << address;
    }
}

TEST_F(ParamsCli, DownloadRefusesAFileOfAnotherDriveUnlessForced)
{
    SimDrive sim;
    ASSERT_EQ(Params(sim, {QStringLiteral("read"), QStringLiteral("--out"), File("table.vxr")}).exitCode, 0);
    // A copy that claims drive code 256, with register 3 set to 5000, for a drive that reports
    // 257.
    const QString other = Changed(File("table.vxr"), "other.vxr", {{3, QStringLiteral("5000")}}, 256);
    const int writesBefore = Writes(sim);

    const CliOutcome refused = Params(sim, {QStringLiteral("download"), other});
    // Exit status 2: the download is refused before any write and before a backup, and the message
    // points to --force.
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--force"))) << refused.err.toStdString();
    EXPECT_EQ(Writes(sim), writesBefore);
    EXPECT_FALSE(QDir(Backups()).exists());

    // With --force the download goes ahead. Its first output line is "Backup: " and the path, and
    // mid(8) takes what follows those eight characters.
    const CliOutcome forced = Params(sim, {QStringLiteral("download"), other, QStringLiteral("--force")});
    EXPECT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    EXPECT_EQ(Get(sim, 3), 5000);
    ASSERT_TRUE(forced.out.startsWith(QStringLiteral("Backup: ")));
    const QString backup = forced.out.section(u'\n', 0, 0).mid(8);
    EXPECT_TRUE(QFile::exists(backup));
    // The backup holds the drive's value from before the download, the same one the first read
    // saved.
    EXPECT_EQ(ValueAt(Load(backup), 3), ValueAt(Load(File("table.vxr")), 3));
}

TEST_F(ParamsCli, DownloadNamesTheRowsItDidNotWrite)
{
    SimDrive sim(
        SimDriveOptions{.extraArgs = {QStringLiteral("--fail"), QStringLiteral("write 7 exception 3")}});
    ASSERT_EQ(Params(sim, {QStringLiteral("read"), QStringLiteral("--out"), File("table.vxr")}).exitCode, 0);
    // Register 3 gets a valid value, 7 one the drive refuses, 6 text that is no number, and 40 no
    // value at all.
    const QString changed = Changed(File("table.vxr"), "changed.vxr",
                                    {{3, QStringLiteral("5000")},
                                     {7, QStringLiteral("600")},
                                     {6, QStringLiteral("abc")},
                                     {40, QString()}});
    const uint16_t before40 = Get(sim, 40);
    const CliOutcome run = Params(sim, {QStringLiteral("download"), changed});
    // Register 7's refusal and register 6's invalid text are the two rows not written. Register
    // 40's empty value is counted apart as a row with no value, and no write request is ever sent
    // to it.
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_TRUE(run.err.contains(QStringLiteral("2 of 82 rows were not written to the drive:")));
    EXPECT_TRUE(
        run.err.contains(QStringLiteral("1 of 82 rows hold no value read from the drive or given by a "
                                        "file and were not written:")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral(": the file gives no value")));
    EXPECT_EQ(Get(sim, 40), before40);
    for (const RequestRecord& request : sim.Requests())
        EXPECT_FALSE(request.IsWrite() && request.address == 40);
    EXPECT_TRUE(run.err.contains(QStringLiteral("102 Standstill current ratio: no valid value")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("refused by the drive (exception code 3)")));
    // The valid row was still written although the others failed.
    EXPECT_EQ(Get(sim, 3), 5000);
}

TEST_F(ParamsCli, DownloadRefusesValuesBeyondTheTablesRangeOr16BitsAndWritesNothingOfThem)
{
    SimDrive sim;
    ASSERT_EQ(Params(sim, {QStringLiteral("read"), QStringLiteral("--out"), File("table.vxr")}).exitCode, 0);
    const uint16_t rated = Get(sim, 3);
    const uint16_t ratio = Get(sim, 6);
    // 70000 does not fit in 16 bits and lies above register 3's range of 100 to 8000; -40000 lies
    // below register 6's range of 10 to 100.
    const QString changed = Changed(File("table.vxr"), "changed.vxr",
                                    {{3, QStringLiteral("70000")}, {6, QStringLiteral("-40000")}});
    const CliOutcome run = Params(sim, {QStringLiteral("download"), changed});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("101 Motor rated current: the value 70000 lies outside the range 100~8000")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("the value -40000 lies outside the range 10~100")));
    // Neither register changes and no write request reaches either of them.
    EXPECT_EQ(Get(sim, 3), rated);
    EXPECT_EQ(Get(sim, 6), ratio);
    for (const RequestRecord& request : sim.Requests())
        EXPECT_FALSE(request.IsWrite() &&
                     (request.address == 3 || request.address == 6 || request.address == 4464));
}

TEST_F(ParamsCli, DiffComparesAsThePageShowsValues)
{
    SimDrive sim;
    ASSERT_EQ(Params(sim, {QStringLiteral("read"), QStringLiteral("--out"), File("table.vxr")}).exitCode, 0);
    // The drive now holds 65535 at register 14 and the file holds -1. The diff counts them as
    // equal, being the same 16 bits in the form the page shows.
    sim.Command(QStringLiteral("set 14 65535"));
    const QString file = Changed(File("table.vxr"), "file.vxr", {{14, QStringLiteral("-1")}});
    const CliOutcome same = Params(sim, {QStringLiteral("diff"), file});
    EXPECT_EQ(same.exitCode, 0) << same.out.toStdString();

    // Row 107 now reads 1 in the drive against 0 in the file. Together with register 3's change,
    // two rows differ, which gives exit status 1.
    sim.Command(QStringLiteral("set 255 2")); // EDGE set in the drive
    sim.Command(QStringLiteral("set 3 5100"));
    const CliOutcome differ = Params(sim, {QStringLiteral("diff"), file});
    EXPECT_EQ(differ.exitCode, 1);
    EXPECT_TRUE(differ.out.contains(QStringLiteral("107 Pulse EDGE select: file 0, drive 1")))
        << differ.out.toStdString();
    EXPECT_TRUE(differ.out.contains(QStringLiteral("101 Motor rated current: file ")));
    EXPECT_TRUE(differ.out.contains(QStringLiteral("2 of 82 rows differ")));
}

TEST_F(ParamsCli, StoreAndFactoryResetBackUpFirstAndSayWhetherTheDriveConfirmed)
{
    // With these simulator options the store still succeeds, while the factory reset is never
    // confirmed, which the run below reports as exit status 4.
    SimDrive sim(SimDriveOptions{.extraArgs = {QStringLiteral("--store"), QStringLiteral("busy 100"),
                                               QStringLiteral("--reset"), QStringLiteral("never")}});
    // Without --yes the factory reset is refused with 2 before the port is opened, so it leaves no
    // backup.
    const CliOutcome refused = Params(sim, {QStringLiteral("factory-reset")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(sim.Requests().empty()); // not even the port was opened

    const CliOutcome stored = Params(sim, {QStringLiteral("store")});
    EXPECT_EQ(stored.exitCode, 0) << stored.err.toStdString();
    EXPECT_TRUE(stored.out.contains(QStringLiteral("The parameters have been stored in the drive.")));

    const CliOutcome reset = Params(sim, {QStringLiteral("factory-reset"), QStringLiteral("--yes")});
    EXPECT_EQ(reset.exitCode, 4);
    EXPECT_TRUE(reset.err.contains(QStringLiteral("The factory reset failed: the drive did not confirm.")));

    // The two entries for drive 257 come from the store and from the unconfirmed reset, since each
    // backs up first; the refused reset adds none.
    const CliOutcome listed = Cli(QString(), {QStringLiteral("params"), QStringLiteral("backups")});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.out.count(QStringLiteral("drive-257-")), 2) << listed.out.toStdString();
}

// Read the table, change values, download, store, power the drive off and on: the stored values come
// back, and the backup taken before the download restores the values of before.
TEST_F(ParamsCli, WorkSurvivesAPowerCycleAndItsBackupUndoesIt)
{
    const QString state = File("drive-state.txt");
    // The state file carries the drive's stored values from one simulator instance to the next.
    const SimDriveOptions withState{.extraArgs = {QStringLiteral("--state"), state}};
    auto sim = std::make_unique<SimDrive>(withState);
    ASSERT_EQ(Params(*sim, {QStringLiteral("read"), QStringLiteral("--out"), File("before.vxr")}).exitCode,
              0);
    // 40000 at register 165 lies beyond the signed 16-bit range, yet it must read back as "40000".
    const QString changed =
        Changed(File("before.vxr"), "changed.vxr",
                {{3, QStringLiteral("5200")}, {165, QStringLiteral("40000")}, {46, QStringLiteral("25")}});
    const CliOutcome downloaded = Params(*sim, {QStringLiteral("download"), changed});
    ASSERT_EQ(downloaded.exitCode, 0) << downloaded.err.toStdString();
    // The first output line names the backup taken before the download.
    const QString backup = downloaded.out.section(u'\n', 0, 0).mid(8);
    ASSERT_EQ(Params(*sim, {QStringLiteral("store")}).exitCode, 0);

    // The first simulator is destroyed before the second is made, standing for the power off; the
    // new one starts from the state file.
    sim.reset();
    sim = std::make_unique<SimDrive>(withState);
    ASSERT_EQ(Params(*sim, {QStringLiteral("read"), QStringLiteral("--out"), File("after.vxr")}).exitCode, 0);
    const ParameterFileContent after = Load(File("after.vxr"));
    EXPECT_EQ(ValueAt(after, 3), QStringLiteral("5200"));
    EXPECT_EQ(ValueAt(after, 165), QStringLiteral("40000"));
    EXPECT_EQ(ValueAt(after, 46), QStringLiteral("25"));
    // After the power cycle the drive matches the changed file.
    EXPECT_EQ(Params(*sim, {QStringLiteral("diff"), changed}).exitCode, 0);

    // The backup still holds the earlier values, so it differs from the drive; downloading it
    // brings the drive back to match before.vxr.
    EXPECT_EQ(Params(*sim, {QStringLiteral("diff"), backup}).exitCode, 1);
    ASSERT_EQ(Params(*sim, {QStringLiteral("download"), backup}).exitCode, 0);
    const CliOutcome restored = Params(*sim, {QStringLiteral("diff"), File("before.vxr")});
    EXPECT_EQ(restored.exitCode, 0) << restored.out.toStdString();
}

} // namespace

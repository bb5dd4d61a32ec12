#include "ParamsCommands.h"

#include "CADO.h"
#include "CLanguageManager.h"
#include "Database.h"
#include "DriveRegisters.h"
#include "DriveSession.h"
#include "ParameterBackups.h"
#include "ParameterFile.h"
#include "ParameterTransfers.h"
#include "ParameterValues.h"
#include "TransferReport.h"

namespace {

const QStringList ParamsWord = {QStringLiteral("params")};

QStringList Words(const char* subcommand)
{
    return ParamsWord + QStringList{QLatin1String(subcommand)};
}

// The identified drive type's whole table, or the database's failure.
std::optional<std::vector<ParameterListRow>> WholeTable(const CliRun& run, int& failure)
{
    const QString table = run.Drive()->context.paramTableName;
    std::vector<ParameterListRow> rows;
    try {
        if (LoadListRows(g_Ado, table, std::nullopt, rows))
            return rows;
        failure = CliRun::Fail(ExitDatabaseFailure,
                               QStringLiteral("cannot read %1 from %2").arg(table, DatabasePath()));
    } catch (const CDbError& error) {
        failure = CliRun::Fail(
            ExitDatabaseFailure,
            QStringLiteral("cannot read %1 from %2: %3").arg(table, DatabasePath(), error.Description()));
    }
    return std::nullopt;
}

// The rows of a parameter file, or the reason it cannot be taken.
std::optional<ParameterFileContent> ReadFile(const QString& path, int& failure)
{
    const ParameterFileLoad load = LoadParameterFile(path, GetLangText(TextId::UnknownDriveType));
    if (!load.Opened())
        failure =
            CliRun::Fail(ExitBadArguments, FormatLangText(TextId::FileOpenFailed, path, load.openFailure));
    else if (load.read.problem != FileProblem::None)
        failure = CliRun::Fail(ExitBadArguments,
                               FormatLangText(TextId::FileInvalid, path, DescribeFileProblem(load.read)));
    else
        return load.read.content;
    return std::nullopt;
}

int TransferFailure(const TransferOutcome& outcome, const std::vector<ParameterListRow>& rows,
                    TextId rowsFailed)
{
    return CliRun::Fail(ExitLinkFailure, DescribeTransferOutcome(outcome, rows, rowsFailed));
}

// The guard before a change, then the change; the backup's path is printed once it is written.
int Guarded(CliRun& run, const std::function<void(JobContext&)>& change)
{
    int failure = ExitSuccess;
    const std::optional<std::vector<ParameterListRow>> table = WholeTable(run, failure);
    if (!table)
        return failure;
    const BackupRequest backup{.rows = *table,
                               .flagNames = CatalogueFlagNames(),
                               .folder = BackupFolder(),
                               .time = QDateTime::currentDateTime()};
    GuardOutcome guard;
    run.Session().RunNow(JobKind::Exclusive, [&](JobContext& job) {
        guard = GuardChange(job, backup);
        if (guard.Ok())
            change(job);
    });
    if (!guard.Ok())
        return CliRun::Fail(ExitLinkFailure,
                            DescribeGuardFailure(guard, run.Drive()->context.driverCode, backup.rows));
    CliRun::Print(QStringLiteral("Backup: %1").arg(guard.backup.path));
    return ExitSuccess;
}

int Read(CliRun& run, const QString& out)
{
    int failure = ExitSuccess;
    std::optional<std::vector<ParameterListRow>> rows = WholeTable(run, failure);
    if (!rows)
        return failure;
    TransferOutcome outcome;
    run.Session().RunNow(JobKind::Exclusive, [&](JobContext& job) {
        outcome = ReadValuesInto(job, *rows, CatalogueFlagNames());
    });
    if (!outcome.Complete())
        return TransferFailure(outcome, *rows, TextId::ReadRowsFailed);
    const DriveContext& drive = run.Drive()->context;
    const ParameterFileContent content{
        .driverCode = drive.driverCode, .driverType = drive.driverTypeName, .rows = *rows};
    if (QString reason; !SaveParameterFile(out, content, reason))
        return CliRun::Fail(ExitBadArguments, FormatLangText(TextId::FileCreateFailed, out, reason));
    CliRun::Print(
        QStringLiteral("%1 parameters of %2 read into %3").arg(rows->size()).arg(drive.driverTypeName, out));
    if (!outcome.failures.empty())
        return TransferFailure(outcome, *rows, TextId::ReadRowsFailed);
    return ExitSuccess;
}

int Download(CliRun& run, const QString& path, bool force)
{
    int failure = ExitSuccess;
    const std::optional<ParameterFileContent> file = ReadFile(path, failure);
    if (!file)
        return failure;
    const DriveContext& drive = run.Drive()->context;
    if (file->driverCode != drive.driverCode && !force)
        return CliRun::Fail(
            ExitBadArguments,
            QStringLiteral("%1 was saved from drive code %2 (%3); the drive has code %4 (%5). Use --force "
                           "to download it all the same")
                .arg(path)
                .arg(file->driverCode)
                .arg(file->driverType)
                .arg(drive.driverCode)
                .arg(drive.driverTypeName));
    const std::vector<TransferRow> rows = TransferRowsOf(file->rows, CatalogueFlagNames());
    TransferOutcome outcome;
    if (const int guarded = Guarded(run, [&](JobContext& job) { outcome = DownloadRows(job, rows); });
        guarded != ExitSuccess)
        return guarded;
    if (!outcome.Complete() || !outcome.failures.empty())
        return TransferFailure(outcome, file->rows, TextId::DownloadRowsFailed);
    CliRun::Print(QStringLiteral("%1 rows written").arg(outcome.total));
    return ExitSuccess;
}

// The rows whose file value the drive does not hold, as the page would show them.
int Diff(CliRun& run, const QString& path)
{
    int failure = ExitSuccess;
    const std::optional<ParameterFileContent> file = ReadFile(path, failure);
    if (!file)
        return failure;
    const std::vector<TransferRow> rows = TransferRowsOf(file->rows, CatalogueFlagNames());
    std::map<int, RegisterRead> reads;
    TransferOutcome outcome;
    run.Session().RunNow(JobKind::Exclusive, [&](JobContext& job) {
        outcome = ReadRows(job, rows, [&](int row, const RegisterRead& read) { reads[row] = read; });
    });
    int differences = 0;
    for (const auto& [row, read] : reads) {
        const TransferRow& transferRow = rows[size_t(row)];
        const ParameterListRow& listed = file->rows[size_t(row)];
        if (!read.Ok() || ValueShowsWord(listed.value, transferRow.flag, read.value))
            continue;
        ++differences;
        CliRun::Print(QStringLiteral("%1 %2: file %3, drive %4")
                          .arg(listed.number, listed.name, listed.value,
                               FormatParamValue(*transferRow.address, transferRow.flag, read.value)));
    }
    if (!outcome.Complete() || !outcome.failures.empty())
        return TransferFailure(outcome, file->rows, TextId::ReadRowsFailed);
    if (differences > 0) {
        CliRun::Print(QStringLiteral("%1 of %2 rows differ").arg(differences).arg(rows.size()));
        return ExitDifferences;
    }
    CliRun::Print(QStringLiteral("The drive holds every value of %1").arg(path));
    return ExitSuccess;
}

int Command(CliRun& run, uint16_t commandRegister, TextId succeeded, TextId failed)
{
    CommandOutcome outcome;
    if (const int guarded =
            Guarded(run, [&](JobContext& job) { outcome = RunDriveCommand(job, commandRegister); });
        guarded != ExitSuccess)
        return guarded;
    if (outcome.result != CommandOutcome::Done)
        return CliRun::Fail(ExitLinkFailure, DescribeCommandFailure(failed, outcome));
    CliRun::Print(GetLangText(succeeded));
    return ExitSuccess;
}

int ListBackupFiles()
{
    const QString folder = BackupFolder();
    const std::vector<BackupEntry> entries = ListBackups(folder);
    if (entries.empty())
        CliRun::Print(QStringLiteral("No backups in %1").arg(folder));
    for (const BackupEntry& entry : entries)
        CliRun::Print(QStringLiteral("%1  %2  %3")
                          .arg(entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))
                          .arg(entry.driverCode, 5)
                          .arg(entry.path));
    return ExitSuccess;
}

} // namespace

std::vector<CliCommand> ParamsCommands()
{
    std::vector<CliCommand> commands;
    commands.push_back({Words("read"),
                        QStringLiteral("--out FILE.vxr"),
                        QStringLiteral("reads the drive type's whole table into a parameter file; the rows\n"
                                       "that could not be read are named and saved without a value"),
                        CommandNeeds::Drive,
                        [](Operands& operands) -> CommandAction {
                            operands.AtMost(0);
                            const std::optional<QString> out = operands.Option(QStringLiteral("--out"));
                            if (!out || out->isEmpty())
                                operands.Refuse(QStringLiteral("params read needs --out FILE.vxr"));
                            return [out = out.value_or(QString())](CliRun& run) { return Read(run, out); };
                        },
                        {{QStringLiteral("--out"), true}}});
    commands.push_back({Words("download"),
                        QStringLiteral("FILE.vxr [--force]"),
                        QStringLiteral("backs up the drive's values, then writes every row of the file;\n"
                                       "refuses a file of another drive code unless --force"),
                        CommandNeeds::Drive,
                        [](Operands& operands) -> CommandAction {
                            operands.AtMost(1);
                            const QString path = operands.Text(0, "FILE.vxr");
                            const bool force = operands.Flag(QStringLiteral("--force"));
                            return [path, force](CliRun& run) { return Download(run, path, force); };
                        },
                        {{QStringLiteral("--force"), false}}});
    commands.push_back(
        {Words("diff"), QStringLiteral("FILE.vxr"),
         QStringLiteral("the rows whose value in the file the drive does not hold, as the page\n"
                        "shows values (an unsigned 65535 equals -1, a flag row compares its bit)"),
         CommandNeeds::Drive, [](Operands& operands) -> CommandAction {
             operands.AtMost(1);
             const QString path = operands.Text(0, "FILE.vxr");
             return [path](CliRun& run) { return Diff(run, path); };
         }});
    commands.push_back(
        {Words("store"), QString(),
         QStringLiteral("backs up the drive's values, then has the drive store its parameters"),
         CommandNeeds::Drive, [](Operands& operands) -> CommandAction {
             operands.AtMost(0);
             return [](CliRun& run) {
                 return Command(run, DriveRegister::Store, TextId::StoreSucceeded, TextId::StoreFailed);
             };
         }});
    commands.push_back(
        {Words("factory-reset"),
         QStringLiteral("--yes"),
         QStringLiteral("backs up the drive's values, then restores its factory parameters"),
         CommandNeeds::Drive,
         [](Operands& operands) -> CommandAction {
             operands.AtMost(0);
             if (!operands.Flag(QStringLiteral("--yes")))
                 operands.Refuse(QStringLiteral(
                     "params factory-reset replaces every parameter of the drive: add --yes to go ahead"));
             return [](CliRun& run) {
                 return Command(run, DriveRegister::FactoryReset, TextId::FactoryResetSucceeded,
                                TextId::FactoryResetFailed);
             };
         },
         {{QStringLiteral("--yes"), false}}});
    commands.push_back(
        {Words("backups"), QString(),
         QStringLiteral("the backups taken before each change, newest first (no --port needed)"),
         CommandNeeds::Nothing, [](Operands& operands) -> CommandAction {
             operands.AtMost(0);
             return [](CliRun&) { return ListBackupFiles(); };
         }});
    return commands;
}

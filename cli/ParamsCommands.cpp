/*
 * Runs the parameter page's workflows from the command line: reading into a file, downloading a
 * file, comparing with a file, storing, factory reset, and listing backups. Workflows pairs a
 * ParameterPage over the session with a CliMessages sink whose preset answer settles every
 * question. Run starts one workflow with a completion callback and spins a local event loop until
 * that callback fires. ExitCodeOf maps how it ended to the tool's exit codes. The backups command
 * reads only the local backup folder.
 */
#include "ParamsCommands.h"

#include "CADO.h"
#include "DriveSession.h"
#include "ParameterBackups.h"
#include "ParameterPage.h"
#include "ParameterValues.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {

const QStringList ParamsWord = {QStringLiteral("params")};

QStringList Words(const char* subcommand)
{
    return ParamsWord + QStringList{QLatin1String(subcommand)};
}

// What the tool does with the workflows' messages: a warning goes to standard error with its details
// (every row it names), anything else to standard output; a question is answered as the command's
// options say, without being printed.
class CliMessages final : public MessageSink
{
public:
    // The default answer is No, so every question is declined unless the command chose Yes.
    explicit CliMessages(MessageAnswer answer = MessageAnswer::No) : m_answer(answer) {}

    MessageAnswer Show(const Message& message) override
    {
        // Any message whose buttons are not just Ok counts as a question. It gets the preset
        // answer and is never printed.
        if (message.buttons != MessageButtons::Ok)
            return m_answer;
        const QString text =
            message.details.isEmpty() ? message.text : message.text + u'\n' + message.details;
        // Warnings and critical messages go to standard error, with Fail's exit code dropped;
        // other messages go to standard output.
        if (message.icon == MessageIcon::Warning || message.icon == MessageIcon::Critical)
            CliRun::Fail(ExitLinkFailure, text);
        else
            CliRun::Print(text);
        return MessageAnswer::Ok;
    }

private:
    MessageAnswer m_answer;
};

// The parameter workflows over the command's session, saying what they do as the tool does.
struct Workflows
{
    explicit Workflows(CliRun& run, MessageAnswer answer = MessageAnswer::No)
        : messages(answer), page(run.Session(), run.Database(), messages)
    {
        // The identified drive reaches this thread's view of the session through its event queue.
        QCoreApplication::sendPostedEvents(&run.Session(), QEvent::MetaCall);
        // Each backup the page saves is announced with its path on standard output.
        QObject::connect(&page, &ParameterPage::BackupSaved,
                         [](const QString& path) { CliRun::Print(QStringLiteral("Backup: %1").arg(path)); });
    }

    // Starts a workflow and runs the event loop until it has ended.
    WorkflowEnd Run(const std::function<void(ParameterPage&, WorkflowDone)>& start)
    {
        std::optional<WorkflowEnd> end;
        QEventLoop loop;
        // The callback may run before start returns. Then end is already set and exec is skipped,
        // because a quit issued before exec would not stop the later loop.
        start(page, [&](WorkflowEnd ended) {
            end = ended;
            loop.quit();
        });
        if (!end)
            loop.exec();
        return *end;
    }

    CliMessages messages;
    ParameterPage page;
};

int ExitCodeOf(WorkflowEnd end)
{
    // Declined and FileRefused map to 2, DatabaseFailed to 5. NotDone, Cancelled and any other end
    // fall through to 4.
    switch (end) {
    case WorkflowEnd::Done:
        return ExitSuccess;
    case WorkflowEnd::Declined:
    case WorkflowEnd::FileRefused:
        return ExitBadArguments;
    case WorkflowEnd::DatabaseFailed:
        return ExitDatabaseFailure;
    case WorkflowEnd::NotDone:
    case WorkflowEnd::Cancelled:
        break;
    }
    return ExitLinkFailure;
}

int Read(CliRun& run, const QString& out)
{
    Workflows workflows(run);
    // writing becomes true only when the page asks for the file name. The summary is printed only
    // when the save reached that step and the file was not refused.
    bool writing = false;
    const WorkflowEnd end = workflows.Run([&](ParameterPage& page, WorkflowDone done) {
        page.Save(
            [&] {
                writing = true;
                // The --out path is given as the chosen file, without asking.
                return out;
            },
            std::move(done));
    });
    if (writing && end != WorkflowEnd::FileRefused)
        CliRun::Print(QStringLiteral("%1 parameters of %2 read into %3")
                          .arg(workflows.page.Model().RowCount())
                          .arg(run.Drive()->context.driverTypeName, out));
    return ExitCodeOf(end);
}

int Download(CliRun& run, const QString& path, bool force)
{
    // --force answers Yes to the page's questions. Without it, a file of another drive type ends
    // the load as Declined.
    Workflows workflows(run, force ? MessageAnswer::Yes : MessageAnswer::No);
    const WorkflowEnd loaded =
        workflows.Run([&](ParameterPage& page, WorkflowDone done) { page.LoadFile(path, std::move(done)); });
    // A declined load gets its own message naming the drive, and exits with 2.
    if (loaded == WorkflowEnd::Declined)
        return CliRun::Fail(ExitBadArguments,
                            QStringLiteral("%1 was saved from another drive type than the drive's, %2 (code "
                                           "%3). Use --force to download it all the same")
                                .arg(path, run.Drive()->context.driverTypeName)
                                .arg(run.Drive()->context.driverCode));
    // The download starts only after the file loaded completely.
    if (loaded != WorkflowEnd::Done)
        return ExitCodeOf(loaded);
    const WorkflowEnd end =
        workflows.Run([](ParameterPage& page, WorkflowDone done) { page.Download(std::move(done)); });
    if (end == WorkflowEnd::Done)
        CliRun::Print(QStringLiteral("%1 rows written").arg(workflows.page.Model().RowCount()));
    return ExitCodeOf(end);
}

// The rows whose file value the drive does not hold, as the page shows them.
int Diff(CliRun& run, const QString& path)
{
    // Questions raised while opening the file are answered Yes, so the comparison goes ahead.
    Workflows workflows(run, MessageAnswer::Yes);
    const WorkflowEnd end =
        workflows.Run([&](ParameterPage& page, WorkflowDone done) { page.OpenFile(path, std::move(done)); });
    // NotDone still lists the differences found, but its exit code of 4 is returned after them.
    if (end != WorkflowEnd::Done && end != WorkflowEnd::NotDone)
        return ExitCodeOf(end);
    const ParameterModel& model = workflows.page.Model();
    int differences = 0;
    for (const ParameterListRow& row : model.Rows()) {
        // Only rows marked edited that also hold a word read from the drive count as differences.
        // The drive's word is formatted as the page shows values.
        if (row.state != RowState::Edited || !row.driveWord)
            continue;
        ++differences;
        CliRun::Print(
            QStringLiteral("%1 %2: file %3, drive %4")
                .arg(row.number, row.name, row.value,
                     FormatParamValue(ListedAddressOf(row.address), model.FlagOf(row), *row.driveWord)));
    }
    if (end != WorkflowEnd::Done)
        return ExitCodeOf(end);
    // Any difference gives exit code 1, so scripts can tell "differs" from "failed".
    if (differences > 0) {
        CliRun::Print(QStringLiteral("%1 of %2 rows differ").arg(differences).arg(model.RowCount()));
        return ExitDifferences;
    }
    CliRun::Print(QStringLiteral("The drive holds every value of %1").arg(path));
    return ExitSuccess;
}

int Store(CliRun& run)
{
    Workflows workflows(run);
    return ExitCodeOf(
        workflows.Run([](ParameterPage& page, WorkflowDone done) { page.Store(std::move(done)); }));
}

// The question was asked on the command line already (--yes).
int FactoryReset(CliRun& run)
{
    // The --yes flag is demanded before the port is opened, so the page's question is answered Yes
    // here.
    Workflows workflows(run, MessageAnswer::Yes);
    return ExitCodeOf(
        workflows.Run([](ParameterPage& page, WorkflowDone done) { page.FactoryReset(std::move(done)); }));
}

int ListBackupFiles()
{
    const QString folder = BackupFolder();
    const std::vector<BackupEntry> entries = ListBackups(folder);
    // With no backups, only this line is printed and the loop below prints nothing.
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
                            // A missing or empty --out is refused, and value_or gives the action
                            // an empty path in that case.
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
                            // FILE.vxr has no fallback, so an absent file name is an error.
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
             return [](CliRun& run) { return Store(run); };
         }});
    commands.push_back(
        {Words("factory-reset"),
         QStringLiteral("--yes"),
         QStringLiteral("backs up the drive's values, then restores its factory parameters"),
         CommandNeeds::Drive,
         [](Operands& operands) -> CommandAction {
             operands.AtMost(0);
             // Without --yes the command is refused before the port is opened.
             if (!operands.Flag(QStringLiteral("--yes")))
                 operands.Refuse(QStringLiteral(
                     "params factory-reset replaces every parameter of the drive: add --yes to go ahead"));
             return [](CliRun& run) { return FactoryReset(run); };
         },
         {{QStringLiteral("--yes"), false}}});
    commands.push_back(
        {Words("backups"), QString(),
         QStringLiteral("the backups taken before each change, newest first (no --port needed)"),
         CommandNeeds::Nothing, [](Operands& operands) -> CommandAction {
             operands.AtMost(0);
             // The action ignores the run, because the command needs neither a port nor the
             // database.
             return [](CliRun&) { return ListBackupFiles(); };
         }});
    return commands;
}

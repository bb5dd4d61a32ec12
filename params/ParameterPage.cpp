/*
 * Runs the parameter page's workflows over the ParameterModel list: reading, editing a row,
 * downloading, storing, factory reset, opening, restoring and saving files. Each workflow enters
 * through Begin or BeginWithDrive, which decline while a job runs, and should end by calling its
 * WorkflowDone with a WorkflowEnd. Drive work runs in one exclusive job submitted through RunJob,
 * whose finish handler clears busy and follows a pending drive change. Changes that alter the
 * drive go through RunGuarded, which has GuardChange back up the whole table before the change.
 * TableReady loads the table and its limits lazily and again after each identification.
 */
#include "ParameterPage.h"

#include "CADO.h"
#include "CLanguageManager.h"
#include "DriveRegisters.h"
#include "DriveSession.h"
#include "ParameterBackups.h"
#include "ParameterFile.h"
#include "ParameterValues.h"
#include "TransferReport.h"

namespace {

// The store's messages have this caption of their own.
const QString StoreCaption = QStringLiteral("Save");

// True only for the Cancelled link error; any other error counts as a failure to report.
bool Cancelled(const LinkStatus& status)
{
    return status.error == LinkError::Cancelled;
}

// A change to the drive behind its guard: the change's outcome when the guard let it happen.
template <typename Outcome> struct Guarded
{
    GuardOutcome guard;
    // Left default-constructed when the guard refused; RunGuarded hands it on only after
    // ReportGuard found the guard Ok.
    Outcome outcome;
};

// A workflow may run without a callback; an empty WorkflowDone is skipped.
void Finish(const WorkflowDone& done, WorkflowEnd end)
{
    if (done)
        done(end);
}

} // namespace

ParameterPage::ParameterPage(DriveSession& session, CADO& database, MessageSink& messages, QObject* parent)
    : QObject(parent), m_session(session), m_database(database), m_messages(messages),
      m_model(CatalogueFlagNames())
{
    // The class list, the traits and an unfiltered list are loaded before the page listens for
    // identifications.
    FillClassList();
    LookUpTraits();
    LoadList({});
    connect(&m_session, &DriveSession::ContextChanged, this, &ParameterPage::OnContextChanged);
}

ParameterPage::~ParameterPage()
{
    // The job was submitted with this page as its context, so it is cancelled before the page
    // goes.
    m_job.Cancel();
}

const DriveContext& ParameterPage::Drive() const
{
    return m_session.Context();
}

// A database that cannot say the drive type's traits leaves it without IO function registers: those
// rows are then edited as plain numbers, which loses nothing.
void ParameterPage::LookUpTraits()
{
    m_traits = LookUpDriveTraits(m_database, Drive().driverCode).traits;
}

bool ParameterPage::DriveConnected() const
{
    return Drive().IsConnected();
}

bool ParameterPage::HasUnsavedEdits() const
{
    // A save or a read clears typed, so this is true only while a typed value exists nowhere else.
    return std::ranges::any_of(m_model.Rows(), [](const ParameterListRow& row) { return row.typed; });
}

// Another identification: the values in the list are not known to be the new drive's. A running
// transfer is cancelled first, since its rows belong to the drive before.
void ParameterPage::OnContextChanged(const DriveContext&)
{
    // The flag stays set until FollowDrive runs: with a job running, RunJob's finish handler calls
    // FollowDrive once the cancelled job has ended.
    m_driveChangePending = true;
    if (m_busy)
        m_job.Cancel();
    else
        FollowDrive();
}

// A list of the table is loaded afresh from the drive type's table, without values; a file's rows and
// typed values stay, unread.
void ParameterPage::FollowDrive()
{
    m_driveChangePending = false;
    // The next TableReady reads the new drive type's table and limits.
    m_tableLoaded = false;
    m_singleReads.clear(); // no job runs: none reads it
    LookUpTraits();
    // A list from a file, or one with typed values, keeps its rows and only drops the drive words;
    // otherwise the list is reloaded with the same class filter from the new drive's table.
    if (m_listFromFile || HasUnsavedEdits())
        m_model.ForgetDrive();
    else
        LoadList(m_classFilter);
    emit DriveChanged();
}

void ParameterPage::Tell(const QString& text, const QString& caption, MessageIcon icon,
                         const QString& details)
{
    m_messages.Show(Message{text, caption, icon, MessageButtons::Ok, details});
}

bool ParameterPage::Ask(const QString& text, const QString& caption)
{
    return m_messages.Show(Message{text, caption, MessageIcon::Warning, MessageButtons::YesNo}) ==
           MessageAnswer::Yes;
}

bool ParameterPage::Begin(WorkflowDone& done)
{
    if (!m_busy) {
        // The status line is cleared only when a workflow really starts; a busy page ends it at
        // once as Declined.
        emit StatusChanged(QString());
        return true;
    }
    Finish(done, WorkflowEnd::Declined);
    return false;
}

bool ParameterPage::BeginWithDrive(WorkflowDone& done)
{
    if (!Begin(done))
        return false;
    if (DriveConnected())
        return true;
    // Said with an empty caption; the workflow then ends Declined.
    Tell(GetLangText(TextId::NoDriveConnected), QString());
    Finish(done, WorkflowEnd::Declined);
    return false;
}

// --- The list -----------------------------------------------------------------------------------

void ParameterPage::FillClassList()
{
    // The first entry stands for every class; LoadList treats a filter holding it as no filter.
    m_classes = {GetLangText(TextId::AllClassesEntry)};
    const QString table = DefaultParamTableName + GetTableSuffix();
    try {
        if (!LoadParameterClasses(m_database, table,
                                  [this](const QString& parameterClass) { m_classes << parameterClass; }))
            Tell(GetLangText(TextId::DbRecordsetNotOpen), GetLangText(TextId::DbRecordsetNotOpenCaption));
    } catch (const CDbError& error) {
        // The caption names the table that failed.
        Tell(CADO::FormatDbError(error), FormatLangText(TextId::DbTableErrorCaption, table));
    }
}

// Before a drive is identified the list comes from the generic table in the catalogue's language.
QString ParameterPage::TableName() const
{
    const QString& table = Drive().paramTableName;
    // Only the generic default name gets the catalogue language's suffix; a drive's own table name
    // is used as it stands.
    return table == DefaultParamTableName ? table + GetTableSuffix() : table;
}

// The drive type's whole table, without values: the ranges every value written must keep and the rows
// a backup reads. Read when first needed after each identification; a failure is said.
bool ParameterPage::TableReady(const QString& caption)
{
    if (m_tableLoaded)
        return true;
    // Cleared first, since LoadListRows appends. After a failure m_tableLoaded stays false and the
    // next call tries again.
    m_table.clear();
    try {
        if (LoadListRows(m_database, TableName(), std::nullopt, m_table)) {
            // The limits are rebuilt only on success; after a failure the earlier limits stay.
            m_limits = ParameterLimits(m_table, m_model.FlagNames());
            m_tableLoaded = true;
            return true;
        }
        Tell(FormatLangText(TextId::DbTableErrorCaption, TableName()) + u'\n' +
                 GetLangText(TextId::DbRecordsetNotOpen),
             caption);
    } catch (const CDbError& error) {
        Tell(CADO::FormatDbError(error), caption);
    }
    return false;
}

bool ParameterPage::LoadList(const QString& classFilter)
{
    // Matched by contains, so any filter text holding the all-classes entry counts as every class.
    const bool everyClass =
        classFilter.isEmpty() || classFilter.contains(GetLangText(TextId::AllClassesEntry));
    const std::optional<QString> parameterClass = everyClass ? std::nullopt : std::optional(classFilter);
    m_classFilter = classFilter;
    // A list loaded from the database is a table list again, so FollowDrive may reload it.
    m_listFromFile = false;
    // The list takes the rows in one step: those read before a database error stay.
    std::vector<ParameterListRow> rows;
    try {
        const bool opened = LoadListRows(m_database, TableName(), parameterClass, rows);
        // Replaced even when the recordset did not open, which leaves the list empty.
        m_model.Replace(std::move(rows));
        if (!opened)
            Tell(GetLangText(TextId::DbRecordsetNotOpen), GetLangText(TextId::DbRecordsetNotOpenCaption));
        return opened;
    } catch (const CDbError& error) {
        // Counted before the rows are moved into the model.
        const int loaded = int(rows.size());
        m_model.Replace(std::move(rows));
        Tell(CADO::FormatDbError(error) + FormatLangText(TextId::DbErrorRowCount, loaded),
             GetLangText(TextId::DbAccessFailed));
        return false;
    }
}

// --- Jobs -----------------------------------------------------------------------------------------

template <typename Result>
void ParameterPage::RunJob(std::function<Result(JobContext&)> work,
                           std::function<void(const std::optional<Result>&)> finished)
{
    // Written by the job before it ends; read here once its end has been posted.
    auto result = std::make_shared<std::optional<Result>>();
    // Busy is set before Submit, so any Begin during the job declines.
    SetBusy(true);
    emit ProgressChanged(0, 0);
    // The work and the finish handler share `result` through a shared_ptr, so it lives until the
    // later of them is done.
    m_job = m_session.Submit(
        JobKind::Exclusive, [result, work = std::move(work)](JobContext& job) { result->emplace(work(job)); },
        this,
        {.progress = [this](int done, int total) { emit ProgressChanged(done, total); },
         .finished =
             [this, result, finished = std::move(finished)](const LinkStatus&) {
                 // Busy is cleared before `finished`, so a workflow continuing from it (ReadPass's
                 // `then`, RestoreBackup's StartDownload) can start the next job. A pending drive
                 // change is then followed only if no new job took busy; otherwise that job's end
                 // follows it.
                 SetBusy(false);
                 // `*result` is empty when the work produced no result; every `finished` checks
                 // for that.
                 finished(*result);
                 if (m_driveChangePending && !m_busy)
                     FollowDrive();
             }});
}

void ParameterPage::SetBusy(bool busy)
{
    // BusyChanged is emitted only on a real change.
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit BusyChanged(busy);
}

void ParameterPage::Cancel()
{
    m_job.Cancel();
}

WorkflowEnd ParameterPage::ReportTransfer(const TransferOutcome& outcome,
                                          const std::vector<ParameterListRow>& rows, TextId rowsFailed,
                                          const QString& caption)
{
    // A cancel after every row was handled is reported as a normal outcome; only an incomplete one
    // ends Cancelled, with just a status line.
    if (Cancelled(outcome.stopped) && !outcome.Complete()) {
        emit StatusChanged(DescribeStop(outcome));
        return WorkflowEnd::Cancelled;
    }
    const TransferReport report = DescribeTransfer(outcome, rows, rowsFailed);
    // An empty text means there is nothing to tell; the end still follows report.failed.
    if (!report.text.isEmpty())
        Tell(report.text, caption, report.failed ? MessageIcon::Warning : MessageIcon::Information,
             report.details);
    return report.failed ? WorkflowEnd::NotDone : WorkflowEnd::Done;
}

void ParameterPage::ReadIntoList(
    ReadApply apply,
    std::function<void(const TransferOutcome&, const std::vector<ParameterListRow>&)> finished)
{
    // A copy of the rows at the start: the report names rows as they were when the read began.
    const std::vector<ParameterListRow> rows = m_model.Rows();
    const std::vector<TransferRow> transferRows = TransferRowsOf(rows, m_model.FlagNames(), m_limits);
    RunJob<TransferOutcome>(
        [this, apply, transferRows](JobContext& job) {
            const auto post = [this, apply, &job](const std::vector<int>& rows, const RegisterRead& read) {
                // Each register's outcome is posted back and applied through the member pointer
                // `apply` (ApplyRead or ApplyComparison), so the model changes in posted calls
                // rather than inside the job.
                job.Post([this, apply, rows, read] { (m_model.*apply)(rows, read); });
            };
            return ReadRows(job, transferRows, post, &m_singleReads);
        },
        [rows, finished = std::move(finished)](const std::optional<TransferOutcome>& outcome) {
            if (outcome)
                finished(*outcome, rows);
        });
}

// A read of every listed row into the list. Once every row has been handled, whatever the rows'
// outcomes, `then` gets the read's end and ends the workflow itself.
void ParameterPage::ReadPass(const QString& caption, WorkflowDone done, WorkflowDone then)
{
    ReadIntoList(&ParameterModel::ApplyRead,
                 [this, caption, done = std::move(done), then = std::move(then)](
                     const TransferOutcome& outcome, const std::vector<ParameterListRow>& rows) {
                     const WorkflowEnd end = ReportTransfer(outcome, rows, TextId::ReadRowsFailed, caption);
                     // `then` takes over only after a complete read; an incomplete one, such as
                     // one cancelled midway, ends the workflow through `done`.
                     if (outcome.Complete() && then)
                         then(end);
                     else
                         Finish(done, end);
                 });
}

void ParameterPage::Read(const QString& classFilter, WorkflowDone done)
{
    if (!BeginWithDrive(done))
        return;
    // The read starts from a fresh list of the chosen class, so file rows and typed values are
    // dropped; LoadList says any failure itself.
    if (!LoadList(classFilter))
        return Finish(done, WorkflowEnd::DatabaseFailed);
    ReadPass(GetLangText(TextId::ReadParametersButton), std::move(done), {});
}

void ParameterPage::EditRow(int row, const QString& text)
{
    const QString caption = GetLangText(TextId::ValueOutOfRangeCaption);
    // `none` is empty, so Finish skips it. The edit is dropped while busy, without a drive (after
    // BeginWithDrive's message), for a row out of range, or when the table cannot be read.
    if (WorkflowDone none;
        !BeginWithDrive(none) || row < 0 || row >= m_model.RowCount() || !TableReady(caption))
        return;
    // A value the row may not hold is refused before it reaches the list, and nothing is written.
    std::vector<ParameterListRow> rows = m_model.Rows();
    // The check runs on a copy holding the new text, so the model changes only once the value
    // passes.
    rows[size_t(row)].value = text;
    std::vector<TransferRow> transferRows = TransferRowsOf(rows, m_model.FlagNames(), m_limits);
    if (const std::optional<RowFailure> refusal = CheckRowToWrite(transferRows[size_t(row)])) {
        Tell(DescribeRowFailure(*refusal, rows[size_t(row)]), caption);
        return;
    }
    // The typed text shows at once; a successful read-back then replaces it with the drive's
    // value.
    m_model.SetValueText(row, text);
    RunJob<RowWriteOutcome>(
        [transferRows, row](JobContext& job) { return WriteRowAndReadBack(job, transferRows, size_t(row)); },
        [this, rows, row](const std::optional<RowWriteOutcome>& outcome) {
            if (!outcome)
                return;
            // Whatever was read back is applied even when the write failed, so the row shows what
            // the drive holds.
            if (outcome->readBack)
                m_model.ApplyRead({row}, *outcome->readBack);
            // A cancelled write is not reported.
            if (outcome->failure && !Cancelled(outcome->failure->status))
                Tell(FormatLangText(TextId::RowWriteFailed,
                                    DescribeRowFailure(*outcome->failure, rows[size_t(row)])),
                     GetLangText(TextId::WriteButton));
        });
}

// --- Changes behind the guard --------------------------------------------------------------------

std::optional<BackupRequest> ParameterPage::PrepareBackup(const QString& caption)
{
    if (!TableReady(caption))
        return std::nullopt;
    // The backup covers the drive type's whole table rather than the listed rows, and shares the
    // page's m_singleReads.
    return BackupRequest{.rows = m_table,
                         .flagNames = m_model.FlagNames(),
                         .folder = BackupFolder(),
                         .time = QDateTime::currentDateTime(),
                         .singleReads = &m_singleReads};
}

bool ParameterPage::ReportGuard(const GuardOutcome& guard, const BackupRequest& backup,
                                const QString& caption)
{
    if (guard.Ok()) {
        if (!guard.backup.path.isEmpty())
            emit BackupSaved(guard.backup.path);
        return true;
    }
    // A backup read cancelled by the user ends with a status line rather than a message box.
    if (guard.result == GuardOutcome::BackupIncomplete && Cancelled(guard.backupRead.stopped)) {
        emit StatusChanged(DescribeStop(guard.backupRead));
        return false;
    }
    const TransferReport report = DescribeGuardFailure(guard, Drive().driverCode, backup.rows);
    Tell(report.text, caption, MessageIcon::Warning, report.details);
    return false;
}

template <typename Outcome>
void ParameterPage::RunGuarded(const QString& caption, std::function<Outcome(JobContext&)> change,
                               std::function<void(const Outcome&)> finished, WorkflowDone done)
{
    const std::optional<BackupRequest> backup = PrepareBackup(caption);
    if (!backup)
        return Finish(done, WorkflowEnd::DatabaseFailed);
    RunJob<Guarded<Outcome>>(
        [backup = *backup, change = std::move(change)](JobContext& job) {
            // The change runs only when the guard succeeded, in the same job as the backup.
            Guarded<Outcome> result{.guard = GuardChange(job, backup), .outcome = {}};
            if (result.guard.Ok())
                result.outcome = change(job);
            return result;
        },
        [this, backup = *backup, caption, finished = std::move(finished),
         done = std::move(done)](const std::optional<Guarded<Outcome>>& result) {
            if (!result)
                return Finish(done, WorkflowEnd::Cancelled);
            if (!ReportGuard(result->guard, backup, caption))
                return Finish(done, Cancelled(result->guard.backupRead.stopped) ? WorkflowEnd::Cancelled
                                                                                : WorkflowEnd::NotDone);
            finished(result->outcome);
        });
}

void ParameterPage::Download(WorkflowDone done)
{
    if (BeginWithDrive(done))
        StartDownload(std::move(done));
}

void ParameterPage::StartDownload(WorkflowDone done)
{
    const QString caption = GetLangText(TextId::DownloadParametersButton);
    // Loaded before the rows are converted, so the transfer rows use the current drive type's
    // limits.
    if (!TableReady(caption))
        return Finish(done, WorkflowEnd::DatabaseFailed);
    const std::vector<ParameterListRow> rows = m_model.Rows();
    const std::vector<TransferRow> transferRows = TransferRowsOf(rows, m_model.FlagNames(), m_limits);
    RunGuarded<TransferOutcome>(
        caption, [transferRows](JobContext& job) { return DownloadRows(job, transferRows); },
        [this, rows, caption, done](const TransferOutcome& outcome) {
            Finish(done, ReportTransfer(outcome, rows, TextId::DownloadRowsFailed, caption));
        },
        done);
}

void ParameterPage::RunCommand(uint16_t commandRegister, const QString& caption, TextId succeeded,
                               TextId failed, WorkflowDone done)
{
    RunGuarded<CommandOutcome>(
        caption, [commandRegister](JobContext& job) { return RunDriveCommand(job, commandRegister); },
        [this, commandRegister, caption, succeeded, failed, done](const CommandOutcome& command) {
            // The list keeps its rows; once the drive was asked to reset, their values are no longer
            // the drive's.
            if (commandRegister == DriveRegister::FactoryReset && command.result != CommandOutcome::NotSent)
                m_model.MarkAllStale();
            // A command cancelled while it waits for the drive is not confirmed either.
            if (command.result == CommandOutcome::Done) {
                // A confirmed command is told without an icon; every other result goes through
                // DescribeCommandFailure.
                Tell(GetLangText(succeeded), caption, MessageIcon::None);
                return Finish(done, WorkflowEnd::Done);
            }
            Tell(DescribeCommandFailure(failed, command), caption);
            Finish(done, WorkflowEnd::NotDone);
        },
        done);
}

void ParameterPage::Store(WorkflowDone done)
{
    if (BeginWithDrive(done))
        RunCommand(DriveRegister::Store, StoreCaption, TextId::StoreSucceeded, TextId::StoreFailed,
                   std::move(done));
}

void ParameterPage::FactoryReset(WorkflowDone done)
{
    if (!BeginWithDrive(done))
        return;
    const QString caption = GetLangText(TextId::FactoryResetCaption);
    // The question comes before the table is loaded or any job starts; a No ends the workflow
    // Declined.
    if (!Ask(GetLangText(TextId::FactoryResetQuestion), caption))
        return Finish(done, WorkflowEnd::Declined);
    RunCommand(DriveRegister::FactoryReset, caption, TextId::FactoryResetSucceeded,
               TextId::FactoryResetFailed, std::move(done));
}

// --- Files ----------------------------------------------------------------------------------------

void ParameterPage::LoadFile(const QString& path, WorkflowDone done)
{
    if (!Begin(done))
        return;
    const QString caption = GetLangText(TextId::OpenFileButton);
    const ParameterFileLoad load = LoadParameterFile(path, GetLangText(TextId::UnknownDriveType));
    if (!load.Opened()) {
        Tell(FormatLangText(TextId::FileOpenFailed, path, load.openFailure), caption);
        return Finish(done, WorkflowEnd::FileRefused);
    }
    if (load.read.problem != FileProblem::None) {
        Tell(FormatLangText(TextId::FileInvalid, path, DescribeFileProblem(load.read)), caption);
        return Finish(done, WorkflowEnd::FileRefused);
    }
    const ParameterFileContent& content = *load.read.content;
    const DriveContext& drive = m_session.Context();
    // Asked only when the session holds a nonzero drive code that differs from the file's. A file
    // whose header gave code 0 therefore differs from any identified drive.
    if (drive.driverCode != 0 && drive.driverCode != content.driverCode &&
        !Ask(FormatLangText(TextId::DriveTypeMismatchText, drive.driverTypeName, content.driverType),
             GetLangText(TextId::DriveTypeMismatchCaption)))
        return Finish(done, WorkflowEnd::Declined);
    // Rows left out still leave the kept rows in the list; the workflow then ends NotDone.
    const bool rowsLeftOut = TakeFileRows(content.rows, caption);
    // Set even when rows were left out, so a later drive change keeps these rows instead of
    // reloading the table.
    m_listFromFile = true;
    Finish(done, rowsLeftOut ? WorkflowEnd::NotDone : WorkflowEnd::Done);
}

// With a drive connected, the rows of registers its table does not hold are left out and named: they
// could never be written, and a long file of them would only be read for nothing. True when any was.
bool ParameterPage::TakeFileRows(const std::vector<ParameterListRow>& fileRows, const QString& caption)
{
    // Without a drive, or when the table cannot be read (TableReady says why), the file's rows are
    // taken whole.
    if (!DriveConnected() || !TableReady(caption)) {
        m_model.Replace(fileRows);
        return false;
    }
    std::vector<ParameterListRow> kept;
    std::vector<RowFailure> leftOut;
    for (size_t i = 0; i < fileRows.size(); ++i) {
        const std::optional<uint16_t> address = RegisterAddressOf(fileRows[i].address);
        if (!address)
            leftOut.push_back({int(i), RowProblem::NoAddress, {}});
        else if (!m_limits.Holds(*address))
            leftOut.push_back({int(i), RowProblem::NotInTable, {}});
        else
            kept.push_back(fileRows[i]);
    }
    m_model.Replace(std::move(kept));
    if (leftOut.empty())
        return false;
    const RowList list = DescribeRowList(leftOut, fileRows);
    Tell(FormatLangText(TextId::FileRowsLeftOut, int(leftOut.size()), int(fileRows.size()), list.text),
         caption, MessageIcon::Warning, list.details);
    return true;
}

void ParameterPage::OpenFile(const QString& path, WorkflowDone done)
{
    // A comparison follows only for a file whose rows were taken, and only with a drive connected.
    LoadFile(path, [this, done = std::move(done)](WorkflowEnd end) {
        const bool taken = end == WorkflowEnd::Done || end == WorkflowEnd::NotDone;
        if (!taken || !DriveConnected())
            return Finish(done, end);
        CompareWithDrive([done, end](WorkflowEnd compared) {
            // The load's end stands unless the comparison ended otherwise. For example, a load
            // that ended NotDone because rows were left out, followed by a comparison that ended
            // Done, ends NotDone.
            Finish(done, compared == WorkflowEnd::Done ? end : compared);
        });
    });
}

// The drive's values beside the file's: the rows that differ are marked.
void ParameterPage::CompareWithDrive(WorkflowDone done)
{
    const QString caption = GetLangText(TextId::OpenFileButton);
    // ApplyComparison keeps the file's values and only marks the rows that differ from the drive.
    ReadIntoList(&ParameterModel::ApplyComparison,
                 [this, caption, done = std::move(done)](const TransferOutcome& outcome,
                                                         const std::vector<ParameterListRow>& rows) {
                     Finish(done, ReportTransfer(outcome, rows, TextId::ReadRowsFailed, caption));
                 });
}

void ParameterPage::Save(SavePathChooser choosePath, WorkflowDone done)
{
    if (!Begin(done))
        return;
    // A file written after a read with failed rows holds those rows without a value: the workflow ends
    // as the read did.
    const auto chooseAndWrite = [this, choosePath = std::move(choosePath), done](WorkflowEnd readEnd) {
        const QString path = choosePath();
        if (path.isEmpty())
            return Finish(done, WorkflowEnd::Declined);
        WriteFile(path, [done, readEnd](WorkflowEnd written) {
            Finish(done, written == WorkflowEnd::Done ? readEnd : written);
        });
    };
    // Without a drive the list is written as it stands, typed values and file rows included.
    if (!DriveConnected())
        return chooseAndWrite(WorkflowEnd::Done);
    // With a drive, the list is reloaded with every class and then read, so the file holds the
    // drive's values rather than earlier typed ones.
    if (!LoadList(GetLangText(TextId::AllClassesEntry)))
        return Finish(done, WorkflowEnd::DatabaseFailed);
    // The file holds the values read from the drive: it is written once the read has handled every row.
    ReadPass(GetLangText(TextId::SaveFileButton), done, chooseAndWrite);
}

void ParameterPage::WriteFile(const QString& path, WorkflowDone done)
{
    const DriveContext& drive = m_session.Context();
    // The header takes the session's drive code and type name; the rows are copied as the list
    // holds them.
    const ParameterFileContent content{
        .driverCode = drive.driverCode, .driverType = drive.driverTypeName, .rows = m_model.Rows()};
    if (QString reason; !SaveParameterFile(path, content, reason)) {
        Tell(FormatLangText(TextId::FileCreateFailed, path, reason), GetLangText(TextId::SaveFileButton));
        return Finish(done, WorkflowEnd::FileRefused);
    }
    // Only a file written whole clears typed; after a failure the typed values still count as
    // unsaved.
    m_model.MarkSaved();
    Finish(done, WorkflowEnd::Done);
}

void ParameterPage::RestoreBackup(const QString& path, WorkflowDone done)
{
    OpenFile(path, [this, done = std::move(done)](WorkflowEnd end) {
        // A NotDone end, such as rows left out or a comparison with failed rows, still leads to a
        // download of the rows the list holds.
        if (end == WorkflowEnd::Done || end == WorkflowEnd::NotDone)
            StartDownload(done);
        else
            Finish(done, end);
    });
}

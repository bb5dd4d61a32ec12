// The parameter page's workflows without a widget: the list of the drive type's parameters, reading
// them, downloading them behind the guard (the drive confirmed, its values backed up), writing an
// edited value and reading it back, storing, factory reset, opening and comparing a file, saving one.
// It owns the list's rows and decides what is said, over the drive session, the database it is given
// and a message sink: the page binds its controls to it, the command-line tool runs the same workflows
// and waits for their end, and the tests drive it without widgets.
//
// Every transfer is an exclusive job of the session. One workflow runs at a time: while one runs the
// controller is busy, and a second is refused (it ends at once as Declined). The workflows that reach
// the drive are refused, and say so, while no drive is connected.
//
// No value reaches the drive unless it was read from the drive, taken from a file or typed: the list
// starts without values, a row whose read failed or never ran holds none, and a download skips such
// rows and names them.
#pragma once

#include "DriveJob.h"
#include "DriveTraits.h"
#include "Message.h"
#include "ParameterModel.h"
#include "ParameterTransfers.h"
#include "TextIds.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

class CADO;
class DriveSession;

// How a workflow ended, for callers that act on it (the command-line tool's exit status).
enum class WorkflowEnd
{
    Done,        // everything asked was done
    NotDone,     // the drive did not do all of it: rows failed, a command unconfirmed, the guard stopped it
    Declined,    // a question was answered No, no file was chosen, or another workflow was running
    Cancelled,   // Cancel ended it
    FileRefused, // the file could not be opened, taken or written
    DatabaseFailed, // the parameter table could not be read
};
using WorkflowDone = std::function<void(WorkflowEnd)>;

// The path to save to, asked once the values to save have been read; empty when the user declines.
using SavePathChooser = std::function<QString()>;

class ParameterPage : public QObject
{
    Q_OBJECT

public:
    ParameterPage(DriveSession& session, CADO& database, MessageSink& messages, QObject* parent = nullptr);
    ~ParameterPage() override; // cancels a running transfer

    ParameterModel& Model() { return m_model; }
    const ParameterModel& Model() const { return m_model; }
    // The class filter's entries: text 40520 (every class) first, then the classes of the language's
    // base table.
    const QStringList& Classes() const { return m_classes; }
    bool IsBusy() const { return m_busy; }
    // The drive as the session identified it.
    const DriveContext& Drive() const;
    // What sets the identified drive type apart (its IO function registers), from DriverTable.
    const DriveTraits& Traits() const { return m_traits; }
    // A drive is connected: the workflows that reach the drive may run.
    bool DriveConnected() const;
    // Values typed into the list that are neither in the drive nor saved in a file.
    bool HasUnsavedEdits() const;

    // Reloads the list from the drive type's table, without values: every row when the filter is empty
    // or holds text 40520, else the rows of that class. Before a drive is identified the table is the
    // generic one in the catalogue's language. False when the table could not be read (said).
    bool LoadList(const QString& classFilter);

    void Read(const QString& classFilter, WorkflowDone done = {});
    void Download(WorkflowDone done = {});
    // A value typed for a row: refused, and said, when the drive type's table does not allow it (out of
    // the register's range, beyond 16 bits, no number); otherwise written to the drive and read back, so
    // that the row shows what the drive holds afterwards.
    void EditRow(int row, const QString& text);
    void Store(WorkflowDone done = {});
    // Asks first; the list keeps its rows, marked stale.
    void FactoryReset(WorkflowDone done = {});
    // Takes the file's rows into the list (asking first when it comes from another drive type). With a
    // drive connected, rows of registers its table does not hold are left out and named (NotDone).
    void LoadFile(const QString& path, WorkflowDone done = {});
    // LoadFile, then with a drive connected the drive's values read beside the file's: the rows that
    // differ are marked.
    void OpenFile(const QString& path, WorkflowDone done = {});
    // With a drive connected: every class reloaded and read, then the file written once every row has
    // been handled. Without one, the list as it stands.
    void Save(SavePathChooser choosePath, WorkflowDone done = {});
    // Opens the backup and downloads it.
    void RestoreBackup(const QString& path, WorkflowDone done = {});
    // Ends the running transfer within one exchange.
    void Cancel();

signals:
    void BusyChanged(bool busy);
    // A transfer's progress: `done` of `total` rows; a total of 0 is work without a count.
    void ProgressChanged(int done, int total);
    // A word on the transfer that ended without a message (a cancel); empty when a new one starts.
    void StatusChanged(const QString& status);
    // The drive changed: connected or not, another drive type.
    void DriveChanged();
    // A backup of the drive's values was written before a change.
    void BackupSaved(const QString& path);

private:
    void OnContextChanged(const DriveContext& context);
    void FollowDrive();
    void LookUpTraits();
    void FillClassList();
    QString TableName() const;
    bool TableReady(const QString& caption);
    void Tell(const QString& text, const QString& caption, MessageIcon icon = MessageIcon::Warning,
              const QString& details = {});
    bool Ask(const QString& text, const QString& caption);
    // Starts a workflow: false (and `done` told Declined) while another runs.
    bool Begin(WorkflowDone& done);
    // Starts a workflow that reaches the drive: also refused, and said, without a connected drive.
    bool BeginWithDrive(WorkflowDone& done);

    // Submits the work as an exclusive job: busy until it ends, its progress reported, then `finished`
    // with the work's result (none when the job was cancelled before it began).
    template <typename Result>
    void RunJob(std::function<Result(JobContext&)> work,
                std::function<void(const std::optional<Result>&)> finished);
    void SetBusy(bool busy);

    using ReadApply = void (ParameterModel::*)(const std::vector<int>&, const RegisterRead&);
    // Reads every listed row into the list through `apply`; `finished` gets the outcome with the rows
    // as they were at the start.
    void
    ReadIntoList(ReadApply apply,
                 std::function<void(const TransferOutcome&, const std::vector<ParameterListRow>&)> finished);
    void ReadPass(const QString& caption, WorkflowDone done, WorkflowDone then);
    WorkflowEnd ReportTransfer(const TransferOutcome& outcome, const std::vector<ParameterListRow>& rows,
                               TextId rowsFailed, const QString& caption);

    // A change to the drive behind the guard; `finished` gets the change's outcome only when the guard
    // let it happen, else the guard's failure is told and the workflow ends.
    template <typename Outcome>
    void RunGuarded(const QString& caption, std::function<Outcome(JobContext&)> change,
                    std::function<void(const Outcome&)> finished, WorkflowDone done);
    std::optional<BackupRequest> PrepareBackup(const QString& caption);
    bool ReportGuard(const GuardOutcome& guard, const BackupRequest& backup, const QString& caption);
    void StartDownload(WorkflowDone done);
    void RunCommand(uint16_t commandRegister, const QString& caption, TextId succeeded, TextId failed,
                    WorkflowDone done);

    bool TakeFileRows(const std::vector<ParameterListRow>& fileRows, const QString& caption);
    void CompareWithDrive(WorkflowDone done);
    void WriteFile(const QString& path, WorkflowDone done);

    DriveSession& m_session;
    CADO& m_database;
    DriveTraits m_traits;
    // The connected drive's registers that blocks cannot hold; only the running job touches it.
    SingleReadRegisters m_singleReads;
    MessageSink& m_messages;
    ParameterModel m_model;
    QStringList m_classes;
    DriveJob m_job;
    bool m_busy = false;
    std::vector<ParameterListRow> m_table; // the drive type's whole table, without values
    ParameterLimits m_limits;              // the ranges m_table gives the registers
    bool m_tableLoaded = false;
    QString m_classFilter;       // of the list loaded last from the table
    bool m_listFromFile = false; // the list holds a file's rows
    bool m_driveChangePending = false;
};

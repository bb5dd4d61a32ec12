// The parameter page: the drive type's parameters in a list, narrowed to one class on request; read
// from the drive, downloaded to it, written row by row as they are edited, stored in its memory, reset
// to factory values, saved to and opened from parameter files. Every transfer is a job of the drive
// session: the page is busy meanwhile (no button, class box or edit takes effect, the main window stays
// on the page), shows the progress, offers Cancel and tells the outcome once. Before every change to
// the drive the drive's current values are saved as a backup, which the page can restore.
#pragma once

#include "CListCtrlExt.h"
#include "CPage.h"
#include "DriveJob.h"
#include "ParameterFileDialog.h"
#include "ParameterModel.h"
#include "ParameterTransfers.h"
#include "TextIds.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <optional>

class DriveSession;
struct AppSettings;
struct DriveContext;

class CParameterManage : public CPage
{
    Q_OBJECT

public:
    CParameterManage(DriveSession& session, const AppSettings& settings, QWidget* parent = nullptr);
    ~CParameterManage() override;

    // The class box: text 40520 (every class) first, then the classes of the language's base table.
    void FillClassList();
    // Reloads the list from the identified drive type's table: every row when the filter is empty or
    // holds text 40520, else the rows of that class.
    void LoadParameterList(const QString& classFilter);

    ParameterModel& Model() { return m_model; }
    // Whether rows hold values that are neither downloaded to the drive nor saved to a file.
    bool HasUnsavedEdits() const;
    CListCtrlExt& List() { return m_list; }
    // Tests choose files without dialogs.
    void SetFileChooser(ParameterFileChooser chooser) { m_chooseFile = std::move(chooser); }

public slots:
    // Writes the row's value and shows the value read back.
    void OnParamWriteRow(int row, uint16_t address, const QString& value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetUpControls();
    void LayOut();
    void OnContextChanged(const DriveContext& context);

    void OnReadClicked();
    void OnClassActivated();
    void OnOpenClicked();
    void OnSaveClicked();
    void OnDownloadClicked();
    void OnStoreClicked();
    void OnFactoryResetClicked();
    void OnRestoreBackup();

    // Reads every row's register and hands each result to the list through `apply`; `done` gets the
    // outcome with the rows as they were at the start.
    void ReadIntoList(void (ParameterModel::*apply)(int, const RegisterRead&),
                      std::function<void(const TransferOutcome&, const std::vector<ParameterListRow>&)> done);
    // A read of every row into the list; `then` runs once every row has been handled.
    void StartReadPass(const QString& caption, std::function<void()> then);
    // Opens a file into the list; with a drive connected, marks the rows that differ from the drive's
    // values, then runs `then`. Nothing changes unless the file was read and accepted.
    void OpenFile(const QString& path, std::function<void()> then);
    void SaveFile(const QString& path);
    void StartDownload();
    // Store or factory reset behind the guard.
    void StartCommand(uint16_t commandRegister, const QString& caption,
                      std::function<void(const CommandOutcome&)> done);
    // A change to the drive as a transfer behind the guard (the drive code confirmed, the drive's values
    // backed up); `done` gets the change's outcome only when the guard let it happen, else the guard's
    // failure is told.
    template <typename Outcome>
    void RunGuarded(const QString& caption, std::function<Outcome(JobContext&)> change,
                    std::function<void(const Outcome&)> done);
    // The backup of a change: the drive type's whole table; nothing when it cannot be loaded (said).
    std::optional<BackupRequest> PrepareBackup(const QString& caption);
    bool ReportGuard(const GuardOutcome& guard, const BackupRequest& backup, const QString& caption);
    void ReportTransfer(const TransferOutcome& outcome, const std::vector<ParameterListRow>& rows,
                        TextId rowsFailed, const QString& caption);

    // Submits the work as an exclusive job: busy until it ends, progress in the bar, then `done` with the
    // work's result (none when the job was cancelled before it began).
    template <typename Result>
    void RunTransfer(std::function<Result(JobContext&)> work,
                     std::function<void(const std::optional<Result>&)> done);
    void SetTransferRunning(bool running);
    void ShowProgress(int done, int total);
    QString ChooseFile(FileDialogKind kind);

    DriveSession& m_session;
    ParameterModel m_model;
    QPushButton m_openButton;
    QPushButton m_saveButton;
    QPushButton m_readButton;
    QPushButton m_downloadButton;
    QPushButton m_storeButton;
    QPushButton m_resetButton;
    QComboBox m_classBox;
    QToolButton m_backupsButton;
    QPushButton m_cancelButton;
    CListCtrlExt m_list;
    QProgressBar m_progress;
    DriveJob m_transfer;
    ParameterFileChooser m_chooseFile;
    bool m_initialised = false;
};

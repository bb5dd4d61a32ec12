#include "CParameterManage.h"

#include "CADO.h"
#include "CBackupList.h"
#include "CLanguageManager.h"
#include "DialogUnits.h"
#include "DriveRegisters.h"
#include "DriveSession.h"
#include "Message.h"
#include "ParameterBackups.h"
#include "ParameterFile.h"
#include "ParameterValues.h"
#include "TransferReport.h"

#include <QMenu>
#include <algorithm>
#include <array>

namespace {

// The page template, in dialog units: six buttons in a row at the top, the class box beside them, the
// list below; the backup menu and Cancel stand right of the class box.
constexpr int ButtonLeft = 3;
constexpr int ButtonWidth = 44;
constexpr int ButtonHeight = 17;
constexpr QPoint kClassBox(276, 3);
constexpr int ClassBoxWidth = 73;
constexpr int BackupsLeft = 353;
constexpr int CancelLeft = 399;
constexpr QPoint kListTopLeft(3, 19);
// Pixels: the list ends this far from the right and bottom edges; the progress bar lies below it.
constexpr int ListRightMargin = 5;
constexpr int ListBottomMargin = 20;
constexpr int ProgressGap = 3;
constexpr int ProgressHeight = 15;
// Column widths in pixels; the Address column is hidden.
constexpr std::array<int, ParameterModel::ColumnCount> kColumnWidths = {0, 80, 200, 100, 150, 100, 360};

// The store's message boxes have this caption of their own.
const QString StoreCaption = QStringLiteral("Save");

bool Cancelled(const LinkStatus& status)
{
    return status.error == LinkError::Cancelled;
}

// A change to the drive behind its guard: the change's outcome when the guard let it happen.
template <typename Outcome> struct Guarded
{
    GuardOutcome guard;
    Outcome outcome;
};

} // namespace

CParameterManage::CParameterManage(DriveSession& session, const AppSettings&, QWidget* parent)
    : CPage(parent), m_session(session), m_model(CatalogueFlagNames()), m_openButton(this),
      m_saveButton(this), m_readButton(this), m_downloadButton(this), m_storeButton(this),
      m_resetButton(this), m_classBox(this), m_backupsButton(this), m_cancelButton(this), m_list(this),
      m_progress(this), m_chooseFile([this](FileDialogKind kind) { return ChooseParameterFile(this, kind); })
{
    setFont(DialogFont());
    SetUpControls();
    FillClassList();
    m_list.SetParameterModel(&m_model);
    for (int column = 0; column < ParameterModel::ColumnCount; ++column)
        m_list.setColumnWidth(column, kColumnWidths[size_t(column)]);

    connect(&m_openButton, &QPushButton::clicked, this, &CParameterManage::OnOpenClicked);
    connect(&m_saveButton, &QPushButton::clicked, this, &CParameterManage::OnSaveClicked);
    connect(&m_readButton, &QPushButton::clicked, this, &CParameterManage::OnReadClicked);
    connect(&m_downloadButton, &QPushButton::clicked, this, &CParameterManage::OnDownloadClicked);
    connect(&m_storeButton, &QPushButton::clicked, this, &CParameterManage::OnStoreClicked);
    connect(&m_resetButton, &QPushButton::clicked, this, &CParameterManage::OnFactoryResetClicked);
    connect(&m_classBox, &QComboBox::activated, this, &CParameterManage::OnClassActivated);
    connect(&m_cancelButton, &QPushButton::clicked, this, [this] { m_transfer.Cancel(); });
    connect(&m_list, &CListCtrlExt::WM_PARAM_WRITE_ROW, this, &CParameterManage::OnParamWriteRow);
    connect(&m_session, &DriveSession::ContextChanged, this, &CParameterManage::OnContextChanged);
    OnContextChanged(m_session.Context());

    m_initialised = true;
    LayOut();
}

CParameterManage::~CParameterManage()
{
    m_transfer.Cancel();
}

bool CParameterManage::HasUnsavedEdits() const
{
    const std::vector<ParameterListRow>& rows = m_model.Rows();
    return std::any_of(rows.begin(), rows.end(),
                       [](const ParameterListRow& row) { return row.state == RowState::Edited; });
}

void CParameterManage::SetUpControls()
{
    const std::array<std::pair<QPushButton*, TextId>, 6> buttons = {{
        {&m_openButton, TextId::OpenFileButton},
        {&m_saveButton, TextId::SaveFileButton},
        {&m_readButton, TextId::ReadParametersButton},
        {&m_downloadButton, TextId::DownloadParametersButton},
        {&m_storeButton, TextId::StoreParametersButton},
        {&m_resetButton, TextId::FactoryResetButton},
    }};
    const std::array<const char*, 6> names = {"openButton",     "saveButton",  "readButton",
                                              "downloadButton", "storeButton", "resetButton"};
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i].first->setText(GetLangText(buttons[i].second));
        buttons[i].first->setObjectName(QLatin1String(names[i]));
    }
    m_openButton.setDefault(true);
    m_classBox.setObjectName(QStringLiteral("classBox"));
    m_classBox.setEditable(true);
    m_classBox.setInsertPolicy(QComboBox::NoInsert);
    m_cancelButton.setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton.setText(GetLangText(TextId::CancelButton));
    m_cancelButton.hide();
    m_progress.setObjectName(QStringLiteral("progress"));
    m_progress.setRange(0, 1);
    m_progress.setValue(0);
    m_progress.setFormat(QString()); // nothing to count before the first transfer
    m_backupsButton.setObjectName(QStringLiteral("backupsButton"));
    m_backupsButton.setText(GetLangText(TextId::BackupsButton));
    m_backupsButton.setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(&m_backupsButton);
    QAction* restore = menu->addAction(GetLangText(TextId::RestoreBackupEntry));
    restore->setObjectName(QStringLiteral("restoreBackupAction"));
    connect(restore, &QAction::triggered, this, &CParameterManage::OnRestoreBackup);
    m_backupsButton.setMenu(menu);
}

void CParameterManage::FillClassList()
{
    m_classBox.clear();
    m_classBox.addItem(GetLangText(TextId::AllClassesEntry));
    const QString table = DefaultParamTableName + GetTableSuffix();
    try {
        if (!LoadParameterClasses(
                g_Ado, table, [this](const QString& parameterClass) { m_classBox.addItem(parameterClass); }))
            ShowMessage(GetLangText(TextId::DbRecordsetNotOpen),
                        GetLangText(TextId::DbRecordsetNotOpenCaption));
    } catch (const CDbError& error) {
        ShowMessage(CADO::FormatDbError(error), FormatLangText(TextId::DbTableErrorCaption, table));
    }
    m_classBox.setCurrentIndex(0);
}

void CParameterManage::LoadParameterList(const QString& classFilter)
{
    const bool everyClass =
        classFilter.isEmpty() || classFilter.contains(GetLangText(TextId::AllClassesEntry));
    const std::optional<QString> parameterClass = everyClass ? std::nullopt : std::optional(classFilter);
    // The list takes the rows in one step: those read before a database error stay.
    std::vector<ParameterListRow> rows;
    try {
        const bool opened = LoadListRows(g_Ado, m_session.Context().paramTableName, parameterClass, rows);
        m_model.Replace(std::move(rows));
        if (!opened)
            ShowMessage(GetLangText(TextId::DbRecordsetNotOpen),
                        GetLangText(TextId::DbRecordsetNotOpenCaption));
    } catch (const CDbError& error) {
        const int loaded = int(rows.size());
        m_model.Replace(std::move(rows));
        ShowMessage(CADO::FormatDbError(error) + FormatLangText(TextId::DbErrorRowCount, loaded),
                    GetLangText(TextId::DbAccessFailed));
    }
}

void CParameterManage::OnContextChanged(const DriveContext& context)
{
    m_list.SetDriverCode(context.driverCode);
}

// --- Transfers ------------------------------------------------------------------------------------

template <typename Result>
void CParameterManage::RunTransfer(std::function<Result(JobContext&)> work,
                                   std::function<void(const std::optional<Result>&)> done)
{
    // Written by the job before it ends; read here once its end has been posted.
    auto result = std::make_shared<std::optional<Result>>();
    SetTransferRunning(true);
    m_transfer = m_session.Submit(
        JobKind::Exclusive, [result, work = std::move(work)](JobContext& job) { result->emplace(work(job)); },
        this,
        {.progress = [this](int done, int total) { ShowProgress(done, total); },
         .finished =
             [this, result, done = std::move(done)](const LinkStatus&) {
                 SetTransferRunning(false);
                 done(*result);
             }});
}

void CParameterManage::SetTransferRunning(bool running)
{
    SetBusy(running);
    for (QWidget* control :
         std::initializer_list<QWidget*>{&m_openButton, &m_saveButton, &m_readButton, &m_downloadButton,
                                         &m_storeButton, &m_resetButton, &m_classBox, &m_backupsButton})
        control->setEnabled(!running);
    m_list.SetEditingEnabled(!running);
    m_cancelButton.setVisible(running);
    if (running) {
        m_progress.setFormat(QStringLiteral("%v / %m"));
        m_progress.setValue(0);
    } else if (m_progress.maximum() == 0) {
        // Work without a count (a command, an empty list) shows as done once it ends.
        m_progress.setRange(0, 1);
        m_progress.setValue(1);
    }
}

// A total of 0 is work without a count: the bar shows that something is under way.
void CParameterManage::ShowProgress(int done, int total)
{
    m_progress.setRange(0, total);
    m_progress.setValue(done);
}

void CParameterManage::ReportTransfer(const TransferOutcome& outcome,
                                      const std::vector<ParameterListRow>& rows, TextId rowsFailed,
                                      const QString& caption)
{
    if (Cancelled(outcome.stopped) && !outcome.Complete()) {
        m_progress.setFormat(DescribeStop(outcome));
        return;
    }
    if (const QString text = DescribeTransferOutcome(outcome, rows, rowsFailed); !text.isEmpty())
        ShowMessage(text, caption);
}

bool CParameterManage::ReportGuard(const GuardOutcome& guard, const BackupRequest& backup,
                                   const QString& caption)
{
    if (guard.Ok())
        return true;
    if (guard.result == GuardOutcome::BackupIncomplete && Cancelled(guard.backupRead.stopped))
        m_progress.setFormat(DescribeStop(guard.backupRead));
    else
        ShowMessage(DescribeGuardFailure(guard, m_session.Context().driverCode, backup.rows), caption);
    return false;
}

void CParameterManage::ReadIntoList(
    void (ParameterModel::*apply)(int, const RegisterRead&),
    std::function<void(const TransferOutcome&, const std::vector<ParameterListRow>&)> done)
{
    const std::vector<ParameterListRow> rows = m_model.Rows();
    const std::vector<TransferRow> transferRows = TransferRowsOf(rows, m_model.FlagNames());
    RunTransfer<TransferOutcome>(
        [this, apply, transferRows](JobContext& job) {
            return ReadRows(job, transferRows, [this, apply, &job](int row, const RegisterRead& read) {
                job.Post([this, apply, row, read] { (m_model.*apply)(row, read); });
            });
        },
        [rows, done = std::move(done)](const std::optional<TransferOutcome>& outcome) {
            if (outcome)
                done(*outcome, rows);
        });
}

void CParameterManage::StartReadPass(const QString& caption, std::function<void()> then)
{
    ReadIntoList(&ParameterModel::ApplyRead,
                 [this, caption, then = std::move(then)](const TransferOutcome& outcome,
                                                         const std::vector<ParameterListRow>& rows) {
                     ReportTransfer(outcome, rows, TextId::ReadRowsFailed, caption);
                     if (outcome.Complete() && then)
                         then();
                 });
}

void CParameterManage::OnReadClicked()
{
    if (IsBusy())
        return;
    // A typed class counts as chosen, like a selected one.
    LoadParameterList(m_classBox.currentText());
    StartReadPass(GetLangText(TextId::ReadParametersButton), {});
}

void CParameterManage::OnClassActivated()
{
    OnReadClicked();
}

void CParameterManage::OnParamWriteRow(int row, uint16_t address, const QString& value)
{
    // A request about a row that has changed since is dropped.
    if (IsBusy() || row < 0 || row >= m_model.RowCount() ||
        ListedAddressOf(m_model.Row(row).address) != address || m_model.Row(row).value != value)
        return;
    const std::vector<ParameterListRow> rows = m_model.Rows();
    const std::vector<TransferRow> transferRows = TransferRowsOf(rows, m_model.FlagNames());
    RunTransfer<RowWriteOutcome>(
        [transferRows, row](JobContext& job) { return WriteRowAndReadBack(job, transferRows, size_t(row)); },
        [this, rows, row](const std::optional<RowWriteOutcome>& outcome) {
            if (!outcome)
                return;
            if (outcome->readBack)
                m_model.ApplyRead(row, *outcome->readBack);
            if (outcome->failure && !Cancelled(outcome->failure->status))
                ShowMessage(FormatLangText(TextId::RowWriteFailed,
                                           DescribeRowFailure(*outcome->failure, rows[size_t(row)])),
                            GetLangText(TextId::WriteButton));
        });
}

std::optional<BackupRequest> CParameterManage::PrepareBackup(const QString& caption)
{
    BackupRequest backup{
        .flagNames = m_model.FlagNames(), .folder = BackupFolder(), .time = QDateTime::currentDateTime()};
    const DriveContext& drive = m_session.Context();
    if (!drive.IsConnected())
        return backup; // offline there is no drive to back up
    try {
        if (LoadListRows(g_Ado, drive.paramTableName, std::nullopt, backup.rows))
            return backup;
        ShowMessage(FormatLangText(TextId::BackupFailed, GetLangText(TextId::DbRecordsetNotOpen)), caption);
    } catch (const CDbError& error) {
        ShowMessage(FormatLangText(TextId::BackupFailed, CADO::FormatDbError(error)), caption);
    }
    return std::nullopt;
}

void CParameterManage::OnDownloadClicked()
{
    if (!IsBusy())
        StartDownload();
}

template <typename Outcome>
void CParameterManage::RunGuarded(const QString& caption, std::function<Outcome(JobContext&)> change,
                                  std::function<void(const Outcome&)> done)
{
    const std::optional<BackupRequest> backup = PrepareBackup(caption);
    if (!backup)
        return;
    RunTransfer<Guarded<Outcome>>(
        [backup = *backup, change = std::move(change)](JobContext& job) {
            Guarded<Outcome> result{.guard = GuardChange(job, backup), .outcome = {}};
            if (result.guard.Ok())
                result.outcome = change(job);
            return result;
        },
        [this, backup = *backup, caption,
         done = std::move(done)](const std::optional<Guarded<Outcome>>& result) {
            if (result && ReportGuard(result->guard, backup, caption))
                done(result->outcome);
        });
}

void CParameterManage::StartDownload()
{
    const QString caption = GetLangText(TextId::DownloadParametersButton);
    const std::vector<ParameterListRow> rows = m_model.Rows();
    const std::vector<TransferRow> transferRows = TransferRowsOf(rows, m_model.FlagNames());
    RunGuarded<TransferOutcome>(
        caption, [transferRows](JobContext& job) { return DownloadRows(job, transferRows); },
        [this, rows, caption](const TransferOutcome& outcome) {
            ReportTransfer(outcome, rows, TextId::DownloadRowsFailed, caption);
        });
}

void CParameterManage::StartCommand(uint16_t commandRegister, const QString& caption,
                                    std::function<void(const CommandOutcome&)> done)
{
    RunGuarded<CommandOutcome>(
        caption, [commandRegister](JobContext& job) { return RunDriveCommand(job, commandRegister); },
        std::move(done));
}

void CParameterManage::OnStoreClicked()
{
    if (IsBusy())
        return;
    // A store cancelled while it waits for the drive is not confirmed either.
    StartCommand(DriveRegister::Store, StoreCaption, [](const CommandOutcome& command) {
        if (command.result == CommandOutcome::Done)
            ShowMessage(GetLangText(TextId::StoreSucceeded), StoreCaption, MessageIcon::None);
        else
            ShowMessage(DescribeCommandFailure(TextId::StoreFailed, command), StoreCaption);
    });
}

void CParameterManage::OnFactoryResetClicked()
{
    if (IsBusy())
        return;
    const QString caption = GetLangText(TextId::FactoryResetCaption);
    if (ShowMessage(GetLangText(TextId::FactoryResetQuestion), caption, MessageIcon::Warning,
                    MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    StartCommand(DriveRegister::FactoryReset, caption, [this, caption](const CommandOutcome& command) {
        // The list keeps its rows; once the drive was asked, their values are no longer the drive's.
        if (command.result != CommandOutcome::NotSent)
            m_model.MarkAllStale();
        if (command.result == CommandOutcome::Done)
            ShowMessage(GetLangText(TextId::FactoryResetSucceeded), caption, MessageIcon::None);
        else
            ShowMessage(DescribeCommandFailure(TextId::FactoryResetFailed, command), caption);
    });
}

// --- Files ----------------------------------------------------------------------------------------

QString CParameterManage::ChooseFile(FileDialogKind kind)
{
    return m_chooseFile(kind);
}

void CParameterManage::OnSaveClicked()
{
    if (IsBusy())
        return;
    LoadParameterList(GetLangText(TextId::AllClassesEntry));
    // The file holds the values read from the drive: it is written once the read has handled every row.
    StartReadPass(GetLangText(TextId::SaveFileButton), [this] {
        if (const QString path = ChooseFile(FileDialogKind::Save); !path.isEmpty())
            SaveFile(path);
    });
}

void CParameterManage::SaveFile(const QString& path)
{
    const DriveContext& drive = m_session.Context();
    const ParameterFileContent content{
        .driverCode = drive.driverCode, .driverType = drive.driverTypeName, .rows = m_model.Rows()};
    if (QString reason; !SaveParameterFile(path, content, reason))
        ShowMessage(FormatLangText(TextId::FileCreateFailed, path, reason),
                    GetLangText(TextId::SaveFileButton));
}

void CParameterManage::OnOpenClicked()
{
    if (IsBusy())
        return;
    if (const QString path = ChooseFile(FileDialogKind::Open); !path.isEmpty())
        OpenFile(path, {});
}

void CParameterManage::OpenFile(const QString& path, std::function<void()> then)
{
    const QString caption = GetLangText(TextId::OpenFileButton);
    const ParameterFileLoad load = LoadParameterFile(path, GetLangText(TextId::UnknownDriveType));
    if (!load.Opened()) {
        ShowMessage(FormatLangText(TextId::FileOpenFailed, path, load.openFailure), caption);
        return;
    }
    if (load.read.problem != FileProblem::None) {
        ShowMessage(FormatLangText(TextId::FileInvalid, path, DescribeFileProblem(load.read)), caption);
        return;
    }
    const ParameterFileContent& content = *load.read.content;
    const DriveContext& drive = m_session.Context();
    if (drive.driverCode != 0 && drive.driverCode != content.driverCode &&
        ShowMessage(FormatLangText(TextId::DriveTypeMismatchText, drive.driverTypeName, content.driverType),
                    GetLangText(TextId::DriveTypeMismatchCaption), MessageIcon::Warning,
                    MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    m_model.Replace(content.rows);
    if (!drive.IsConnected()) {
        if (then)
            then();
        return;
    }
    // The drive's values beside the file's: the rows that differ are marked.
    ReadIntoList(&ParameterModel::ApplyComparison,
                 [this, caption, then = std::move(then)](const TransferOutcome& outcome,
                                                         const std::vector<ParameterListRow>&) {
                     if (!outcome.Complete())
                         ReportTransfer(outcome, {}, TextId::ReadRowsFailed, caption);
                     else if (then)
                         then();
                 });
}

void CParameterManage::OnRestoreBackup()
{
    if (IsBusy())
        return;
    CBackupList list(BackupFolder(), this);
    list.exec();
    if (const QString path = list.ChosenPath(); !path.isEmpty())
        OpenFile(path, [this] { StartDownload(); });
}

// --- Layout ---------------------------------------------------------------------------------------

void CParameterManage::resizeEvent(QResizeEvent* event)
{
    CPage::resizeEvent(event);
    if (m_initialised)
        LayOut();
}

// The buttons and the class box keep their template places; the list reaches to 5 pixels from the
// right edge and 20 from the bottom, and the progress bar runs beneath it, as wide as the list.
void CParameterManage::LayOut()
{
    const DialogUnits units(font());
    QPushButton* const buttons[] = {&m_openButton,     &m_saveButton,  &m_readButton,
                                    &m_downloadButton, &m_storeButton, &m_resetButton};
    // A caption wider than the template's button widens all six alike, and what stands right of
    // them moves along.
    int buttonWidth = units.X(ButtonWidth);
    for (QPushButton* button : buttons)
        buttonWidth = std::max(buttonWidth, button->sizeHint().width());
    const int shift = 6 * (buttonWidth - units.X(ButtonWidth));
    for (int i = 0; i < 6; ++i)
        buttons[i]->setGeometry(units.X(ButtonLeft) + buttonWidth * i, 0, buttonWidth, units.Y(ButtonHeight));
    m_classBox.setGeometry(QRect(units.Point(kClassBox.x(), kClassBox.y()) + QPoint(shift, 0),
                                 QSize(units.X(ClassBoxWidth), m_classBox.sizeHint().height())));
    m_backupsButton.setGeometry(units.Rect(BackupsLeft, 0, ButtonWidth, ButtonHeight).translated(shift, 0));
    m_cancelButton.setGeometry(units.Rect(CancelLeft, 0, ButtonWidth, ButtonHeight).translated(shift, 0));

    const QPoint listTopLeft = units.Point(kListTopLeft.x(), kListTopLeft.y());
    const int listRight = width() - ListRightMargin;
    const int listBottom = height() - ListBottomMargin;
    m_list.setGeometry(listTopLeft.x(), listTopLeft.y(), listRight - listTopLeft.x(),
                       listBottom - listTopLeft.y());
    m_progress.setGeometry(listTopLeft.x(), listBottom + ProgressGap, listRight - listTopLeft.x(),
                           ProgressHeight);
}

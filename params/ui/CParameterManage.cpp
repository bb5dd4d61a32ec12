#include "CParameterManage.h"

#include "CBackupList.h"
#include "CLanguageManager.h"
#include "DialogUnits.h"
#include "DriveSession.h"
#include "ParameterBackups.h"
#include "ParameterValues.h"

#include <QMenu>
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

} // namespace

CParameterManage::CParameterManage(DriveSession& session, CADO& database, const AppSettings&, QWidget* parent)
    : CPage(parent), m_controller(session, database, ProgramMessages()), m_openButton(this),
      m_saveButton(this), m_readButton(this), m_downloadButton(this), m_storeButton(this),
      m_resetButton(this), m_classBox(this), m_backupsButton(this), m_cancelButton(this), m_list(this),
      m_progress(this), m_chooseFile([this](FileDialogKind kind) { return ChooseParameterFile(this, kind); })
{
    setFont(DialogFont());
    SetUpControls();
    m_classBox.addItems(m_controller.Classes());
    m_classBox.setCurrentIndex(0);
    m_list.SetParameterModel(&m_controller.Model());
    for (int column = 0; column < ParameterModel::ColumnCount; ++column)
        m_list.setColumnWidth(column, kColumnWidths[size_t(column)]);
    ConnectControls();
    OnDriveChanged();

    m_initialised = true;
    LayOut();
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

void CParameterManage::ConnectControls()
{
    ParameterPage* controller = &m_controller;
    connect(&m_openButton, &QPushButton::clicked, this, [this] {
        if (const QString path = m_chooseFile(FileDialogKind::Open); !path.isEmpty())
            m_controller.OpenFile(path);
    });
    connect(&m_saveButton, &QPushButton::clicked, this,
            [this] { m_controller.Save([this] { return m_chooseFile(FileDialogKind::Save); }); });
    // A typed class counts as chosen, like a selected one.
    connect(&m_readButton, &QPushButton::clicked, this,
            [this] { m_controller.Read(m_classBox.currentText()); });
    // Without a drive a class chosen only narrows the list.
    connect(&m_classBox, &QComboBox::activated, this, [this] {
        if (m_controller.DriveConnected())
            m_controller.Read(m_classBox.currentText());
        else
            m_controller.LoadList(m_classBox.currentText());
    });
    connect(&m_downloadButton, &QPushButton::clicked, controller, [controller] { controller->Download(); });
    connect(&m_storeButton, &QPushButton::clicked, controller, [controller] { controller->Store(); });
    connect(&m_resetButton, &QPushButton::clicked, controller, [controller] { controller->FactoryReset(); });
    connect(&m_cancelButton, &QPushButton::clicked, controller, &ParameterPage::Cancel);
    connect(&m_list, &CListCtrlExt::WM_PARAM_WRITE_ROW, this, &CParameterManage::OnParamWriteRow);
    connect(controller, &ParameterPage::BusyChanged, this, &CParameterManage::OnBusyChanged);
    connect(controller, &ParameterPage::ProgressChanged, this, &CParameterManage::ShowProgress);
    connect(controller, &ParameterPage::StatusChanged, &m_progress, &QProgressBar::setFormat);
    connect(controller, &ParameterPage::DriveChanged, this, &CParameterManage::OnDriveChanged);
}

void CParameterManage::OnDriveChanged()
{
    m_list.SetDriveTraits(m_controller.Traits());
    EnableControls();
}

// Nothing takes effect while a transfer runs; without a drive, nothing that reaches one is offered.
void CParameterManage::EnableControls()
{
    const bool idle = !IsBusy();
    const bool connected = m_controller.DriveConnected();
    for (QWidget* control : std::initializer_list<QWidget*>{&m_openButton, &m_saveButton, &m_classBox})
        control->setEnabled(idle);
    const QString why = connected ? QString() : GetLangText(TextId::NoDriveConnected);
    for (QWidget* control : std::initializer_list<QWidget*>{&m_readButton, &m_downloadButton, &m_storeButton,
                                                            &m_resetButton, &m_backupsButton}) {
        control->setEnabled(idle && connected);
        control->setToolTip(why);
    }
    m_list.SetEditingEnabled(idle && connected);
}

void CParameterManage::OnBusyChanged(bool busy)
{
    SetBusy(busy);
    EnableControls();
    m_cancelButton.setVisible(busy);
    if (busy) {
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

void CParameterManage::OnParamWriteRow(int row, uint16_t address, const QString& value)
{
    // A request about a row that holds another register by now is dropped.
    if (row >= 0 && row < Model().RowCount() && ListedAddressOf(Model().Row(row).address) == address)
        m_controller.EditRow(row, value);
}

void CParameterManage::OnRestoreBackup()
{
    if (IsBusy())
        return;
    CBackupList list(BackupFolder(), this);
    list.exec();
    if (const QString path = list.ChosenPath(); !path.isEmpty())
        m_controller.RestoreBackup(path);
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

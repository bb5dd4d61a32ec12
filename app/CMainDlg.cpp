#include "CMainDlg.h"

#include "CADO.h"
#include "CBusMonitor.h"
#include "CLanguageManager.h"
#include "DialogUnits.h"
#include "DriveSession.h"
#include "ExitSignals.h"
#include "IdentificationMessages.h"
#include "Message.h"
#include "Settings.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <cstdio>
#include <utility>

namespace {

// The window's template: client size and marker rectangles in dialog units.
constexpr QSize kTemplateSize(640, 308);
constexpr QRect kPanelTemplate(3, 2, 114, 302);
constexpr QRect kCaptionTemplate(130, 2, 500, 19);
constexpr QRect kPageTemplate(119, 22, 519, 282);

struct NavigationEntry
{
    int page;
    const char* face; // page part of the face names
    TextId caption;
    int top; // template position, dialog units
};

// The five navigation buttons, top to bottom; all stand at x 30, 58 × 49 dialog units.
constexpr std::array<NavigationEntry, 5> kNavigation = {{
    {CMainDlg::ConnectionPage, "connect", TextId::ConnectPageCaption, 24},
    {CMainDlg::ParametersPage, "params", TextId::ParametersPageCaption, 78},
    {CMainDlg::RunTestPage, "runtest", TextId::RunTestPageCaption, 132},
    {CMainDlg::AlarmsPage, "alarms", TextId::AlarmsPageCaption, 185},
    {CMainDlg::InformationPage, "info", TextId::InformationPageCaption, 239},
}};

TextId PageCaption(int page)
{
    switch (page) {
    case CMainDlg::ParametersPage:
        return TextId::ParametersPageCaption;
    case CMainDlg::RunTestPage:
        return TextId::RunTestPageCaption;
    case CMainDlg::InformationPage:
        return TextId::InformationPageCaption;
    case CMainDlg::AlarmsPage:
        return TextId::AlarmsPageCaption;
    case CMainDlg::ObjectDictionaryPage:
        return TextId::ObjectDictionaryPageCaption;
    case CMainDlg::RegisterToolPage:
        return TextId::RegisterToolPageCaption;
    default:
        return TextId::ConnectPageCaption;
    }
}

// Verdana with a character cell 25 pixels high, as the caption bar was designed for.
QFont CaptionFont()
{
    return FontWithCellHeight(DialogFontFamilies(), 25);
}

} // namespace

CMainDlg::CMainDlg(DriveSession& session, CADO& database, const AppSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_session(session), m_database(database), m_connect(session, settings, this),
      m_parameters(session, database, settings, this), m_runTest(session, database, settings, this),
      m_alarms(session, database, settings, this), m_info(session, settings, this),
      m_objectDictionary(session, settings, this), m_registerMonitor(session, settings, this),
      m_menuBar(this), m_caption(GetLangText(TextId::ConnectPageCaption)), m_captionFont(CaptionFont())
{
    setFont(DialogFont());
    QIcon icon(QStringLiteral(":/icon/drovaext.png"));
    icon.addFile(QStringLiteral(":/icon/drovaext-256.png"));
    setWindowIcon(icon);
    CreateNavigationButtons();
    CreateMenu();
    m_pages = {&m_connect, &m_parameters,       &m_runTest,        &m_info,
               &m_alarms,  &m_objectDictionary, &m_registerMonitor};
    for (QWidget* page : m_pages)
        page->hide();
    SetUpGeometry();
    setWindowTitle(settings.caption);
    // Posted, as the page announces the connection from inside its own handler.
    connect(&m_connect, &CConnect::WM_CONNECT_DONE, this, &CMainDlg::OnConnectDone, Qt::QueuedConnection);
    connect(&m_session, &DriveSession::ContextChanged, this, &CMainDlg::OnContextChanged);
    connect(&m_session, &DriveSession::OtherDriveFound, this, &CMainDlg::OnOtherDriveFound);
    SwitchPage(ConnectionPage);
}

void CMainDlg::SetUpGeometry()
{
    const DialogUnits units(font());
    m_panelRect = units.Rect(kPanelTemplate);
    m_captionRect = units.Rect(kCaptionTemplate);
    m_pageRect = units.Rect(kPageTemplate);
    // The window is never smaller than its template: the navigation buttons keep their places.
    const QSize clientSize = units.Size(kTemplateSize.width(), kTemplateSize.height());
    setMinimumSize(clientSize.width(), clientSize.height() + m_menuBar.sizeHint().height());
    resize(minimumSize());
    LayOut();
}

void CMainDlg::CreateNavigationButtons()
{
    const QString language = IsChineseLangCode(GetLangCode()) ? QStringLiteral("zh") : QStringLiteral("en");
    for (size_t i = 0; i < kNavigation.size(); ++i) {
        const NavigationEntry& entry = kNavigation[i];
        CButtonExt& button = m_navigationButtons[i];
        button.setParent(this);
        button.setObjectName(QStringLiteral("navigationButton%1").arg(entry.page));
        const QString page = QString::fromLatin1(entry.face);
        button.SetFaces({CButtonExt::NavigationFace(language, page, QStringLiteral("normal")),
                         CButtonExt::NavigationFace(language, page, QStringLiteral("hover")),
                         CButtonExt::NavigationFace(language, page, QStringLiteral("pressed"))});
        // The faces carry the caption; the text serves accessibility and keyboard users.
        button.setText(GetLangText(entry.caption));
        connect(&button, &QPushButton::clicked, this, [this, target = entry.page] { SwitchPage(target); });
    }
}

void CMainDlg::CreateMenu()
{
    m_menuBar.setNativeMenuBar(false); // part of the window, so that the client area starts below it
    const bool chinese = IsChineseLangCode(GetLangCode());
    const auto text = [chinese](const char* english, const char* chineseText) {
        return QString::fromUtf8(chinese ? chineseText : english);
    };
    QMenu* communication = m_menuBar.addMenu(text("Communication", "通信"));
    AddMenuCommand(communication, MenuCommand::Connect, text("Connect", "连接驱动器"));
    AddMenuCommand(communication, MenuCommand::Exit, text("Exit", "退  出"));
    QMenu* display = m_menuBar.addMenu(text("Display", "显示"));
    AddMenuCommand(display, MenuCommand::ParameterManage, text("Parameter Manage", "参数管理"));
    AddMenuCommand(display, MenuCommand::RunTesting, text("Run Testing", "试运行"));
    AddMenuCommand(display, MenuCommand::Alarm, text("Alarm", "报警"));
    AddMenuCommand(display, MenuCommand::ObjectDictionary, text("Object Dictionary", "对象字典读写"));
    AddMenuCommand(display, MenuCommand::RegisterTool, text("Register Tool", "寄存器读取"));
    AddMenuCommand(display, MenuCommand::BusMonitor, text("Bus Monitor", "总线监视"));
    QMenu* information = m_menuBar.addMenu(text("Information", "信息"));
    AddMenuCommand(information, MenuCommand::Help, text("Help", "帮助信息"));
}

void CMainDlg::AddMenuCommand(QMenu* menu, MenuCommand command, const QString& text)
{
    QAction* action = menu->addAction(text);
    m_menuActions.insert(command, action);
    connect(action, &QAction::triggered, this, [this, command] { OnMenuCommand(command); });
}

void CMainDlg::OnMenuCommand(MenuCommand command)
{
    switch (command) {
    case MenuCommand::Connect:
        SwitchPage(ConnectionPage);
        break;
    case MenuCommand::Exit:
        close();
        break;
    case MenuCommand::ParameterManage:
        SwitchPage(ParametersPage);
        break;
    case MenuCommand::RunTesting:
        SwitchPage(RunTestPage);
        break;
    case MenuCommand::Alarm:
        SwitchPage(AlarmsPage);
        break;
    case MenuCommand::ObjectDictionary:
        SwitchToOptionalPage(ObjectDictionaryPage, DriveFeature::ObjectDictionary);
        break;
    case MenuCommand::RegisterTool:
        SwitchToOptionalPage(RegisterToolPage, DriveFeature::RegisterTool);
        break;
    case MenuCommand::BusMonitor:
        ShowBusMonitor();
        break;
    case MenuCommand::Help:
        SwitchPage(InformationPage);
        break;
    }
}

// The monitor stands beside the pages, so that the traffic of any page can be watched.
void CMainDlg::ShowBusMonitor()
{
    if (!m_busMonitor)
        m_busMonitor = new CBusMonitor(m_session, m_database, this);
    m_busMonitor->show();
    m_busMonitor->raise();
    m_busMonitor->activateWindow();
}

// Pages 6 and 7 serve only drives that announce them in their feature bits.
void CMainDlg::SwitchToOptionalPage(int page, int32_t featureBit)
{
    if (m_session.Context().HasFeature(featureBit)) {
        SwitchPage(page);
        return;
    }
    ShowMessage(FormatLangText(TextId::PageNotSupportedText, GetLangText(PageCaption(page))),
                GetLangText(TextId::PageNotSupportedCaption));
}

QWidget* CMainDlg::PageWidget(int page) const
{
    return page >= ConnectionPage && page <= RegisterToolPage ? m_pages[size_t(page - 1)] : nullptr;
}

CButtonExt* CMainDlg::NavigationButton(int page)
{
    for (size_t i = 0; i < kNavigation.size(); ++i) {
        if (kNavigation[i].page == page)
            return &m_navigationButtons[i];
    }
    return nullptr;
}

// A running test keeps its own refusal; any other busy page is named in the general one.
bool CMainDlg::RefuseSwitchFromBusyPage()
{
    if (m_runTest.IsTestRunning()) {
        ShowMessage(FormatLangText(TextId::TestRunningRefusalText, GetLangText(TextId::RunTestPageCaption)),
                    GetLangText(TextId::TestRunningRefusalCaption));
        return true;
    }
    for (int page = ConnectionPage; page <= RegisterToolPage; ++page) {
        if (m_pages[size_t(page - 1)]->IsBusy()) {
            ShowMessage(FormatLangText(TextId::PageBusyText, GetLangText(PageCaption(page))),
                        GetLangText(TextId::PageBusyCaption));
            return true;
        }
    }
    return false;
}

void CMainDlg::SwitchPage(int page)
{
    if (RefuseSwitchFromBusyPage())
        return;
    switch (page) {
    case ConnectionPage:
        m_connect.RefreshConnectLabel();
        break;
    case RunTestPage:
        m_runTest.RefreshFromDrive();
        break;
    case InformationPage:
        m_info.RefreshDriveInfo();
        break;
    default:
        break;
    }
    QWidget* shown = PageWidget(page);
    for (QWidget* other : m_pages) {
        if (other != shown)
            other->hide();
    }
    if (shown) {
        shown->show();
        m_caption = GetLangText(PageCaption(page));
    }
    m_currentPage = shown ? page : NoPage;
    update();
}

void CMainDlg::OnConnectDone(int wParam)
{
    if (wParam != CConnect::ConnectDoneParam)
        return;
    SwitchPage(InformationPage);
    m_session.StartLinkWatch();
}

// A drive without the object dictionary or the register tool never keeps their pages open.
void CMainDlg::OnContextChanged(const DriveContext& context)
{
    const bool pageLost =
        (m_currentPage == ObjectDictionaryPage && !context.HasFeature(DriveFeature::ObjectDictionary)) ||
        (m_currentPage == RegisterToolPage && !context.HasFeature(DriveFeature::RegisterTool));
    if (pageLost)
        SwitchPage(InformationPage);
    else if (m_currentPage == InformationPage)
        m_info.RefreshDriveInfo();
}

// Said once per reconnection: the pages now work with another drive.
void CMainDlg::OnOtherDriveFound(const Identification& identification)
{
    ShowMessage(FormatLangText(TextId::OtherDriveText, identification.context.driverTypeName,
                               identification.context.driverCode),
                GetLangText(TextId::OtherDriveCaption));
    ShowLookupFailure(identification);
}

// --- Ways out ------------------------------------------------------------------------------------------

void CMainDlg::closeEvent(QCloseEvent* event)
{
    const bool closes = m_closeApproved || ApproveClose();
    event->setAccepted(closes);
}

// A close goes through at once unless edits would be lost or a test runs; a running test is stopped
// first, and the window closes when the drive has confirmed the stop.
bool CMainDlg::ApproveClose()
{
    if (m_stoppingForClose || m_endingForSignal)
        return false;
    if (m_parameters.HasUnsavedEdits() &&
        ShowMessage(GetLangText(TextId::UnsavedEditsText), GetLangText(TextId::UnsavedEditsCaption),
                    MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes)
        return false;
    if (!m_runTest.IsTestRunning())
        return true;
    StopTestThenClose();
    return false;
}

void CMainDlg::StopTestThenClose()
{
    RunTestSession& run = m_runTest.Controller();
    if (!run.IsTestRunning()) {
        CloseNow(); // the drive under test is out of reach
        return;
    }
    m_stoppingForClose = true;
    connect(&run, &RunTestSession::StopEnded, this, &CMainDlg::OnStopBeforeClose, Qt::SingleShotConnection);
    run.StopBeforeExit();
}

// The window stays while the drive may still be moving, unless the user chooses to quit anyway.
void CMainDlg::OnStopBeforeClose(bool confirmed)
{
    m_stoppingForClose = false;
    if (m_endingForSignal)
        return; // a signal ends the program meanwhile, asking nothing
    if (!confirmed && ShowMessage(GetLangText(TextId::StopNotConfirmedQuitText),
                                  GetLangText(TextId::StopNotConfirmedCaption), MessageIcon::Warning,
                                  MessageButtons::RetryAbort) == MessageAnswer::Retry) {
        StopTestThenClose();
        return;
    }
    CloseNow();
}

void CMainDlg::CloseNow()
{
    m_closeApproved = true;
    close();
}

void CMainDlg::EndForSignal(int signalNumber)
{
    if (std::exchange(m_endingForSignal, true))
        return; // the first signal is being handled
    RunTestSession& run = m_runTest.Controller();
    if (!run.IsTestRunning()) {
        EndWith(signalNumber, QStringLiteral("no test was running"));
        return;
    }
    const auto notConfirmed = QStringLiteral("the drive did not confirm the stop; it may still be moving");
    // The limit holds whatever the link's receive timeout: the first of the two ends the program.
    auto* limit = new QTimer(this);
    limit->setSingleShot(true);
    const QMetaObject::Connection stopped = connect(
        &run, &RunTestSession::StopEnded, this,
        [this, signalNumber, notConfirmed, limit](bool confirmed) {
            limit->stop();
            EndWith(signalNumber, confirmed ? QStringLiteral("the test was stopped") : notConfirmed);
        },
        Qt::SingleShotConnection);
    connect(limit, &QTimer::timeout, this, [this, signalNumber, notConfirmed, stopped] {
        disconnect(stopped);
        EndWith(signalNumber, notConfirmed);
    });
    limit->start(SignalStopLimit);
    run.StopBeforeExit();
}

void CMainDlg::EndWith(int signalNumber, const QString& outcome)
{
    std::fprintf(stderr, "drovaext: %s: %s\n", qPrintable(SignalName(signalNumber)), qPrintable(outcome));
    std::fflush(stderr);
    emit EndRequested(128 + signalNumber);
}

// The client area lies below the menu bar.
QRect CMainDlg::ClientRect() const
{
    const int menuHeight = m_menuBar.sizeHint().height();
    return QRect(0, menuHeight, width(), height() - menuHeight);
}

void CMainDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

// Only the marker rectangles follow the window; the navigation buttons keep their template places. The
// navigation panel runs down the left, the caption bar and the page area fill the rest.
void CMainDlg::LayOut()
{
    m_menuBar.setGeometry(0, 0, width(), m_menuBar.sizeHint().height());
    const QRect client = ClientRect();
    const int width = client.width();
    const int height = client.height();
    m_panelRect = QRect(5, 5, m_panelRect.width(), height - 10);
    const int left = m_panelRect.x() + m_panelRect.width() + 8;
    m_captionRect = QRect(left, 5, width - 8 - left, m_captionRect.height());
    const int pageTop = m_captionRect.y() + m_captionRect.height();
    m_pageRect = QRect(left, pageTop, m_captionRect.width(), height - 5 - pageTop);

    const QRect pageGeometry = m_pageRect.adjusted(1, 1, -2, -2).translated(client.topLeft());
    for (QWidget* page : m_pages)
        page->setGeometry(pageGeometry);
    const DialogUnits units(font());
    for (size_t i = 0; i < kNavigation.size(); ++i)
        m_navigationButtons[i].setGeometry(
            units.Rect(30, kNavigation[i].top, 58, 49).translated(client.topLeft()));
    update();
}

void CMainDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.translate(ClientRect().topLeft());
    painter.setBrush(Qt::NoBrush);

    painter.fillRect(m_panelRect, QColor(206, 237, 250));
    painter.setPen(QPen(QColor(0, 100, 100), 3));
    painter.drawRoundedRect(m_panelRect, m_panelRect.x() / 2.0, m_panelRect.y() / 2.0);

    // The page area is lined on its left, bottom and right; the caption bar closes its top.
    painter.fillRect(m_pageRect, Qt::white);
    painter.setPen(QPen(QColor(0, 100, 100), 2));
    const QPoint topLeft = m_pageRect.topLeft();
    const QPoint bottomLeft(m_pageRect.x(), m_pageRect.y() + m_pageRect.height());
    const QPoint bottomRight(m_pageRect.x() + m_pageRect.width(), bottomLeft.y());
    const QPoint topRight(bottomRight.x(), m_pageRect.y());
    painter.drawPolyline(QList<QPoint>{topLeft, bottomLeft, bottomRight, topRight});

    painter.fillRect(m_captionRect, QColor(48, 178, 200));
    painter.setPen(QPen(QColor(0, 0, 100), 2));
    painter.drawRect(m_captionRect);

    painter.setFont(m_captionFont);
    painter.setPen(QColor(255, 0, 0));
    painter.drawText(m_captionRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_caption);
}

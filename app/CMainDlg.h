// The main window: five navigation buttons on the left, a caption bar naming the page shown, and the
// page area, which shows one of the seven pages at a time. It does not switch away from a busy page
// (a test run, a transfer). The drive session watches the link; the main window starts the watch when
// a connection is made and tells the user when a reconnection has landed on another drive.
//
// Every way out stops a running test first and confirms the stop with the drive: closing the window
// (its close box, Alt+F4, the window manager, the Exit command) asks first when parameter edits are
// neither downloaded nor saved, then stops the test and closes only once the drive has confirmed it, or
// the user chooses to quit anyway; a signal ends the program after at most 2 s of trying, asking
// nothing. Escape does not close the window.
#pragma once

#include "CAlarm.h"
#include "CButtonExt.h"
#include "CConnect.h"
#include "CObjDictionary.h"
#include "CParameterManage.h"
#include "CPlatformInfo.h"
#include "CRegisterMonitor.h"
#include "CRunTest.h"

#include <QFont>
#include <QMap>
#include <QMenuBar>
#include <QPointer>
#include <array>
#include <chrono>

class QAction;
class CADO;
class CBusMonitor;
class DriveSession;
struct AppSettings;
struct DriveContext;
struct Identification;

class CMainDlg : public QWidget
{
    Q_OBJECT

public:
    enum Page
    {
        NoPage = 0,
        ConnectionPage = 1,
        ParametersPage = 2,
        RunTestPage = 3,
        InformationPage = 4,
        AlarmsPage = 5,
        ObjectDictionaryPage = 6,
        RegisterToolPage = 7,
    };

    enum class MenuCommand
    {
        Connect = 32771,
        Exit = 32772,
        ParameterManage = 32775,
        RunTesting = 32776,
        Alarm = 32777,
        ObjectDictionary = 32779,
        RegisterTool = 32780,
        BusMonitor = 32781,
        Help = 57670,
    };

    CMainDlg(DriveSession& session, CADO& database, const AppSettings& settings, QWidget* parent = nullptr);

    // Shows the page (1 to 7) after preparing it, unless a page is busy; a number outside 1 to 7 hides
    // every page and keeps the caption.
    void SwitchPage(int page);

    int CurrentPage() const { return m_currentPage; }
    const QString& Caption() const { return m_caption; }
    CConnect& Connection() { return m_connect; }
    CRunTest& RunTest() { return m_runTest; }
    CParameterManage& Parameters() { return m_parameters; }
    CPlatformInfo& Information() { return m_info; }
    QWidget* PageWidget(int page) const;
    QAction* MenuAction(MenuCommand command) const { return m_menuActions.value(command); }
    CButtonExt* NavigationButton(int page);

    // How long a signal's end tries to stop a running test.
    static constexpr std::chrono::milliseconds SignalStopLimit{2000};

public slots:
    // Connected, or offline mode chosen (wParam CConnect::ConnectDoneParam): shows the information page
    // and starts watching the link.
    void OnConnectDone(int wParam);
    // The program was told to end by a signal: a running test is stopped (for at most SignalStopLimit),
    // the outcome said on standard error, and EndRequested emitted with 128 plus the signal's number.
    // Nothing is asked.
    void EndForSignal(int signalNumber);

signals:
    // The program is to end with this exit code.
    void EndRequested(int exitCode);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetUpGeometry();
    void CreateNavigationButtons();
    void CreateMenu();
    void AddMenuCommand(QMenu* menu, MenuCommand command, const QString& text);
    void OnMenuCommand(MenuCommand command);
    void SwitchToOptionalPage(int page, int32_t featureBit);
    void ShowBusMonitor();
    bool RefuseSwitchFromBusyPage();
    void OnContextChanged(const DriveContext& context);
    void OnOtherDriveFound(const Identification& identification);
    void LayOut();
    QRect ClientRect() const;

    bool ApproveClose();
    // Stops the running test, then closes; if the drive does not confirm the stop, asks whether to try
    // again or quit anyway.
    void StopTestThenClose();
    void OnStopBeforeClose(bool confirmed);
    void CloseNow();
    void EndWith(int signalNumber, const QString& outcome);

    DriveSession& m_session;
    CADO& m_database; // for the windows opened later, such as the bus monitor

    // Pages, created in this order and shown one at a time.
    CConnect m_connect;
    CParameterManage m_parameters;
    CRunTest m_runTest;
    CAlarm m_alarms;
    CPlatformInfo m_info;
    CObjDictionary m_objectDictionary;
    CRegisterMonitor m_registerMonitor;
    std::array<CPage*, 7> m_pages{}; // by page number - 1
    int m_currentPage = NoPage;

    std::array<CButtonExt, 5> m_navigationButtons;
    QMenuBar m_menuBar;
    QMap<MenuCommand, QAction*> m_menuActions;
    QPointer<CBusMonitor> m_busMonitor; // a window of its own, made when first asked for

    QString m_caption;
    QFont m_captionFont;
    // The marker rectangles, in client coordinates (below the menu bar); the layout moves them.
    QRect m_panelRect;
    QRect m_captionRect;
    QRect m_pageRect;

    bool m_closeApproved = false;    // the next close goes through
    bool m_stoppingForClose = false; // a close waits for the stop
    bool m_endingForSignal = false;
};

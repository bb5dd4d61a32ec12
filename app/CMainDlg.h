// The main window: five navigation buttons on the left, a caption bar naming the page shown, and the
// page area, which shows one of the seven pages at a time. It also watches the link: every two seconds
// it probes the drive, and when the drive stops answering because its serial port has gone (an adapter
// unplugged, a simulated drive ended), it closes the link and reopens it as soon as a port appears.
#pragma once

#include "CAlarm.h"
#include "CButtonExt.h"
#include "CConnect.h"
#include "CObjDictionary.h"
#include "CParameterManage.h"
#include "CPlatformInfo.h"
#include "CRegisterMonitor.h"
#include "CRunTest.h"

#include <QDialog>
#include <QFont>
#include <QMap>
#include <QMenuBar>
#include <QStringList>
#include <QTimer>
#include <array>

class QAction;

class CMainDlg : public QDialog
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
        Help = 57670,
    };

    static constexpr int LinkWatchIntervalMs = 2000; // probe of a link believed established
    static constexpr int ReconnectIntervalMs = 500;  // attempts to reopen a lost link
    static constexpr int LossCheckDelayMs = 500;     // after a failed probe, before the ports are compared

    explicit CMainDlg(QWidget* parent = nullptr);

    // Shows the page (1 to 7) after preparing it, unless a test is running; a number outside 1 to 7
    // hides every page and keeps the caption.
    void SwitchPage(int page);

    int CurrentPage() const { return m_currentPage; }
    const QString& Caption() const { return m_caption; }
    CConnect& Connection() { return m_connect; }
    CRunTest& RunTest() { return m_runTest; }
    CPlatformInfo& Information() { return m_info; }
    QWidget* PageWidget(int page) const;
    QAction* MenuAction(MenuCommand command) const { return m_menuActions.value(command); }
    CButtonExt* NavigationButton(int page);

    bool IsLinkWatchRunning() const { return m_linkWatchTimer.isActive(); }
    bool IsReconnecting() const { return m_reconnectTimer.isActive(); }
    // The ports present when the link was last established.
    const QStringList& PresentPorts() const { return m_presentPorts; }

public slots:
    // Connected, or offline mode chosen (wParam CConnect::ConnectDoneParam): shows the information page
    // and starts watching the link.
    void OnConnectDone(int wParam);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetUpGeometry();
    void SetUpTimers();
    void CreateNavigationButtons();
    void CreateMenu();
    void AddMenuCommand(QMenu* menu, MenuCommand command, const QString& text);
    void OnMenuCommand(MenuCommand command);
    void SwitchToOptionalPage(int page, int32_t featureBit);
    void LayOut();
    QRect ClientRect() const;

    void LinkWatch();
    void CheckLinkLoss();
    void Reconnect();

    // Pages, created in this order and shown one at a time.
    CConnect m_connect;
    CParameterManage m_parameters;
    CRunTest m_runTest;
    CAlarm m_alarms;
    CPlatformInfo m_info;
    CObjDictionary m_objectDictionary;
    CRegisterMonitor m_registerMonitor;
    std::array<QWidget*, 7> m_pages{}; // by page number - 1
    int m_currentPage = NoPage;

    std::array<CButtonExt, 5> m_navigationButtons;
    QMenuBar m_menuBar;
    QMap<MenuCommand, QAction*> m_menuActions;

    QString m_caption;
    QFont m_captionFont;
    // The marker rectangles, in client coordinates (below the menu bar); the layout moves them.
    QRect m_panelRect;
    QRect m_captionRect;
    QRect m_pageRect;

    QTimer m_linkWatchTimer;
    QTimer m_lossCheckTimer;
    QTimer m_reconnectTimer;
    QStringList m_presentPorts; // when the link was last established
    QStringList m_lostPorts;    // when the link was found lost
};

/*
 * Builds the alarm page: one AlarmPage controller shared by the two list tabs, with a read and a
 * clear button that act on the list of the selected tab. The controller gets a message sink that
 * shows each message through ShowMessage. The list pages connect to the controller themselves;
 * this page only keeps the buttons in step, checking the selected list's working state whenever
 * the tab changes or the controller empties or shows a list. The layout is set by hand on every
 * resize.
 */
#include "CAlarm.h"

#include "CLanguageManager.h"
#include "DialogUnits.h"

// m_controller is declared before the lists, so it is already built when they connect to it.
CAlarm::CAlarm(DriveSession& session, CADO& database, const AppSettings&, QWidget* parent)
    : CPage(parent),
      m_controller(session, database,
                   [](const Message& message) {
                       return ShowMessage(message.text, message.caption, message.icon, message.buttons);
                   }),
      m_tabs(this), m_currentAlarm(m_controller), m_alarmHistory(m_controller), m_readButton(this),
      m_clearButton(this)
{
    setFont(DialogFont());
    m_tabs.setObjectName(QStringLiteral("alarmTabs"));
    m_readButton.setObjectName(QStringLiteral("readButton"));
    m_clearButton.setObjectName(QStringLiteral("clearButton"));

    m_readButton.setText(GetLangText(TextId::AlarmReadButton));
    m_clearButton.setText(GetLangText(TextId::AlarmClearButton));
    // The template gives both buttons one size.
    const QSize buttonSize = DialogUnits(font()).Size(50, 14);
    m_readButton.resize(buttonSize);
    m_clearButton.resize(buttonSize);
    m_tabs.addTab(&m_currentAlarm, GetLangText(TextId::CurrentAlarmTab));
    m_tabs.addTab(&m_alarmHistory, GetLangText(TextId::AlarmHistoryTab));
    m_tabs.setCurrentIndex(CurrentAlarmTab);

    connect(&m_readButton, &QPushButton::clicked, this, &CAlarm::OnReadClicked);
    connect(&m_clearButton, &QPushButton::clicked, this, &CAlarm::OnClearClicked);
    // All three signals lead to UpdateButtons, so the buttons follow the selected list, and the
    // other list's job ending changes nothing for them.
    connect(&m_tabs, &QTabWidget::currentChanged, this, &CAlarm::UpdateButtons);
    connect(&m_controller, &AlarmPage::ListEmptied, this, &CAlarm::UpdateButtons);
    connect(&m_controller, &AlarmPage::ListShown, this, &CAlarm::UpdateButtons);
    WatchDrive(session);
    // Both buttons are registered as link actions; UpdateButtons only says whether each is wanted.
    AddLinkAction(&m_readButton);
    AddLinkAction(&m_clearButton);
    LayOut();
}

// The lists leave the tab control before it goes, which would otherwise ask them about their buttons.
CAlarm::~CAlarm()
{
    disconnect(&m_tabs, nullptr, this, nullptr);
}

CAlarmListPage& CAlarm::SelectedList()
{
    // Any other index, including -1 for no tab, falls back to the current alarm list.
    if (m_tabs.currentIndex() == AlarmHistoryTab)
        return m_alarmHistory;
    return m_currentAlarm;
}

void CAlarm::OnReadClicked()
{
    // A refused read returns nothing here, so pressing again while the list is working has no
    // effect.
    if (m_tabs.currentIndex() == AlarmHistoryTab)
        m_alarmHistory.RefreshAlarmHistory();
    else
        m_currentAlarm.RefreshCurrentAlarm();
}

void CAlarm::OnClearClicked()
{
    SelectedList().Clear();
}

// The buttons rest while the selected list is on its way.
void CAlarm::UpdateButtons()
{
    const bool idle = !SelectedList().IsWorking();
    // Both buttons share one state: neither may start a job while the selected list has one on its
    // way.
    SetLinkActionWanted(&m_readButton, idle);
    SetLinkActionWanted(&m_clearButton, idle);
}

void CAlarm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

// The buttons stand 5 pixels above the bottom edge at 30 % and 60 % of the width; the tab control
// fills the rest.
void CAlarm::LayOut()
{
    const int w = width();
    const int h = height();
    const int buttonHeight = m_readButton.height();
    // At 400 × 300 with 28-pixel buttons, read stands at x 120 and clear at x 240, both at y 267.
    m_readButton.move(w * 30 / 100, h - buttonHeight - 5);
    m_clearButton.move(w * 60 / 100, h - buttonHeight - 5);
    // In the same example the tabs get 397 × 263, leaving three pixel rows between their bottom
    // and the buttons.
    m_tabs.setGeometry(1, 1, w - 3, h - buttonHeight - 9);
}

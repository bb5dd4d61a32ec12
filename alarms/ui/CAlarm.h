// The alarm page: the drive's current alarm and its alarm history, each a list in a tab, with a read
// and a clear button for the list of the selected tab. Nothing is read until a button is pressed.
#pragma once

#include "CAlarmListPage.h"
#include "CPage.h"

#include <QPushButton>
#include <QTabWidget>

class DriveSession;
struct AppSettings;

class CAlarm : public CPage
{
    Q_OBJECT

public:
    enum Tab
    {
        CurrentAlarmTab = 0,
        AlarmHistoryTab = 1,
    };

    CAlarm(DriveSession& session, const AppSettings& settings, QWidget* parent = nullptr);

    CCurrentAlarm& CurrentAlarm() { return m_currentAlarm; }
    CHistroryAlarm& AlarmHistory() { return m_alarmHistory; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CAlarmListPage& SelectedList();
    void OnReadClicked();
    void OnClearClicked();
    void LayOut();

    QTabWidget m_tabs;
    CCurrentAlarm m_currentAlarm;
    CHistroryAlarm m_alarmHistory;
    QPushButton m_readButton;
    QPushButton m_clearButton;
};

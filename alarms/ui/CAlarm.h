// The alarm page: the drive's current alarm and its alarm history, each a list in a tab, with a read
// and a clear button for the list of the selected tab. Nothing is read until a button is pressed; the
// buttons are offered only while a drive is connected. The workflows are the controller's (AlarmPage).
#pragma once

#include "AlarmPage.h"
#include "CAlarmListPage.h"
#include "CPage.h"

#include <QPushButton>
#include <QTabWidget>

class CADO;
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

    CAlarm(DriveSession& session, CADO& database, const AppSettings& settings, QWidget* parent = nullptr);
    ~CAlarm() override;

    AlarmPage& Controller() { return m_controller; }
    CCurrentAlarm& CurrentAlarm() { return m_currentAlarm; }
    CHistroryAlarm& AlarmHistory() { return m_alarmHistory; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CAlarmListPage& SelectedList();
    void OnReadClicked();
    void OnClearClicked();
    void UpdateButtons();
    void LayOut();

    AlarmPage m_controller;
    QTabWidget m_tabs;
    CCurrentAlarm m_currentAlarm;
    CHistroryAlarm m_alarmHistory;
    QPushButton m_readButton;
    QPushButton m_clearButton;
};

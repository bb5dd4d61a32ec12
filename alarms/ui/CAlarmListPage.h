// The two lists of the alarm page, shown inside its tab control: the current alarm (CCurrentAlarm) and
// the alarm history (CHistroryAlarm). Each shows the rows its list last came to in the page's
// controller (AlarmPage): every code with its name, grade and advice.
#pragma once

#include "AlarmPage.h"

#include <QTableWidget>
#include <QWidget>

class CAlarmListPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ColumnCount = 4;
    // Pixel widths of the columns code, name, grade and advice at the least.
    static constexpr int ColumnWidths[ColumnCount] = {60, 100, 60, 400};

    CAlarmListPage(AlarmPage& alarms, AlarmList list, QWidget* parent = nullptr);

    // Empties the list and reads it from the drive. Ignored while a read or clear of this list is on
    // its way.
    void Refresh() { m_alarms.Read(m_kind); }
    // Sends the list's clear command, then reads the list again once the drive has had time to act.
    void Clear() { m_alarms.Clear(m_kind); }
    bool IsWorking() const { return m_alarms.IsWorking(m_kind); }

    const QTableWidget& List() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Show(const std::vector<AlarmRow>& rows);
    void FitColumns(const std::vector<AlarmRow>& rows);

    AlarmPage& m_alarms;
    const AlarmList m_kind;
    QTableWidget m_list;
};

class CCurrentAlarm : public CAlarmListPage
{
    Q_OBJECT

public:
    explicit CCurrentAlarm(AlarmPage& alarms, QWidget* parent = nullptr);
    // The list rebuilt from register 16.
    void RefreshCurrentAlarm() { Refresh(); }
};

class CHistroryAlarm : public CAlarmListPage
{
    Q_OBJECT

public:
    explicit CHistroryAlarm(AlarmPage& alarms, QWidget* parent = nullptr);
    // The list rebuilt from the ten codes from register 16.
    void RefreshAlarmHistory() { Refresh(); }
};

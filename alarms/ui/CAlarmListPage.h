// The two lists of the alarm page, shown inside its tab control: the current alarm (CCurrentAlarm) and
// the alarm history (CHistroryAlarm). Each reads its list from the drive on request, as a job of the
// drive session, and shows every code with its name, grade and advice.
#pragma once

#include "AlarmList.h"
#include "DriveJob.h"

#include <QTableWidget>
#include <QWidget>

class DriveSession;

class CAlarmListPage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ColumnCount = 4;
    // Pixel widths of the columns code, name, grade and advice at the least.
    static constexpr int ColumnWidths[ColumnCount] = {60, 100, 60, 400};

    CAlarmListPage(DriveSession& session, AlarmList list, QWidget* parent = nullptr);

    // Empties the list and reads it from the drive. Ignored while a read or clear of this list is on
    // its way.
    void Refresh();
    // Sends the list's clear command, then reads the list again once the drive has had time to act.
    // A write that failed is said once. Ignored like Refresh.
    void Clear();
    bool IsWorking() const { return m_job.IsPending(); }

    const QTableWidget& List() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Submit(JobKind kind, JobFunction work);
    void Show(const AlarmCodes& codes);
    void FitColumns(const std::vector<AlarmRow>& rows);

    DriveSession& m_session;
    const AlarmList m_kind;
    QTableWidget m_list;
    DriveJob m_job;
};

class CCurrentAlarm : public CAlarmListPage
{
    Q_OBJECT

public:
    CCurrentAlarm(DriveSession& session, QWidget* parent = nullptr);
    // The list rebuilt from register 16.
    void RefreshCurrentAlarm() { Refresh(); }
};

class CHistroryAlarm : public CAlarmListPage
{
    Q_OBJECT

public:
    CHistroryAlarm(DriveSession& session, QWidget* parent = nullptr);
    // The list rebuilt from the ten codes from register 16.
    void RefreshAlarmHistory() { Refresh(); }
};

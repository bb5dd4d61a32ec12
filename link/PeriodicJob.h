// A request repeated on a timer (the position read-out every 200 ms, the diagnostic windows every
// 300 ms): each tick submits the job again unless the previous one is still waiting for the drive, so
// a slow or silent drive never piles requests up in the session.
#pragma once

#include "DriveJob.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class PeriodicJob : public QObject
{
    Q_OBJECT

public:
    // `submit` hands one job to the session and returns its handle.
    explicit PeriodicJob(std::function<DriveJob()> submit, QObject* parent = nullptr);

    // (Re)starts the ticks; the first comes one interval from now.
    void Start(std::chrono::milliseconds interval);
    // Stops the ticks; a job already submitted still finishes.
    void Stop();
    bool IsActive() const { return m_timer.isActive(); }

    // Ticks that found the previous job still pending and submitted nothing.
    int SkippedTicks() const { return m_skipped; }

private:
    void Tick();

    std::function<DriveJob()> m_submit;
    QTimer m_timer;
    DriveJob m_pending;
    int m_skipped = 0;
};

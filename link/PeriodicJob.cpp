/*
 * A QTimer drives Tick, which submits only when the job handle from the previous submit is no
 * longer pending, counting every tick it skips.
 */
#include "PeriodicJob.h"

PeriodicJob::PeriodicJob(std::function<DriveJob()> submit, QObject* parent)
    : QObject(parent), m_submit(std::move(submit))
{
    connect(&m_timer, &QTimer::timeout, this, &PeriodicJob::Tick);
}

void PeriodicJob::Start(std::chrono::milliseconds interval)
{
    m_timer.start(interval);
}

void PeriodicJob::Stop()
{
    m_timer.stop();
}

void PeriodicJob::Tick()
{
    if (m_pending.IsPending()) {
        ++m_skipped;
        return;
    }
    m_pending = m_submit();
}

/*
 * The steady clock waits on real deadlines. The manual clock keeps its own time, which moves only
 * through Advance or a pausing wait, and Advance calls the waker outside the clock's lock.
 */
#include "SessionClock.h"

void SteadySessionClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                                   TimePoint deadline, bool)
{
    // Returns at the deadline, on a notification or spuriously, so callers must check their
    // condition again.
    wake.wait_until(lock, deadline);
}

SessionClock::TimePoint ManualSessionClock::Now() const
{
    std::lock_guard guard(m_lock);
    return m_now;
}

void ManualSessionClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                                   TimePoint deadline, bool pause)
{
    {
        std::lock_guard guard(m_lock);
        if (m_now >= deadline)
            return;
        if (pause) {
            // A pausing wait jumps the time straight to the deadline instead of blocking.
            m_now = deadline;
            return;
        }
    }
    // Idle until notified: a request, a cancellation, or Advance through the waker.
    wake.wait(lock);
}

void ManualSessionClock::SetWaker(std::function<void()> waker)
{
    std::lock_guard guard(m_lock);
    m_waker = std::move(waker);
}

void ManualSessionClock::Advance(Duration step)
{
    std::function<void()> waker;
    {
        std::lock_guard guard(m_lock);
        m_now += step;
        waker = m_waker;
    }
    if (waker)
        waker();
}

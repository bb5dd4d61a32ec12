// The time of the drive session: its jobs' pauses (a store's 3 s, a capture's 100 ms polls) and the link
// watch's 2 s probes. The session waits through this clock, so that tests replace it with a manual one
// and run the same sequences in milliseconds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class SessionClock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    virtual ~SessionClock() = default;

    virtual TimePoint Now() const = 0;
    // Waits on `wake` (with `lock` held) until `deadline` has come or the condition is notified. A pause
    // is a job's own wait, which a manual clock lets pass at once; any other wait is the session idling
    // until its next timed duty.
    virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                           TimePoint deadline, bool pause) = 0;
    // Called whenever the time has moved by other means than waiting, so that a waiting session looks
    // at its deadlines again.
    virtual void SetWaker(std::function<void()> waker) { (void)waker; }
};

// The real steady clock.
class SteadySessionClock final : public SessionClock
{
public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TimePoint deadline,
                   bool pause) override;
};

// A clock for tests: it stands still until Advance moves it, except that a job's pause moves it to the
// pause's end at once. Thread-safe.
class ManualSessionClock final : public SessionClock
{
public:
    explicit ManualSessionClock(TimePoint start = TimePoint{} + std::chrono::hours(1)) : m_now(start) {}

    TimePoint Now() const override;
    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TimePoint deadline,
                   bool pause) override;
    void SetWaker(std::function<void()> waker) override;

    void Advance(Duration step);

private:
    mutable std::mutex m_lock;
    TimePoint m_now;
    std::function<void()> m_waker;
};

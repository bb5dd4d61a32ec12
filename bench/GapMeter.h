// Measures how long the UI thread's event loop goes without running: the longest time between two ticks
// of a 1 ms timer. Benchmarks of the pages run their scenario inside RunUntil and Beside and report
// LongestMs beside the goal of 20 ms.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>
#include <future>

// Records the longest time between two ticks of a 1 ms timer while it runs.
class GapMeter
{
public:
    using Clock = std::chrono::steady_clock;

    GapMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_last = Clock::now();
        m_timer.start(1);
    }

    // Runs the event loop until the condition holds or the time is up.
    void RunUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
    {
        const Clock::time_point end = Clock::now() + limit;
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (condition() || Clock::now() >= end)
                loop.quit();
        });
        check.start(5);
        loop.exec();
    }

    // Does the simulated drive's part (starting a drive, a console command) on another thread, so that
    // waiting for the simulator is never counted as a gap of the window.
    template <typename Action> auto Beside(Action action)
    {
        auto result = std::async(std::launch::async, std::move(action));
        RunUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                 std::chrono::seconds(30));
        return result.get();
    }

    double LongestMs() const { return std::chrono::duration<double, std::milli>(m_longest).count(); }

private:
    QTimer m_timer;
    Clock::time_point m_last;
    Clock::duration m_longest{};
};

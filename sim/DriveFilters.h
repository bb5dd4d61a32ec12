// What the simulated drive adds to the filters of its registers (LoopFilters.h), once per speed-loop
// period: the speed loop's computation delay, and the watch for a loop that oscillates at its current
// limit.
#pragma once

#include "LoopFilters.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// The value given `samples` periods ago (0: at once).
class SampleDelay
{
public:
    void Configure(int samples);
    double Step(double x);
    void Reset();

private:
    std::vector<double> m_line;
    size_t m_next = 0;
};

// A loop in a limit cycle drives its current command from one limit to the other over and over: when
// that happens kReversals times within kWindowUs (an oscillation of 16 Hz or more), the oscillation is
// sustained. Test moves, even moves of one revolution back and forth at the highest acceleration,
// reverse their current five times in that window at most.
class OscillationWatch
{
public:
    static constexpr int kReversals = 8;
    static constexpr int64_t kWindowUs = 250'000;

    void Observe(double command, double limit, int64_t tUs);
    bool Sustained() const { return int(m_reversals.size()) >= kReversals; }
    // Whether the command touched a limit within the window.
    bool Quiet(int64_t tUs) const { return tUs - m_lastSaturationUs > kWindowUs; }
    void Reset();

private:
    std::deque<int64_t> m_reversals;
    int m_lastSign = 0;
    int64_t m_lastSaturationUs = INT64_MIN / 2;
};

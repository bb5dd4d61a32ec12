// The drive's own signal filters as its parameters set them, run once per speed-loop period: the speed
// feedback's and the torque command's first-order lags, the notch filter, the speed loop's computation
// delay, and the watch for a loop that oscillates at its current limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// y follows x with the time constant tau; a tau of 0 passes x through.
class FirstOrderLag
{
public:
    void Configure(double tauS, double periodS);
    double Step(double x);
    void Reset(double value = 0) { m_y = value; }

private:
    double m_share = 1;
    double m_y = 0;
};

// A notch of the given centre and quality (bilinear, the centre pre-warped); off when the centre lies at
// or above 0.45 of the loop rate or at the drive's "off" value.
class NotchFilter
{
public:
    void Configure(double centreHz, double quality, double periodS, bool off);
    double Step(double x);
    void Reset();
    bool IsOn() const { return m_on; }

private:
    bool m_on = false;
    double m_b0 = 1, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    double m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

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

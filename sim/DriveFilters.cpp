/*
 * Implements a ring-buffer delay line and the limit-cycle watch, both stepped once per speed-loop
 * period.
 */
#include "DriveFilters.h"

#include <algorithm>
#include <cmath>

void SampleDelay::Configure(int samples)
{
    m_line.assign(size_t(std::max(samples, 0)), 0.0);
    m_next = 0;
}

double SampleDelay::Step(double x)
{
    if (m_line.empty())
        return x;
    // The slot being read holds the value written `size` steps ago, and the new input replaces it.
    // E.g. with 2 slots, inputs 5, 7, 9 give 0, 0, 5.
    const double out = m_line[m_next];
    m_line[m_next] = x;
    m_next = (m_next + 1) % m_line.size();
    return out;
}

void SampleDelay::Reset()
{
    std::fill(m_line.begin(), m_line.end(), 0.0);
}

void OscillationWatch::Observe(double command, double limit, int64_t tUs)
{
    // Old reversals are dropped before anything else, so Sustained counts only the last window
    // even on steps without saturation.
    while (!m_reversals.empty() && tUs - m_reversals.front() > kWindowUs)
        m_reversals.pop_front();
    // Only a command within 2% of the limit counts. A reversal is a sign change between
    // consecutive saturated steps.
    if (limit <= 0 || std::fabs(command) < 0.98 * limit)
        return;
    m_lastSaturationUs = tUs;
    const int sign = command > 0 ? 1 : -1;
    if (m_lastSign != 0 && sign != m_lastSign)
        m_reversals.push_back(tUs);
    m_lastSign = sign;
}

void OscillationWatch::Reset()
{
    m_reversals.clear();
    m_lastSign = 0;
    m_lastSaturationUs = INT64_MIN / 2;
}

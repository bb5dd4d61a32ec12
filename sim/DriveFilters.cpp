#include "DriveFilters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void FirstOrderLag::Configure(double tauS, double periodS)
{
    m_share = tauS > 0 ? 1 - std::exp(-periodS / tauS) : 1;
}

double FirstOrderLag::Step(double x)
{
    m_y += (x - m_y) * m_share;
    return m_y;
}

void NotchFilter::Configure(double centreHz, double quality, double periodS, bool off)
{
    m_on = !off && quality > 0 && centreHz > 0 && centreHz * periodS < 0.45;
    if (!m_on)
        return;
    const double w0 = 2 * std::numbers::pi * centreHz * periodS;
    const double alpha = std::sin(w0) / (2 * quality);
    const double a0 = 1 + alpha;
    m_b0 = 1 / a0;
    m_b1 = -2 * std::cos(w0) / a0;
    m_b2 = 1 / a0;
    m_a1 = -2 * std::cos(w0) / a0;
    m_a2 = (1 - alpha) / a0;
}

double NotchFilter::Step(double x)
{
    if (!m_on)
        return x;
    const double y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
    m_x2 = m_x1;
    m_x1 = x;
    m_y2 = m_y1;
    m_y1 = y;
    return y;
}

void NotchFilter::Reset()
{
    m_x1 = m_x2 = m_y1 = m_y2 = 0;
}

void SampleDelay::Configure(int samples)
{
    m_line.assign(size_t(std::max(samples, 0)), 0.0);
    m_next = 0;
}

double SampleDelay::Step(double x)
{
    if (m_line.empty())
        return x;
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
    while (!m_reversals.empty() && tUs - m_reversals.front() > kWindowUs)
        m_reversals.pop_front();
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

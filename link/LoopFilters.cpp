/*
 * Each filter keeps its state between Step calls. Configure sets coefficients only and leaves that
 * state, so Reset clears it when a run starts over.
 */
#include "LoopFilters.h"

#include <cmath>
#include <numbers>

void FirstOrderLag::Configure(double tauS, double periodS)
{
    // The share of the gap closed per period: with tau equal to the period, 1 - e^-1 ≈ 0.63. A tau
    // of zero or below gives 1.
    m_share = tauS > 0 ? 1 - std::exp(-periodS / tauS) : 1;
}

double FirstOrderLag::Step(double x)
{
    m_y += (x - m_y) * m_share;
    return m_y;
}

void NotchFilter::Configure(double centreHz, double quality, double periodS, bool off)
{
    // A centre below 0.45 of the loop rate stays under half the sample rate; a centre or quality
    // of zero or below also turns the notch off.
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

#include "ScopeProjection.h"

#include <cmath>

namespace {

bool IsUsableScale(double scale)
{
    return scale > 0 && std::isfinite(scale);
}

// std::trunc without a call into the maths library on processors without a rounding instruction: a
// value this large is whole already, and a smaller one converts exactly through 64 bits.
double Truncated(double value)
{
    return std::fabs(value) < 4.5e15 ? double(int64_t(value)) : value;
}

} // namespace

ScopeProjection::ScopeProjection(const PixelRect& plot, const ScopeLevel& shown)
    : m_plot(plot), m_shown(shown)
{
    if (plot.IsEmpty())
        return;
    m_indexScale = shown.index.Span() / plot.Width();
    for (size_t slot = 0; slot < m_channelScale.size(); ++slot)
        m_channelScale[slot] = shown.channel[slot].Span() / plot.Height();
}

double ScopeProjection::ChannelScale(int channel) const
{
    return IsScopeChannel(channel) ? m_channelScale[size_t(channel - 1)] : 0;
}

bool ScopeProjection::MapsTime() const
{
    return !m_plot.IsEmpty() && IsUsableScale(m_indexScale);
}

bool ScopeProjection::MapsChannel(int channel) const
{
    return MapsTime() && IsUsableScale(ChannelScale(channel));
}

double ScopeProjection::ColumnOf(double index) const
{
    return m_plot.left + Truncated((index - m_shown.index.minimum) / m_indexScale);
}

double ScopeProjection::RowOf(int channel, double value) const
{
    const size_t slot = size_t(channel - 1);
    return m_plot.bottom - Truncated((value - m_shown.channel[slot].minimum) / m_channelScale[slot]);
}

double ScopeProjection::IndexAt(int column) const
{
    return m_shown.index.minimum + (column - m_plot.left) * m_indexScale;
}

TraceColumns ScopeProjection::TraceOf(int channel, std::span<const int16_t> samples, double indexFactor) const
{
    TraceColumns columns(m_plot.left, m_plot.IsEmpty() ? m_plot.left - 1 : m_plot.right);
    if (!MapsChannel(channel))
        return columns;
    // ColumnOf and RowOf, with the level's values held in locals for the length of the trace.
    const size_t slot = size_t(channel - 1);
    const double left = m_plot.left;
    const double bottom = m_plot.bottom;
    const double indexMinimum = m_shown.index.minimum;
    const double valueMinimum = m_shown.channel[slot].minimum;
    const double indexScale = m_indexScale;
    const double valueScale = m_channelScale[slot];
    for (size_t i = 0; i < samples.size(); ++i) {
        columns.AddVertex(left + Truncated((double(i) * indexFactor - indexMinimum) / indexScale),
                          bottom - Truncated((samples[i] - valueMinimum) / valueScale));
    }
    return columns;
}

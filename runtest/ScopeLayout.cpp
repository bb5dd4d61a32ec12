// The redraw arithmetic of ScopeModel: margins, plot rectangle, grid, labels, titles and the mapping of
// samples to pixels.
#include "ScopeModel.h"

#include "Quantities.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The last of the candidates that divides the count; 0 when none does.
int LastDivisor(int64_t count, std::initializer_list<int> candidates)
{
    int found = 0;
    for (const int candidate : candidates) {
        if (count % candidate == 0)
            found = candidate;
    }
    return found;
}

// std::trunc without a call into the maths library on processors without a rounding instruction: a
// value this large is whole already, and a smaller one converts exactly through 64 bits.
double Truncated(double value)
{
    return std::fabs(value) < 4.5e15 ? double(int64_t(value)) : value;
}

// Tenths of a span, truncated, in 64 bits: spans of long captures and of large values do not fit 32.
int64_t Tenths(double span)
{
    constexpr double kLimit = 1e15;
    const double tenths = std::trunc(span / 10);
    return std::isnan(tenths) ? 0 : int64_t(std::clamp(tenths, -kLimit, kLimit));
}

} // namespace

int HorizontalSubdivisions(const ValueRange& time)
{
    const int64_t count = Tenths(time.Span());
    if (count <= 2)
        return 1;
    const int divisor = LastDivisor(count, {2, 3, 4, 5, 6, 7});
    return divisor != 0 ? divisor : 2;
}

int VerticalSubdivisions(const ValueRange& channel1, int previous)
{
    const int64_t count = Tenths(std::fabs(channel1.Span()));
    if (count >= 50)
        return 2;
    if (count <= 2)
        return 1;
    const int divisor = LastDivisor(count, {3, 4, 5, 6, 7});
    if (divisor == 0)
        return previous;
    return divisor == 7 ? 2 : divisor;
}

int ChannelLabelDecimals(int level)
{
    return std::min(level, 3);
}

QString FormatScopeLabel(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

ScopeFrame ScopeModel::Layout(const ScopeTextMeasure& measure, QSize client)
{
    const ScopeLevel& level = CurrentLevel();
    const int decimals = ChannelLabelDecimals(m_level);

    std::array<int, kChannelCount> labelWidth{};
    for (size_t slot = 0; slot < kChannelCount; ++slot) {
        const QString top = FormatScopeLabel(level.channel[slot].maximum, decimals);
        const QString bottom = FormatScopeLabel(level.channel[slot].minimum, decimals);
        labelWidth[slot] = std::max(measure.LabelSize(top).width(), measure.LabelSize(bottom).width());
    }
    const QSize zero = measure.LabelSize(QStringLiteral("0"));
    const int cw = zero.width();
    const int ch = zero.height();
    const int timeLabelHeight =
        measure.LabelSize(FormatScopeLabel(m_timePerSample * level.index.maximum, m_level)).height();
    const int unitHeight = measure.LabelSize(m_unitTitle).height();

    PixelRect plot{labelWidth[0] + labelWidth[3] + 3 * cw, ch,
                   client.width() - (labelWidth[1] + labelWidth[2] + 5 * cw),
                   client.height() - (timeLabelHeight + unitHeight + ch)};
    // Ten rows of equal whole pixels: the spare rows go above the plot.
    if (plot.Height() >= 0)
        plot.top += plot.Height() % 10 + 10;
    m_plot = plot;

    ScopeFrame frame;
    frame.client = client;
    frame.plot = plot;
    if (plot.IsEmpty())
        return frame;

    m_indexScale = level.index.Span() / plot.Width();
    for (size_t slot = 0; slot < kChannelCount; ++slot)
        m_channelScale[slot] = level.channel[slot].Span() / plot.Height();

    // Grid: ten major divisions each way, each cut into minor subdivisions that follow the ranges.
    const int horizontal = HorizontalSubdivisions(level.time);
    m_verticalSubdivisions = ::VerticalSubdivisions(level.channel[0], m_verticalSubdivisions);
    const int dx = plot.Width() / 10;
    const int dy = plot.Height() / 10;
    for (int j = 1; j < 10 * horizontal; ++j)
        frame.minorColumns.push_back(plot.left + int(j * (double(dx) / horizontal)));
    for (int j = 1; j < 10 * m_verticalSubdivisions; ++j)
        frame.minorRows.push_back(plot.top + int(j * (double(dy) / m_verticalSubdivisions)));
    for (int j = 1; j <= 9; ++j) {
        frame.majorColumns.push_back(plot.left + j * dx);
        frame.majorRows.push_back(plot.top + j * dy);
    }

    // Time axis: the unit under the middle, eleven whole-millisecond labels, the last centred on the
    // plot's right edge and the others set off to the left of their grid line.
    const QSize unitSize = measure.LabelSize(m_unitTitle);
    frame.texts.push_back(
        {m_unitTitle, {plot.left + (plot.Width() - unitSize.width()) / 2, plot.bottom + 3 * (ch / 2)}});
    for (int j = 10; j >= 0; --j) {
        const double value = level.time.maximum - (10 - j) * (level.time.Span() / 10);
        const QString text = FormatScopeLabel(value, 0);
        const int width = measure.LabelSize(text).width();
        const int x = j == 10 ? plot.right - width / 2 : plot.left + j * dx - int(width / 1.4);
        frame.texts.push_back({text, {x, plot.bottom + ch / 2}});
    }

    // Value axes: channel 1 right-aligned left of the plot, channel 4 at the window's left edge,
    // channel 2 right of the plot and channel 3 beyond channel 2's labels.
    for (int channel = 1; channel <= kChannelCount; ++channel) {
        if (!IsChannelDrawn(channel))
            continue;
        const size_t slot = size_t(channel - 1);
        const ValueRange& range = level.channel[slot];
        const double step = std::fabs(range.Span()) / 10;
        // Channel 3 goes beyond channel 2's widest label: a zoomed range's bottom label (say "0.0") can
        // be much narrower than its top one, and channel 3's labels would cover channel 2's.
        if (channel == 2)
            m_channel2LabelWidth = labelWidth[slot];
        for (int j = 0; j <= 10; ++j) {
            const QString text = FormatScopeLabel(range.maximum - j * step, decimals);
            const QSize size = measure.LabelSize(text);
            const int y = plot.top + j * dy - size.height() / 2;
            int x = 5;
            if (channel == 1)
                x = plot.left - size.width() - 5;
            else if (channel == 2)
                x = plot.right + 8;
            else if (channel == 3)
                x = plot.right + m_channel2LabelWidth + 18;
            frame.texts.push_back({text, {x, y}, channel});
        }
        const QString title = QuantityName(ChannelCode(channel));
        const int titleWidth = measure.TitleSize(title).width();
        const QPoint titleAt[kChannelCount] = {{plot.left - titleWidth / 3, 3},
                                               {client.width() - titleWidth - 15, 3},
                                               {client.width() - titleWidth - 5, plot.bottom + 20},
                                               {5, plot.bottom + 20}};
        frame.texts.push_back({title, titleAt[slot], channel, ScopeText::Font::Title});
    }
    return frame;
}

double ScopeModel::ColumnOf(double index) const
{
    return m_plot.left + Truncated((index - CurrentLevel().index.minimum) / m_indexScale);
}

double ScopeModel::RowOf(int channel, double value) const
{
    const size_t slot = size_t(channel - 1);
    return m_plot.bottom - Truncated((value - CurrentLevel().channel[slot].minimum) / m_channelScale[slot]);
}

TraceColumns ScopeModel::NewColumns() const
{
    return TraceColumns(m_plot.left, m_plot.IsEmpty() ? m_plot.left - 1 : m_plot.right);
}

void ScopeModel::AddTraceVertices(TraceColumns& columns, int channel, const Trace& points, size_t count,
                                  double indexFactor) const
{
    // ColumnOf and RowOf, with the level's values held in locals for the length of the trace.
    const size_t slot = size_t(channel - 1);
    const double left = m_plot.left;
    const double bottom = m_plot.bottom;
    const double indexMinimum = CurrentLevel().index.minimum;
    const double valueMinimum = CurrentLevel().channel[slot].minimum;
    const double indexScale = m_indexScale;
    const double valueScale = m_channelScale[slot];
    for (size_t i = 0; i < count; ++i) {
        columns.AddVertex(left + Truncated((points[i].index * indexFactor - indexMinimum) / indexScale),
                          bottom - Truncated((points[i].value - valueMinimum) / valueScale));
    }
}

bool ScopeModel::CanDraw(int channel) const
{
    if (channel < 1 || channel > kChannelCount || m_plot.IsEmpty() || !(m_indexScale > 0) ||
        !std::isfinite(m_indexScale))
        return false;
    const double scale = m_channelScale[size_t(channel - 1)];
    return scale > 0 && std::isfinite(scale);
}

TraceColumns ScopeModel::TraceOf(int channel) const
{
    TraceColumns columns = NewColumns();
    if (CanDraw(channel))
        AddTraceVertices(columns, channel, Points(channel), DrawnPointCount(channel), 1.0);
    return columns;
}

std::vector<TraceColumns> ScopeModel::EarlierTracesOf(int channel) const
{
    std::vector<TraceColumns> traces;
    if (!CanDraw(channel))
        return traces;
    for (const EarlierCapture& earlier : m_earlier) {
        const PreviousCapture& previous = earlier.channels[size_t(channel - 1)];
        if (previous.points.empty() || previous.code == 0 || previous.code != ChannelCode(channel))
            continue;
        // Sample indices of the earlier capture, moved onto the current time base.
        const double indexFactor = previous.timePerSample > 0 && m_timePerSample > 0
                                       ? previous.timePerSample / m_timePerSample
                                       : 1.0;
        traces.push_back(NewColumns());
        AddTraceVertices(traces.back(), channel, previous.points, previous.points.size(), indexFactor);
    }
    return traces;
}

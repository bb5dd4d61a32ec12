#include "ScopeLayout.h"

#include "Quantities.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// A title keeps this far from the window's edges, clear of the frame line drawn along them.
constexpr int kTitleInset = 2;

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

// Tenths of a span, truncated, in 64 bits: spans of long captures and of large values do not fit 32.
int64_t Tenths(double span)
{
    constexpr double kLimit = 1e15;
    const double tenths = std::trunc(span / 10);
    return std::isnan(tenths) ? 0 : int64_t(std::clamp(tenths, -kLimit, kLimit));
}

// Per channel, the width of the wider of its top and bottom labels.
std::array<int, 4> LabelWidths(const ScopeLevel& shown, int decimals, const ScopeTextMeasure& measure)
{
    std::array<int, 4> widths{};
    for (size_t slot = 0; slot < widths.size(); ++slot) {
        const QString top = FormatScopeLabel(shown.channel[slot].maximum, decimals);
        const QString bottom = FormatScopeLabel(shown.channel[slot].minimum, decimals);
        widths[slot] = std::max(measure.LabelSize(top).width(), measure.LabelSize(bottom).width());
    }
    return widths;
}

// The client area less margins for the labels of every channel, drawn or not, and for the time axis;
// the rows that do not make ten equal divisions go above the plot.
PixelRect PlotRect(const ScopeChannels& channels, const ScopeLevel& shown, int zoomLevel,
                   const ScopeTextMeasure& measure, QSize client, const std::array<int, 4>& labelWidths)
{
    const QSize zero = measure.LabelSize(QStringLiteral("0"));
    const int timeLabelHeight =
        measure.LabelSize(FormatScopeLabel(channels.TimePerSample() * shown.index.maximum, zoomLevel))
            .height();
    const int unitHeight = measure.LabelSize(channels.UnitTitle()).height();
    PixelRect plot{labelWidths[0] + labelWidths[3] + 3 * zero.width(), zero.height(),
                   client.width() - (labelWidths[1] + labelWidths[2] + 5 * zero.width()),
                   client.height() - (timeLabelHeight + unitHeight + zero.height())};
    if (plot.Height() >= 0)
        plot.top += plot.Height() % 10 + 10;
    return plot;
}

// Ten major divisions each way, each cut into minor subdivisions that follow the ranges.
void AddGrid(ScopeFrame& frame, const ScopeLevel& shown, int previousVertical)
{
    const PixelRect& plot = frame.projection.Plot();
    const int horizontal = HorizontalSubdivisions(shown.time);
    frame.verticalSubdivisions = VerticalSubdivisions(shown.channel[0], previousVertical);
    const int vertical = frame.verticalSubdivisions;
    const int dx = plot.Width() / 10;
    const int dy = plot.Height() / 10;
    for (int j = 1; j < 10 * horizontal; ++j)
        frame.minorColumns.push_back(plot.left + int(j * (double(dx) / horizontal)));
    for (int j = 1; j < 10 * vertical; ++j)
        frame.minorRows.push_back(plot.top + int(j * (double(dy) / vertical)));
    for (int j = 1; j <= 9; ++j) {
        frame.majorColumns.push_back(plot.left + j * dx);
        frame.majorRows.push_back(plot.top + j * dy);
    }
}

// The unit under the middle of the plot, and eleven whole-millisecond labels: the last centred on the
// plot's right edge, the others set off to the left of their grid line.
void AddTimeAxis(ScopeFrame& frame, const ValueRange& time, const QString& unit,
                 const ScopeTextMeasure& measure)
{
    const PixelRect& plot = frame.projection.Plot();
    const int ch = measure.LabelSize(QStringLiteral("0")).height();
    const int dx = plot.Width() / 10;
    const QSize unitSize = measure.LabelSize(unit);
    frame.texts.push_back(
        {unit, {plot.left + (plot.Width() - unitSize.width()) / 2, plot.bottom + 3 * (ch / 2)}});
    for (int j = 10; j >= 0; --j) {
        const QString text = FormatScopeLabel(time.maximum - (10 - j) * (time.Span() / 10), 0);
        const int width = measure.LabelSize(text).width();
        const int x = j == 10 ? plot.right - width / 2 : plot.left + j * dx - int(width / 1.4);
        frame.texts.push_back({text, {x, plot.bottom + ch / 2}});
    }
}

// Where a channel's title goes: channel 1 over its labels left of the plot, channel 2 at the top right,
// channels 3 and 4 under the time axis at the right and left. Never cut by the window's edges: a title
// wider than its place moves inwards.
QPoint TitlePlace(int channel, const PixelRect& plot, QSize client, QSize title)
{
    const QPoint places[] = {{plot.left - title.width() / 3, 3},
                             {client.width() - title.width() - 15, 3},
                             {client.width() - title.width() - 5, plot.bottom + 20},
                             {5, plot.bottom + 20}};
    const QPoint place = places[channel - 1];
    const int x = std::max(kTitleInset, std::min(place.x(), client.width() - title.width() - kTitleInset));
    const int y = std::max(kTitleInset, std::min(place.y(), client.height() - title.height() - kTitleInset));
    return {x, y};
}

// Eleven labels from the range's maximum down to its minimum, one on each major row, and the title:
// channel 1 right-aligned left of the plot, channel 2 right of the plot, channel 3 beyond channel 2's
// labels and channel 4 at the window's left edge.
void AddChannelAxis(ScopeFrame& frame, int channel, const ValueRange& range, int decimals,
                    const QString& title, const ScopeTextMeasure& measure)
{
    const PixelRect& plot = frame.projection.Plot();
    const int dy = plot.Height() / 10;
    const double step = std::fabs(range.Span()) / 10;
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
            x = plot.right + frame.channel2LabelWidth + 18;
        frame.texts.push_back({text, {x, y}, channel});
    }
    const QPoint titleAt = TitlePlace(channel, plot, frame.client, measure.TitleSize(title));
    frame.texts.push_back({title, titleAt, channel, ScopeText::Font::Title});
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

ScopeFrame LayOutScope(const ScopeChannels& channels, const ScopeLevel& shown, int zoomLevel,
                       const ScopeTextMeasure& measure, QSize client, const ScopeFrame& previous)
{
    const int decimals = ChannelLabelDecimals(zoomLevel);
    const std::array<int, 4> labelWidths = LabelWidths(shown, decimals, measure);
    ScopeFrame frame;
    frame.client = client;
    frame.projection =
        ScopeProjection(PlotRect(channels, shown, zoomLevel, measure, client, labelWidths), shown);
    frame.verticalSubdivisions = previous.verticalSubdivisions;
    frame.channel2LabelWidth = previous.channel2LabelWidth;
    if (frame.projection.Plot().IsEmpty())
        return frame;

    AddGrid(frame, shown, previous.verticalSubdivisions);
    AddTimeAxis(frame, shown.time, channels.UnitTitle(), measure);
    // Channel 3 goes beyond channel 2's widest label: a zoomed range's bottom label (say "0.0") can be
    // much narrower than its top one, and channel 3's labels would cover channel 2's.
    if (channels.IsChannelDrawn(2))
        frame.channel2LabelWidth = labelWidths[1];
    for (int channel = 1; channel <= ScopeChannels::kChannelCount; ++channel) {
        if (channels.IsChannelDrawn(channel))
            AddChannelAxis(frame, channel, shown.channel[size_t(channel - 1)], decimals,
                           QuantityName(channels.ChannelCode(channel)), measure);
    }
    return frame;
}

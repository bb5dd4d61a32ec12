/*
 * Builds the cursor readout as a list of lines. The first line gives the cursors' times, each
 * cursor index multiplied by the channels' time per sample. Each drawn channel then gets one line
 * with its values at the cursors and their difference. When both cursors are placed and the
 * measured channel is drawn, two more lines follow, built from MeasureStep over the samples
 * between the cursors. A value that cannot be had is written as kNoValue rather than dropped, so
 * its label still appears.
 */
#include "ScopeReadout.h"

#include "CLanguageManager.h"
#include "Quantities.h"
#include "ScopeLayout.h"

#include <algorithm>

namespace {

const QString kGap = QStringLiteral("   ");
const QString kNoValue = QStringLiteral("\u2014");
// Marks the measured channel's line and its step-response lines.
const QString kMeasuredMarker = QStringLiteral("\u25B8 ");

// Two decimals, then whatever UnitTitle gives; e.g. 1.5 becomes "1.50 " followed by the unit.
QString Milliseconds(double ms, const QString& unit)
{
    return QString::number(ms, 'f', 2) + QLatin1Char(' ') + unit;
}

QString Labelled(const QString& label, const QString& value)
{
    return label + QLatin1Char(' ') + value;
}

// An empty value never reaches format and becomes kNoValue.
QString Optional(const std::optional<double>& value, const std::function<QString(double)>& format)
{
    return value ? format(*value) : kNoValue;
}

QString TimeLine(const ScopeChannels& channels, std::optional<int> a, std::optional<int> b)
{
    const QString& unit = channels.UnitTitle();
    const double ms = channels.TimePerSample();
    QStringList parts;
    if (a)
        parts << Labelled(QStringLiteral("A"), Milliseconds(*a * ms, unit));
    if (b)
        parts << Labelled(QStringLiteral("B"), Milliseconds(*b * ms, unit));
    if (a && b)
        parts << Labelled(QStringLiteral("\u0394"), Milliseconds((*b - *a) * ms, unit));
    return parts.join(kGap);
}

QString ValueLine(const ScopeChannels& channels, int channel, int decimals, std::optional<int> a,
                  std::optional<int> b)
{
    // Nothing when the cursor is not placed or ValueAt has no value at that index; a float found
    // is widened to double.
    const auto value = [&](std::optional<int> index) -> std::optional<double> {
        if (!index)
            return std::nullopt;
        if (const std::optional<float> v = channels.ValueAt(channel, *index))
            return *v;
        return std::nullopt;
    };
    const auto number = [decimals](double v) { return FormatScopeLabel(v, decimals); };
    const std::optional<double> atA = value(a);
    const std::optional<double> atB = value(b);
    // The line opens with the quantity name for the channel's code. A cursor that is placed but
    // has no value here still gets its label, with kNoValue.
    QStringList parts{QuantityName(channels.ChannelCode(channel))};
    if (a)
        parts << Labelled(QStringLiteral("A"), Optional(atA, number));
    if (b)
        parts << Labelled(QStringLiteral("B"), Optional(atB, number));
    if (a && b) {
        // The difference needs both values; one missing value makes Δ kNoValue.
        const std::optional<double> delta = atA && atB ? std::optional(*atB - *atA) : std::nullopt;
        parts << Labelled(QStringLiteral("\u0394"), Optional(delta, number));
    }
    return parts.join(kGap);
}

} // namespace

std::vector<double> SamplesBetweenCursors(const ScopeChannels& channels, const ScopeCursors& cursors,
                                          int channel)
{
    const std::optional<int> a = cursors.Cursor(ScopeCursor::A);
    const std::optional<int> b = cursors.Cursor(ScopeCursor::B);
    std::vector<double> samples;
    if (!a || !b)
        return samples;
    const std::span<const int16_t> drawn = channels.Samples(channel);
    // The cursors may be in either order. A negative cursor starts at sample 0, and the end is
    // capped at the drawn length. Example: a = 30, b = 10 with 25 samples gives indices 10 to 24;
    // both beyond the end gives nothing.
    const size_t first = size_t(std::max(std::min(*a, *b), 0));
    const size_t end = std::min(size_t(std::max(*a, *b)) + 1, drawn.size());
    for (size_t i = first; i < end; ++i)
        samples.push_back(drawn[i]);
    return samples;
}

std::vector<ReadoutLine> CursorReadout(const ScopeChannels& channels, const ScopeCursors& cursors,
                                       int zoomLevel, std::optional<int> measuredChannel)
{
    const std::optional<int> a = cursors.Cursor(ScopeCursor::A);
    const std::optional<int> b = cursors.Cursor(ScopeCursor::B);
    std::vector<ReadoutLine> lines;
    if (!a && !b)
        return lines;
    const int decimals = ChannelLabelDecimals(zoomLevel);
    lines.push_back({TimeLine(channels, a, b)});
    // All four conditions gate both the marker and the step lines, so one can never appear without
    // the other.
    const bool measuring = a && b && measuredChannel && channels.IsChannelDrawn(*measuredChannel);
    for (int channel = 1; channel <= ScopeChannels::kChannelCount; ++channel) {
        if (channels.IsChannelDrawn(channel)) {
            // Each drawn channel's line carries its number, so it is shown in that channel's
            // colour.
            const QString marker = measuring && channel == *measuredChannel ? kMeasuredMarker : QString();
            lines.push_back({marker + ValueLine(channels, channel, decimals, a, b), channel});
        }
    }
    if (!measuring)
        return lines;
    const std::optional<StepResponse> step =
        MeasureStep(SamplesBetweenCursors(channels, cursors, *measuredChannel), channels.TimePerSample());
    if (!step)
        return lines;
    const QString& unit = channels.UnitTitle();
    const auto ms = [&unit](double v) { return Milliseconds(v, unit); };
    // Overshoot is printed with one decimal and a percent sign.
    const auto percent = [](double v) { return QString::number(v, 'f', 1) + QStringLiteral(" %"); };
    // Rise time and overshoot are optional and show kNoValue when absent, for instance when no
    // step was found.
    lines.push_back(
        {kMeasuredMarker +
             QStringList{Labelled(GetLangText(TextId::RiseTimeLabel), Optional(step->riseTime, ms)),
                         Labelled(GetLangText(TextId::OvershootLabel), Optional(step->overshoot, percent))}
                 .join(kGap),
         *measuredChannel});
    lines.push_back(
        {kMeasuredMarker +
             QStringList{Labelled(GetLangText(TextId::SettlingTimeLabel), Optional(step->settlingTime, ms)),
                         Labelled(GetLangText(TextId::PeakLabel), FormatScopeLabel(step->peak, decimals)),
                         Labelled(GetLangText(TextId::MeanLabel), FormatScopeLabel(step->mean, decimals + 1))}
                 .join(kGap),
         *measuredChannel});
    return lines;
}

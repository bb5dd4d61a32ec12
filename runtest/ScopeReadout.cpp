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

// Each feedback quantity and the command it follows.
struct CommandPair
{
    uint16_t feedback;
    uint16_t command;
};
constexpr CommandPair kCommandPairs[] = {
    {Quantity::SpeedFeedback, Quantity::SpeedCommand},
    {Quantity::PositionFeedback, Quantity::PositionCommand},
    {Quantity::AccelFeedback, Quantity::AccelCommand},
};

QString Milliseconds(double ms, const QString& unit)
{
    return QString::number(ms, 'f', 2) + QLatin1Char(' ') + unit;
}

QString Labelled(const QString& label, const QString& value)
{
    return label + QLatin1Char(' ') + value;
}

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
    QStringList parts{QuantityName(channels.ChannelCode(channel))};
    if (a)
        parts << Labelled(QStringLiteral("A"), Optional(atA, number));
    if (b)
        parts << Labelled(QStringLiteral("B"), Optional(atB, number));
    if (a && b) {
        const std::optional<double> delta = atA && atB ? std::optional(*atB - *atA) : std::nullopt;
        parts << Labelled(QStringLiteral("\u0394"), Optional(delta, number));
    }
    return parts.join(kGap);
}

// The measured channel with what its step is measured against, or that there is no step.
QString ReferenceLine(const ScopeChannels& channels, int channel, int decimals, const StepResponse& step)
{
    QString reference;
    if (!step.hasStep)
        reference = GetLangText(TextId::ReadoutNoStep);
    else if (step.reference == StepResponse::Reference::Command)
        reference = FormatLangText(TextId::ReadoutAgainstCommand,
                                   QuantityName(channels.ChannelCode(*CommandChannelOf(channels, channel))),
                                   FormatScopeLabel(step.final, decimals + 1));
    else
        reference =
            FormatLangText(TextId::ReadoutAgainstSettledMean, FormatScopeLabel(step.final, decimals + 1));
    return kMeasuredMarker + QuantityName(channels.ChannelCode(channel)) + QStringLiteral(": ") + reference;
}

void AppendStepLines(std::vector<ReadoutLine>& lines, const ScopeChannels& channels, int channel,
                     int decimals, const StepResponse& step)
{
    lines.push_back({ReferenceLine(channels, channel, decimals, step), channel});
    if (!step.hasStep)
        return;
    const QString& unit = channels.UnitTitle();
    const auto ms = [&unit](double v) { return Milliseconds(v, unit); };
    const auto percent = [](double v) { return QString::number(v, 'f', 1) + QStringLiteral(" %"); };
    lines.push_back(
        {kMeasuredMarker +
             QStringList{Labelled(GetLangText(TextId::RiseTimeLabel), Optional(step.riseTime, ms)),
                         Labelled(GetLangText(TextId::OvershootLabel), Optional(step.overshoot, percent))}
                 .join(kGap),
         channel});
    lines.push_back(
        {kMeasuredMarker +
             QStringList{Labelled(GetLangText(TextId::SettlingTimeLabel), Optional(step.settlingTime, ms)),
                         Labelled(GetLangText(TextId::PeakLabel), FormatScopeLabel(step.peak, decimals)),
                         Labelled(GetLangText(TextId::MeanLabel), FormatScopeLabel(step.mean, decimals + 1))}
                 .join(kGap),
         channel});
}

// The measured channel's step between the cursors, when both are placed and the channel is drawn.
std::optional<StepResponse> StepBetweenCursors(const ScopeChannels& channels, const ScopeCursors& cursors,
                                               std::optional<int> measuredChannel)
{
    const std::optional<int> a = cursors.Cursor(ScopeCursor::A);
    const std::optional<int> b = cursors.Cursor(ScopeCursor::B);
    if (!a || !b || !measuredChannel || !channels.IsChannelDrawn(*measuredChannel))
        return std::nullopt;
    return MeasureChannel(channels, *measuredChannel, std::min(*a, *b), std::max(*a, *b));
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
    const size_t first = size_t(std::max(std::min(*a, *b), 0));
    const size_t end = std::min(size_t(std::max(*a, *b)) + 1, drawn.size());
    for (size_t i = first; i < end; ++i)
        samples.push_back(drawn[i]);
    return samples;
}

std::optional<int> CommandChannelOf(const ScopeChannels& channels, int channel)
{
    const uint32_t code = channels.ChannelCode(channel);
    for (const CommandPair& pair : kCommandPairs) {
        if (pair.feedback != code)
            continue;
        for (int other = 1; other <= ScopeChannels::kChannelCount; ++other) {
            if (channels.ChannelCode(other) == pair.command && !channels.Samples(other).empty())
                return other;
        }
    }
    return std::nullopt;
}

std::optional<int> DefaultMeasuredChannel(const ScopeChannels& channels)
{
    std::optional<int> firstDrawn;
    for (int channel = 1; channel <= ScopeChannels::kChannelCount; ++channel) {
        if (!channels.IsChannelDrawn(channel))
            continue;
        if (CommandChannelOf(channels, channel))
            return channel;
        if (!firstDrawn)
            firstDrawn = channel;
    }
    return firstDrawn;
}

std::optional<StepResponse> MeasureChannel(const ScopeChannels& channels, int channel, int first, int last)
{
    const std::span<const int16_t> drawn = channels.Samples(channel);
    std::vector<double> samples;
    const size_t begin = size_t(std::max(first, 0));
    const size_t end = std::min(size_t(std::max(last, 0)) + 1, drawn.size());
    for (size_t i = begin; i < end; ++i)
        samples.push_back(drawn[i]);
    std::optional<double> commandFinal;
    if (const std::optional<int> command = CommandChannelOf(channels, channel)) {
        if (const std::optional<float> value = channels.ValueAt(*command, last))
            commandFinal = *value;
    }
    return MeasureStep(samples, channels.TimePerSample(), commandFinal);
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
    const std::optional<StepResponse> step = StepBetweenCursors(channels, cursors, measuredChannel);
    for (int channel = 1; channel <= ScopeChannels::kChannelCount; ++channel) {
        if (channels.IsChannelDrawn(channel)) {
            const QString marker = step && channel == *measuredChannel ? kMeasuredMarker : QString();
            lines.push_back({marker + ValueLine(channels, channel, decimals, a, b), channel});
        }
    }
    if (step)
        AppendStepLines(lines, channels, *measuredChannel, decimals, *step);
    return lines;
}

std::optional<double> ReadoutReference(const ScopeChannels& channels, const ScopeCursors& cursors,
                                       std::optional<int> measuredChannel)
{
    const std::optional<StepResponse> step = StepBetweenCursors(channels, cursors, measuredChannel);
    if (!step || !step->hasStep)
        return std::nullopt;
    return step->final;
}

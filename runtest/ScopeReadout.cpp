#include "ScopeReadout.h"

#include "CLanguageManager.h"
#include "Quantities.h"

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

QString TimeLine(const ScopeModel& model, std::optional<int> a, std::optional<int> b)
{
    const QString& unit = model.UnitTitle();
    const double ms = model.TimePerSample();
    QStringList parts;
    if (a)
        parts << Labelled(QStringLiteral("A"), Milliseconds(*a * ms, unit));
    if (b)
        parts << Labelled(QStringLiteral("B"), Milliseconds(*b * ms, unit));
    if (a && b)
        parts << Labelled(QStringLiteral("\u0394"), Milliseconds((*b - *a) * ms, unit));
    return parts.join(kGap);
}

QString ValueLine(const ScopeModel& model, int channel, std::optional<int> a, std::optional<int> b)
{
    const int decimals = ChannelLabelDecimals(model.Level());
    const auto value = [&](std::optional<int> index) -> std::optional<double> {
        if (!index)
            return std::nullopt;
        if (const std::optional<float> v = model.ValueAt(channel, *index))
            return *v;
        return std::nullopt;
    };
    const auto number = [decimals](double v) { return FormatScopeLabel(v, decimals); };
    const std::optional<double> atA = value(a);
    const std::optional<double> atB = value(b);
    QStringList parts{QuantityName(model.ChannelCode(channel))};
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
QString ReferenceLine(const ScopeModel& model, int channel, const StepResponse& step)
{
    const int decimals = ChannelLabelDecimals(model.Level()) + 1;
    QString reference;
    if (!step.hasStep)
        reference = GetLangText(TextId::ReadoutNoStep);
    else if (step.reference == StepResponse::Reference::Command)
        reference = FormatLangText(TextId::ReadoutAgainstCommand,
                                   QuantityName(model.ChannelCode(*CommandChannelOf(model, channel))),
                                   FormatScopeLabel(step.final, decimals));
    else
        reference = FormatLangText(TextId::ReadoutAgainstSettledMean, FormatScopeLabel(step.final, decimals));
    return kMeasuredMarker + QuantityName(model.ChannelCode(channel)) + QStringLiteral(": ") + reference;
}

void AppendStepLines(std::vector<ReadoutLine>& lines, const ScopeModel& model, int channel,
                     const StepResponse& step)
{
    lines.push_back({ReferenceLine(model, channel, step), channel});
    if (!step.hasStep)
        return;
    const QString& unit = model.UnitTitle();
    const int decimals = ChannelLabelDecimals(model.Level());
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
std::optional<StepResponse> StepBetweenCursors(const ScopeModel& model, std::optional<int> measuredChannel)
{
    const std::optional<int> a = model.Cursor(ScopeCursor::A);
    const std::optional<int> b = model.Cursor(ScopeCursor::B);
    if (!a || !b || !measuredChannel || !model.IsChannelDrawn(*measuredChannel))
        return std::nullopt;
    return MeasureChannel(model, *measuredChannel, std::min(*a, *b), std::max(*a, *b));
}

} // namespace

std::vector<double> SamplesBetweenCursors(const ScopeModel& model, int channel)
{
    const std::optional<int> a = model.Cursor(ScopeCursor::A);
    const std::optional<int> b = model.Cursor(ScopeCursor::B);
    std::vector<double> samples;
    if (!a || !b)
        return samples;
    const float first = float(std::min(*a, *b));
    const float last = float(std::max(*a, *b));
    const ScopeModel::Trace& points = model.Points(channel);
    const size_t count = model.DrawnPointCount(channel);
    for (size_t i = 0; i < count; ++i) {
        if (points[i].index >= first && points[i].index <= last)
            samples.push_back(points[i].value);
    }
    return samples;
}

std::optional<int> CommandChannelOf(const ScopeModel& model, int channel)
{
    const uint32_t code = model.ChannelCode(channel);
    for (const CommandPair& pair : kCommandPairs) {
        if (pair.feedback != code)
            continue;
        for (int other = 1; other <= ScopeModel::kChannelCount; ++other) {
            if (model.ChannelCode(other) == pair.command && model.DrawnPointCount(other) > 0)
                return other;
        }
    }
    return std::nullopt;
}

std::optional<int> DefaultMeasuredChannel(const ScopeModel& model)
{
    std::optional<int> firstDrawn;
    for (int channel = 1; channel <= ScopeModel::kChannelCount; ++channel) {
        if (!model.IsChannelDrawn(channel))
            continue;
        if (CommandChannelOf(model, channel))
            return channel;
        if (!firstDrawn)
            firstDrawn = channel;
    }
    return firstDrawn;
}

std::optional<StepResponse> MeasureChannel(const ScopeModel& model, int channel, int first, int last)
{
    std::vector<double> samples;
    const ScopeModel::Trace& points = model.Points(channel);
    const size_t count = model.DrawnPointCount(channel);
    for (size_t i = 0; i < count; ++i) {
        if (points[i].index >= float(first) && points[i].index <= float(last))
            samples.push_back(points[i].value);
    }
    std::optional<double> commandFinal;
    if (const std::optional<int> command = CommandChannelOf(model, channel)) {
        if (const std::optional<float> value = model.ValueAt(*command, last))
            commandFinal = *value;
    }
    return MeasureStep(samples, model.TimePerSample(), commandFinal);
}

std::vector<ReadoutLine> CursorReadout(const ScopeModel& model, std::optional<int> measuredChannel)
{
    const std::optional<int> a = model.Cursor(ScopeCursor::A);
    const std::optional<int> b = model.Cursor(ScopeCursor::B);
    std::vector<ReadoutLine> lines;
    if (!a && !b)
        return lines;
    lines.push_back({TimeLine(model, a, b)});
    const std::optional<StepResponse> step = StepBetweenCursors(model, measuredChannel);
    for (int channel = 1; channel <= ScopeModel::kChannelCount; ++channel) {
        if (model.IsChannelDrawn(channel)) {
            const QString marker = step && channel == *measuredChannel ? kMeasuredMarker : QString();
            lines.push_back({marker + ValueLine(model, channel, a, b), channel});
        }
    }
    if (step)
        AppendStepLines(lines, model, *measuredChannel, *step);
    return lines;
}

std::optional<double> ReadoutReference(const ScopeModel& model, std::optional<int> measuredChannel)
{
    const std::optional<StepResponse> step = StepBetweenCursors(model, measuredChannel);
    if (!step || !step->hasStep)
        return std::nullopt;
    return step->final;
}

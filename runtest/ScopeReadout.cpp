#include "ScopeReadout.h"

#include "CLanguageManager.h"
#include "Quantities.h"

#include <algorithm>

namespace {

const QString kGap = QStringLiteral("   ");
const QString kNoValue = QStringLiteral("\u2014");
// Marks the measured channel's line and its step-response lines.
const QString kMeasuredMarker = QStringLiteral("\u25B8 ");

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

std::vector<ReadoutLine> CursorReadout(const ScopeModel& model, std::optional<int> measuredChannel)
{
    const std::optional<int> a = model.Cursor(ScopeCursor::A);
    const std::optional<int> b = model.Cursor(ScopeCursor::B);
    std::vector<ReadoutLine> lines;
    if (!a && !b)
        return lines;
    lines.push_back({TimeLine(model, a, b)});
    const bool measuring = a && b && measuredChannel && model.IsChannelDrawn(*measuredChannel);
    for (int channel = 1; channel <= ScopeModel::kChannelCount; ++channel) {
        if (model.IsChannelDrawn(channel)) {
            const QString marker = measuring && channel == *measuredChannel ? kMeasuredMarker : QString();
            lines.push_back({marker + ValueLine(model, channel, a, b), channel});
        }
    }
    if (!measuring)
        return lines;
    const std::optional<StepResponse> step =
        MeasureStep(SamplesBetweenCursors(model, *measuredChannel), model.TimePerSample());
    if (!step)
        return lines;
    const QString& unit = model.UnitTitle();
    const int decimals = ChannelLabelDecimals(model.Level());
    const auto ms = [&unit](double v) { return Milliseconds(v, unit); };
    const auto percent = [](double v) { return QString::number(v, 'f', 1) + QStringLiteral(" %"); };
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

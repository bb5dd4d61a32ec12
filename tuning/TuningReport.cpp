/*
 * Turns a tuning run's result and the way it ended into two files: an indented JSON document and a
 * Markdown summary with the same base name. TuningReportJson and TuningReportMarkdown read the
 * same TuningReportContent. The helpers above them convert figures, register maps and steps: in
 * JSON, optional figures are rounded to two decimals, and in Markdown they are printed with one
 * decimal and a unit. WriteTuningReport creates the folder and writes the JSON first, then the
 * Markdown, each through SaveAtomically. It returns an empty string on success, or the failing
 * path with its reason.
 */
#include "TuningReport.h"

#include "CaptureCsv.h"
#include "DriveContext.h"
#include "ParameterBackups.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cmath>

namespace {

QJsonValue Optional(const std::optional<double>& value)
{
    // An absent figure becomes JSON null rather than being left out, so every key stays present. A
    // present one is rounded to two decimals: 12.3456 becomes 1234.56, rounds to 1235 and gives
    // 12.35.
    return value ? QJsonValue(std::round(*value * 100) / 100) : QJsonValue();
}

QJsonObject Figures(const StepFigures& figures)
{
    // following_error_pulses is not optional and is written as it is, with no rounding.
    return {{QStringLiteral("overshoot_pct"), Optional(figures.overshootPct)},
            {QStringLiteral("rise_ms"), Optional(figures.riseMs)},
            {QStringLiteral("settling_ms"), Optional(figures.settlingMs)},
            {QStringLiteral("following_error_pulses"), figures.followingErrorPulses}};
}

QJsonObject Gains(const RegisterValues& values)
{
    QJsonObject gains;
    // Values are held unsigned but written through int16_t, so a raw 65535 appears as -1. The keys
    // are decimal register addresses because JSON object keys are strings.
    for (const auto& [address, value] : values)
        gains.insert(QString::number(address), int(int16_t(value)));
    return gains;
}

QJsonArray Steps(const std::vector<TuningStep>& steps)
{
    QJsonArray array;
    for (const TuningStep& step : steps) {
        QJsonArray measured;
        for (const StepFigures& figures : step.measured)
            measured.append(Figures(figures));
        // A step without a prediction gets null for predicted. The measured array holds one object
        // per move, in the order the moves were captured.
        array.append(QJsonObject{{QStringLiteral("what"), step.what},
                                 {QStringLiteral("gains"), Gains(step.gains)},
                                 {QStringLiteral("predicted"),
                                  step.predicted ? QJsonValue(Figures(*step.predicted)) : QJsonValue()},
                                 {QStringLiteral("measured"), measured},
                                 {QStringLiteral("outcome"), step.outcome}});
    }
    return array;
}

QString LimitText(CrossoverLimit limit)
{
    // The text completes the Markdown sentence "The crossover is limited by …" and is also the
    // JSON limited_by value.
    switch (limit) {
    case CrossoverLimit::Margins:
        return QStringLiteral("the margins: a faster settling would need gains that miss phase margin %1° or "
                              "sensitivity peak %2, and the margins win")
            .arg(kTargetPhaseMarginDeg)
            .arg(kTargetSensitivityPeak);
    case CrossoverLimit::RegisterRange:
        return QStringLiteral("the gain register's highest value");
    case CrossoverLimit::BandwidthCap:
        return QStringLiteral("a cap after backing off");
    case CrossoverLimit::Held:
        return QStringLiteral("held: no gains met the margins and the overshoot");
    }
    // Reached only for a value outside the four listed cases, and then yields an empty string.
    return QString();
}

QJsonObject Register(uint16_t address, const TuningReportContent& content)
{
    // Looks the register up in one map: null when the map lacks it, otherwise the value read as
    // signed 16-bit.
    const auto value = [address](const RegisterValues& values) -> QJsonValue {
        const auto found = values.find(address);
        return found == values.end() ? QJsonValue() : QJsonValue(int(int16_t(found->second)));
    };
    // The before value comes from the run's snapshot and the after value from the gains the drive
    // ended with, so a register that the snapshot does not hold shows before as null.
    return {{QStringLiteral("before"), value(content.result.snapshot)},
            {QStringLiteral("after"), value(content.finalGains)}};
}

QString Figure(const std::optional<double>& value, const char* unit)
{
    // One decimal and the unit, so 12.34 with "%" gives "12.3 %". An absent figure prints as a
    // dash.
    return value ? QStringLiteral("%1 %2").arg(*value, 0, 'f', 1).arg(QLatin1String(unit))
                 : QStringLiteral("—");
}

} // namespace

QString TuningOutcomeName(TuningOutcome outcome)
{
    // Failed, and any value outside the enum, fall through to "failed".
    switch (outcome) {
    case TuningOutcome::Accepted:
        return QStringLiteral("accepted");
    case TuningOutcome::Restored:
        return QStringLiteral("restored");
    case TuningOutcome::Failed:
        break;
    }
    return QStringLiteral("failed");
}

QByteArray TuningReportJson(const TuningReportContent& content)
{
    const TuningResult& result = content.result;
    QJsonObject before = Figures(result.before);
    QJsonObject after = Figures(result.after);
    RegisterValues snapshotGains;
    // Only snapshot registers that also appear among the final gains are kept, so before.gains
    // lists no address that after.gains lacks.
    for (const auto& [address, value] : result.snapshot) {
        if (content.finalGains.count(address))
            snapshotGains[address] = value;
    }
    int identificationMoves = 0;
    // The before figures come from the identification moves only. This count adds up the measured
    // moves of every step named identify, while after.moves is the whole run's total.
    for (const TuningStep& step : result.steps)
        identificationMoves += step.what == QLatin1String("identify") ? int(step.measured.size()) : 0;
    before.insert(QStringLiteral("moves"), identificationMoves);
    before.insert(QStringLiteral("gains"), Gains(snapshotGains));
    after.insert(QStringLiteral("moves"), result.moves);
    after.insert(QStringLiteral("gains"), Gains(content.finalGains));
    QJsonObject gains;
    for (const auto& [address, value] : content.finalGains)
        gains.insert(QString::number(address), Register(address, content));
    QJsonArray proposal;
    for (const ProposedValue& value : result.proposal)
        proposal.append(QJsonObject{{QStringLiteral("register"), value.address},
                                    {QStringLiteral("value"), value.value},
                                    {QStringLiteral("rule"), value.rule},
                                    {QStringLiteral("figure"), value.figure}});
    // Firmware is read as signed 16-bit before FirmwareVersionText formats it. The delay is
    // converted from seconds to milliseconds and the test move's acceleration from hundredths to
    // whole units.
    const QJsonObject report{
        {QStringLiteral("drive"),
         QJsonObject{{QStringLiteral("code"), result.driveCode},
                     {QStringLiteral("firmware"), FirmwareVersionText(int16_t(result.firmware))}}},
        {QStringLiteral("loop"),
         result.loop == TunedLoop::Speed ? QStringLiteral("speed") : QStringLiteral("position")},
        {QStringLiteral("envelope"),
         QJsonObject{{QStringLiteral("travel_rev"), result.envelope.travelRevolutions},
                     {QStringLiteral("max_speed_rpm"), result.envelope.maxSpeedRpm},
                     {QStringLiteral("max_current_ma"), result.envelope.maxCurrentMa},
                     {QStringLiteral("move_budget"), result.envelope.moveBudget}}},
        {QStringLiteral("backup"), result.backupPath},
        {QStringLiteral("plant"), QJsonObject{{QStringLiteral("gain_rad_s2_per_a"), result.plant.gain},
                                              {QStringLiteral("friction_a"), result.plant.coulombA},
                                              {QStringLiteral("delay_ms"), result.plant.delayS * 1000},
                                              {QStringLiteral("resonance_hz"), result.plant.resonanceHz}}},
        {QStringLiteral("test_move"),
         QJsonObject{{QStringLiteral("speed_rpm"), result.testMove.speedRpm},
                     {QStringLiteral("accel_r_s2"), result.testMove.accelCenti / 100.0}}},
        {QStringLiteral("margins"),
         QJsonObject{{QStringLiteral("phase_margin_deg"), result.margins.phaseMarginDeg},
                     {QStringLiteral("sensitivity_peak"), result.margins.sensitivityPeak},
                     {QStringLiteral("crossover_rad_s"), result.margins.crossoverRadS}}},
        {QStringLiteral("limited_by"), LimitText(result.limit)},
        {QStringLiteral("before"), before},
        {QStringLiteral("after"), after},
        {QStringLiteral("gains"), gains},
        {QStringLiteral("proposal"), proposal},
        {QStringLiteral("steps"), Steps(result.steps)},
        {QStringLiteral("moves"), result.moves},
        {QStringLiteral("elapsed_s"), result.elapsedS},
        {QStringLiteral("stored"), content.stored},
        {QStringLiteral("outcome"), TuningOutcomeName(content.outcome)},
        {QStringLiteral("reason"), content.reason},
    };
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

QString TuningReportMarkdown(const TuningReportContent& content)
{
    const TuningResult& result = content.result;
    QString text;
    QTextStream out(&text);
    out << "# Tuning of drive " << result.driveCode << " ("
        << (result.loop == TunedLoop::Speed ? "speed" : "position") << " loop)\n\n";
    out << "Outcome: **" << TuningOutcomeName(content.outcome) << "**";
    // The reason follows a dash only when there is one, and the stored note appears only when the
    // parameters were stored.
    if (!content.reason.isEmpty())
        out << " — " << content.reason;
    out << (content.stored ? " (stored in the drive)" : "") << "\n\n";
    out << "Envelope: ±" << result.envelope.travelRevolutions << " revolutions, "
        << result.envelope.maxSpeedRpm << " rpm, current "
        << (result.envelope.maxCurrentMa > 0
                ? QString::number(result.envelope.maxCurrentMa) + QStringLiteral(" mA")
                : QStringLiteral("the rated"))
        << ", " << result.moves << " of " << result.envelope.moveBudget << " moves. Backup: `"
        << result.backupPath << "`\n\n";
    out << "Plant: gain " << QString::number(result.plant.gain, 'f', 0) << " rad/s² per A, friction "
        << QString::number(result.plant.coulombA, 'f', 3) << " A, delay "
        << QString::number(result.plant.delayS * 1000, 'f', 1) << " ms"
        << (result.plant.resonanceHz > 0
                ? QStringLiteral(", resonance %1 Hz").arg(result.plant.resonanceHz, 0, 'f', 0)
                : QString())
        << ".\n\n";
    out << "| | Overshoot | Rise | Settling |\n|---|---|---|---|\n";
    out << "| Before | " << Figure(result.before.overshootPct, "%") << " | "
        << Figure(result.before.riseMs, "ms") << " | " << Figure(result.before.settlingMs, "ms") << " |\n";
    out << "| After | " << Figure(result.after.overshootPct, "%") << " | "
        << Figure(result.after.riseMs, "ms") << " | " << Figure(result.after.settlingMs, "ms") << " |\n\n";
    out << "| Register | Before | After |\n|---|---|---|\n";
    // Rows follow finalGains, and a register missing from the snapshot shows a dash under Before.
    // Both columns are printed as signed 16-bit.
    for (const auto& [address, value] : content.finalGains) {
        const auto before = result.snapshot.find(address);
        out << "| " << address << " | "
            << (before != result.snapshot.end() ? QString::number(int16_t(before->second))
                                                : QStringLiteral("—"))
            << " | " << int16_t(value) << " |\n";
    }
    out << "\nThe crossover is limited by " << LimitText(result.limit) << ". Phase margin "
        << QString::number(result.margins.phaseMarginDeg, 'f', 0) << "°, sensitivity peak "
        << QString::number(result.margins.sensitivityPeak, 'f', 2) << ".\n\n## Proposal\n\n";
    for (const ProposedValue& value : result.proposal)
        out << "- register " << value.address << " = " << value.value << ": " << value.rule << " ("
            << value.figure << ")\n";
    out << "\n## Steps\n\n| Step | Gains | Predicted overshoot | Measured overshoots | Outcome "
           "|\n|---|---|---|---|---|\n";
    // One row per step: its gains as address=value pairs, the predicted overshoot or a dash, and
    // every measured overshoot in capture order.
    for (const TuningStep& step : result.steps) {
        QStringList gains, measured;
        for (const auto& [address, value] : step.gains)
            gains << QStringLiteral("%1=%2").arg(address).arg(int16_t(value));
        for (const StepFigures& figures : step.measured)
            measured << Figure(figures.overshootPct, "%");
        out << "| " << step.what << " | " << gains.join(QStringLiteral(", ")) << " | "
            << (step.predicted ? Figure(step.predicted->overshootPct, "%") : QStringLiteral("—")) << " | "
            << measured.join(QStringLiteral(", ")) << " | " << step.outcome << " |\n";
    }
    return text;
}

QString DefaultTuningReportPath(uint16_t driveCode, const QDateTime& time)
{
    // The stamp format sorts in time order. For drive code 305 the name is tune-305-<stamp>.json
    // inside BackupFolder().
    return QDir(BackupFolder())
        .filePath(QStringLiteral("tune-%1-%2.json")
                      .arg(driveCode)
                      .arg(time.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
}

QString MarkdownPathOf(const QString& jsonPath)
{
    const QFileInfo info(jsonPath);
    // completeBaseName drops only the last suffix, so /b/tune-5-x.json becomes /b/tune-5-x.md, and
    // a name with more dots keeps them.
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".md"));
}

QString WriteTuningReport(const TuningReportContent& content, const QString& path)
{
    // mkpath also succeeds when the folder already exists. Its result is not used here.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray json = TuningReportJson(content);
    QString failure =
        SaveAtomically(path, [&json](QIODevice& device) { return device.write(json) == json.size(); });
    // When the JSON cannot be saved, the Markdown is not attempted.
    if (!failure.isEmpty())
        return QStringLiteral("%1: %2").arg(path, failure);
    const QByteArray markdown = TuningReportMarkdown(content).toUtf8();
    const QString markdownPath = MarkdownPathOf(path);
    failure = SaveAtomically(
        markdownPath, [&markdown](QIODevice& device) { return device.write(markdown) == markdown.size(); });
    // An empty string means both files were written. Otherwise the Markdown path is put before its
    // reason.
    return failure.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(markdownPath, failure);
}

// The report of a tuning run: one JSON file and a readable Markdown file beside it, next to the backups
// unless a path is given. The JSON holds the drive, the envelope, the plant identified, the `before`
// and `after` figures (overshoot_pct, rise_ms, settling_ms as the scope's readout measures them, the
// moves and the gains), each register's value before and after, every step with its gains, predicted
// and measured figures, each proposal with its rule and the figure it came from, and the outcome.
#pragma once

#include "TuningTypes.h"

#include <QByteArray>
#include <QString>

// How a run ended for the drive.
enum class TuningOutcome
{
    Accepted, // the tuned gains stay (stored or not)
    Restored, // the snapshot is back, confirmed by read-back
    Failed,   // neither: the reason says what the drive holds
};

QString TuningOutcomeName(TuningOutcome outcome); // "accepted", "restored", "failed"

struct TuningReportContent
{
    TuningResult result;
    TuningOutcome outcome = TuningOutcome::Failed;
    QString reason;
    RegisterValues finalGains; // the tuned registers as the drive holds them at the end
    bool stored = false;       // the parameters were stored (register 12)
};

QByteArray TuningReportJson(const TuningReportContent& content);
QString TuningReportMarkdown(const TuningReportContent& content);

// The report's default path: tune-<drive code>-<yyyyMMdd-HHmmss>.json in the backup folder.
QString DefaultTuningReportPath(uint16_t driveCode, const QDateTime& time);
// Writes the JSON to `path` and the Markdown beside it (the same name ending in .md); the reason when
// either could not be written.
QString WriteTuningReport(const TuningReportContent& content, const QString& path);
// Where the Markdown of a report at `path` goes.
QString MarkdownPathOf(const QString& jsonPath);

// The tuning assistant's workflow over the drive session: a run inside the envelope the user
// confirmed (RunTuning, one exclusive job), then the user's decision, and on every other way out the
// snapshot restored and confirmed by read-back. The assistant's page and the command-line tool run the
// same.
//
//     Idle ─Start─▶ Running ─tuned─▶ Tuned ─Accept─▶ Done (accepted)
//                      │                 └─RollBack─▶ Restoring ─▶ Done (restored)
//                      └─Cancel, failure, alarm, lost drive─▶ Restoring ─▶ Done (restored or failed)
//                      a lost drive: Restoring ─▶ RestorePending ─link back or retry─▶ Restoring
//
// Nothing is stored (register 12) before Accept asks for it. Closing the page is Close: it cancels a run
// and restores, or rolls back tuned gains not accepted. Every end writes the report.
#pragma once

#include "DriveSnapshot.h"
#include "TuningReport.h"
#include "TuningRun.h"

#include <QObject>
#include <QTimer>

class CADO;
class DriveSession;

class TuningAssistant : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Idle,
        Running,
        Tuned, // waiting for Accept or RollBack
        Restoring,
        // The drive is lost: the snapshot goes back when the link watch finds it again, or at the next
        // retry (a drive that fell silent on a port that stayed).
        RestorePending,
        Done,
    };

    TuningAssistant(DriveSession& session, CADO& database, QObject* parent = nullptr);

    // Starts a run inside the envelope the user has confirmed. False, with the problem said, when the
    // envelope cannot be used, the drive type's table cannot be read for the backup, or a run is on.
    bool Start(const SafetyEnvelope& envelope);
    // A run stops within one exchange; the snapshot is restored then.
    void Cancel();
    // Keeps the tuned gains; with `store`, the drive stores its parameters (register 12).
    void Accept(bool store);
    // Restores the snapshot in place of the tuned gains.
    void RollBack();
    // The page closes: a run is cancelled, tuned gains not accepted are rolled back.
    void Close();

    // Where the report goes at the end: by default beside the backups (DefaultTuningReportPath).
    void SetReportPath(const QString& path) { m_reportPath = path; }
    // The report written at the end, and why it could not be when it could not.
    const QString& ReportPath() const { return m_writtenReport; }
    const QString& ReportFailure() const { return m_reportFailure; }

    State CurrentState() const { return m_state; }
    const TuningResult& Result() const { return m_result; }
    // What the report says: the result, the outcome and the gains the drive ended with.
    const TuningReportContent& Report() const { return m_report; }

signals:
    void Said(const QString& text);
    void Predicted(const TuningPrediction& prediction);
    void Measured(const TuningMeasurement& measurement);
    void StateChanged(TuningAssistant::State state);
    // The end: accepted, restored or failed, with the reason.
    void Finished(TuningOutcome outcome, const QString& reason);

private:
    void SetState(State state);
    void RunEnded(const LinkStatus& outcome);
    void Restore(const QString& reason);
    void RestoreEnded(const ConfirmedWrite& written);
    void Finish(TuningOutcome outcome, const QString& reason, const RegisterValues& gains);
    TuningRequest RequestFor(const SafetyEnvelope& envelope, QString& problem) const;

    DriveSession& m_session;
    CADO& m_database;
    State m_state = State::Idle;
    DriveJob m_job;
    TuningResult m_result;
    bool m_resultArrived = false;
    QString m_restoreReason;
    QTimer m_restoreRetry;
    bool m_lostSaid = false; // that the snapshot waits for the drive, said once per run
    TuningReportContent m_report;
    QString m_reportPath;
    QString m_writtenReport;
    QString m_reportFailure;
};

/*
 * Runs a tuning session on the drive and sees it through to an outcome. Start submits RunTuning as
 * an exclusive session job. Its result is posted back to this thread, and RunEnded decides what
 * follows: a tuned result waits in State::Tuned for Accept, RollBack or Close, and any other
 * result goes to restoring the snapshot of registers the run changed. Restore writes that snapshot
 * back in another job. If the drive has dropped off the line, the assistant stays in
 * RestorePending and retries on a timer or when the link returns. Finish closes a session by
 * writing the report, moving to Done and emitting Finished.
 */
#include "TuningAssistant.h"

#include "CADO.h"
#include "CLanguageManager.h"
#include "DriveRegisters.h"
#include "DriveSession.h"
#include "DriveSnapshot.h"
#include "ParameterBackups.h"
#include "ParameterModel.h"

#include <QDateTime>

#include <utility>

namespace {

// How often a lost drive is tried again while its snapshot is still to go back.
constexpr int kRestoreRetryMs = 2000;

// The failures after which the drive may simply be gone from the line.
bool DriveLost(const LinkStatus& status)
{
    // Only these four link errors count as a lost drive. RestoreEnded ends a restore as failed on
    // any other error.
    switch (status.error) {
    case LinkError::Timeout:
    case LinkError::NoAnswer:
    case LinkError::NotOpen:
    case LinkError::IoError:
        return true;
    default:
        return false;
    }
}

// Keeps only the tuned registers present in values. A tuned register missing from values is left
// out, not given a default.
RegisterValues TunedOf(const RegisterValues& values)
{
    RegisterValues tuned;
    for (const uint16_t address : TunedRegisters()) {
        if (const auto found = values.find(address); found != values.end())
            tuned.insert(*found);
    }
    return tuned;
}

} // namespace

TuningAssistant::TuningAssistant(DriveSession& session, CADO& database, QObject* parent)
    : QObject(parent), m_session(session), m_database(database)
{
    // A drive lost while its snapshot was to go back gets it as soon as it answers again.
    const auto retry = [this] {
        // The same handler serves the link coming back and the retry timer. It acts only in
        // RestorePending, so either one firing at any other time does nothing.
        if (m_state == State::RestorePending)
            Restore(m_restoreReason);
    };
    connect(&m_session, &DriveSession::LinkBack, this, retry);
    // Single-shot: RestoreEnded restarts it after each attempt that still finds the drive lost,
    // which gives one attempt every 2 s until the link returns.
    m_restoreRetry.setSingleShot(true);
    m_restoreRetry.setInterval(kRestoreRetryMs);
    connect(&m_restoreRetry, &QTimer::timeout, this, retry);
}

void TuningAssistant::SetState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit StateChanged(state);
}

TuningRequest TuningAssistant::RequestFor(const SafetyEnvelope& envelope, QString& problem) const
{
    TuningRequest request;
    request.envelope = envelope;
    const QString table = m_session.Context().paramTableName;
    // A false return and a database exception both leave a problem naming the table. The request
    // is still returned, and Start drops it when problem is set.
    try {
        if (!LoadListRows(m_database, table, std::nullopt, request.backup.rows))
            problem = FormatLangText(TextId::TuningTableUnreadable, table);
    } catch (const CDbError& error) {
        problem =
            FormatLangText(TextId::TuningTableUnreadable, table + QStringLiteral(": ") + error.Description());
    }
    request.backup.flagNames = CatalogueFlagNames();
    request.backup.folder = BackupFolder();
    request.backup.time = QDateTime::currentDateTime();
    return request;
}

bool TuningAssistant::Start(const SafetyEnvelope& envelope)
{
    // The checks run in order: envelope first, then busy (a run starts only from Idle or Done).
    // The table is read only when both pass, so a refused start never touches the database.
    QString problem = EnvelopeProblem(envelope);
    if (problem.isEmpty() && m_state != State::Idle && m_state != State::Done)
        problem = GetLangText(TextId::TuningBusy);
    const TuningRequest request = problem.isEmpty() ? RequestFor(envelope, problem) : TuningRequest{};
    if (!problem.isEmpty()) {
        emit Said(problem);
        return false;
    }
    // Everything from a previous run is cleared, m_resultArrived above all, since RunEnded treats
    // a result that has not arrived as a failed run.
    m_result = {};
    m_resultArrived = false;
    m_report = {};
    m_writtenReport.clear();
    m_reportFailure.clear();
    m_lostSaid = false;
    SetState(State::Running);
    // The events reach this object through the session's posts, on this thread.
    TuningEvents events;
    events.said = [this](const QString& text) { emit Said(text); };
    events.predicted = [this](const TuningPrediction& prediction) { emit Predicted(prediction); };
    events.measured = [this](const TuningMeasurement& measurement) { emit Measured(measurement); };
    JobCallbacks callbacks;
    callbacks.finished = [this](const LinkStatus& outcome) { RunEnded(outcome); };
    // The job runs RunTuning with copies of request and events. Its result comes back only through
    // the posted lambda, the one place m_result and m_resultArrived are set during a run.
    m_job = m_session.Submit(
        JobKind::Exclusive,
        [this, request, events](JobContext& job) {
            TuningResult result = RunTuning(job, request, events);
            job.Post([this, result = std::move(result)] {
                m_result = result;
                m_resultArrived = true;
            });
        },
        this, callbacks);
    return true;
}

void TuningAssistant::RunEnded(const LinkStatus& outcome)
{
    // No result means the job ended early. A clean outcome is then reported as a cancellation;
    // otherwise the link's own text becomes the reason.
    if (!m_resultArrived) {
        m_result.outcome = TuningResult::Outcome::Failed;
        m_result.reason = outcome.Ok() ? GetLangText(TextId::TuningCancelled) : outcome.text;
    }
    if (m_result.outcome == TuningResult::Outcome::Tuned) {
        SetState(State::Tuned);
        return;
    }
    if (m_result.snapshot.empty()) {
        // The run ended before it changed anything.
        Finish(TuningOutcome::Failed, m_result.reason, {});
        return;
    }
    // With a snapshot, even a failed run has changed registers, so they go back before the session
    // finishes.
    Restore(m_result.reason);
}

void TuningAssistant::Cancel()
{
    // Cancelling only stops the job; RunEnded then restores whatever the run changed.
    if (m_state == State::Running)
        m_job.Cancel();
}

void TuningAssistant::Accept(bool store)
{
    if (m_state != State::Tuned)
        return;
    const RegisterValues gains = m_result.tuned;
    if (!store) {
        Finish(TuningOutcome::Accepted, QString(), gains);
        return;
    }
    // Storing reuses State::Restoring while the job runs. The command's outcome reaches the
    // finished callback through a shared pointer, because the job fills it outside this call.
    SetState(State::Restoring);
    auto stored = std::make_shared<CommandOutcome>();
    JobCallbacks callbacks;
    callbacks.finished = [this, stored, gains](const LinkStatus&) {
        // A failed store still finishes as Accepted; only the report's stored flag and the message
        // differ.
        m_report.stored = stored->result == CommandOutcome::Done;
        Finish(TuningOutcome::Accepted,
               m_report.stored ? GetLangText(TextId::TuningStored) : GetLangText(TextId::TuningStoreFailed),
               gains);
    };
    m_job = m_session.Submit(
        JobKind::Exclusive,
        [stored](JobContext& job) { *stored = RunDriveCommand(job, DriveRegister::Store); }, this, callbacks);
}

void TuningAssistant::RollBack()
{
    if (m_state == State::Tuned)
        Restore(GetLangText(TextId::TuningRolledBack));
}

void TuningAssistant::Close()
{
    // Closing while running cancels, and the restore follows through RunEnded. Closing while tuned
    // restores directly. In any other state Close does nothing.
    if (m_state == State::Running)
        Cancel();
    else if (m_state == State::Tuned)
        Restore(GetLangText(TextId::TuningClosed));
}

void TuningAssistant::Restore(const QString& reason)
{
    // The reason is kept for retries from RestorePending and for Finish, which reports it.
    m_restoreReason = reason;
    SetState(State::Restoring);
    auto written = std::make_shared<ConfirmedWrite>();
    JobCallbacks callbacks;
    callbacks.finished = [this, written](const LinkStatus&) { RestoreEnded(*written); };
    m_job = m_session.Submit(
        JobKind::Exclusive,
        [written, snapshot = m_result.snapshot](JobContext& job) {
            *written = RestoreSnapshot(job, snapshot);
        },
        this, callbacks);
}

void TuningAssistant::RestoreEnded(const ConfirmedWrite& written)
{
    if (written.Ok()) {
        // The final gains reported are the tuned registers as the snapshot held them, the values
        // that just went back.
        Finish(TuningOutcome::Restored, m_restoreReason, TunedOf(m_result.snapshot));
        return;
    }
    if (DriveLost(written.failure)) {
        // The pending message is said once per run; only Start clears m_lostSaid.
        if (!std::exchange(m_lostSaid, true))
            emit Said(GetLangText(TextId::TuningRestorePending));
        SetState(State::RestorePending);
        m_restoreRetry.start();
        return;
    }
    // A failure whose link status is Ok means the write went through but read back differently. It
    // is reported with that address and the value read back.
    const QString failure =
        written.failure.Ok()
            ? FormatLangText(TextId::TuningWriteNotTaken, int(*written.failedAddress), int(*written.readBack))
            : written.failure.text;
    Finish(TuningOutcome::Failed, FormatLangText(TextId::TuningRestoreFailed, failure), {});
}

void TuningAssistant::Finish(TuningOutcome outcome, const QString& reason, const RegisterValues& gains)
{
    m_report.result = m_result;
    m_report.outcome = outcome;
    m_report.reason = reason;
    m_report.finalGains = gains;
    // A report path already set wins; otherwise a default is built from the drive code and the
    // current time.
    const QString path = m_reportPath.isEmpty()
                             ? DefaultTuningReportPath(m_result.driveCode, QDateTime::currentDateTime())
                             : m_reportPath;
    m_reportFailure = WriteTuningReport(m_report, path);
    m_writtenReport = m_reportFailure.isEmpty() ? path : QString();
    // Done is set before the messages and Finished are emitted. A restore says a fixed message;
    // any other outcome says its reason.
    SetState(State::Done);
    emit Said(outcome == TuningOutcome::Restored ? GetLangText(TextId::TuningRestored) : reason);
    emit Said(m_reportFailure.isEmpty() ? FormatLangText(TextId::TuningReportWritten, path)
                                        : FormatLangText(TextId::TuningReportNotWritten, m_reportFailure));
    emit Finished(outcome, reason);
}

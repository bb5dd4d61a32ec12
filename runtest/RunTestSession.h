// The run-test workflow over the drive session: a test started (its writes, then its captures), each
// capture handed over, the drive watched for an alarm that ends the test, and a stop that counts only
// once the drive confirms it: the test's stop register written and read back as 0. The run-test page
// binds its controls to it; the command-line tool's capture command runs it without a page, and so can
// any workflow that moves the axis to measure it.
//
//     TestRun move;                                   // a trapezoidal test move with its captures
//     move.kind = TestKind::Trapezoid;
//     move.block = block;                             // channels, time base, trigger, cyclic
//     move.samplesPerChannel = n;
//     move.writes = ChannelCodeWrites(block.channelCodes);
//     append(move.writes, TrapezoidWrites(settings, block, drive.IsModernProtocol()));
//
//     RunTestSession run(session, database, messages);
//     connect(&run, &RunTestSession::CaptureArrived, this, &Owner::Measure);
//     connect(&run, &RunTestSession::StopEnded, this, &Owner::Stopped);
//     run.Start(move); // Idle -> Running
//     run.Stop();      // Running -> Stopping -> Idle, or StopUnconfirmed until the drive confirms
//
// It decides what the user is told: a message once for what needs attention (a start the drive did
// not take, a failed read of the samples, a drive that stopped answering, an alarm), and a status line
// for what goes on (the wait with its remaining time, a stop not yet confirmed, shown as an alert).
#pragma once

#include "CaptureJobs.h"
#include "DriveJob.h"
#include "Message.h"
#include "TestRuns.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class CADO;
class DriveSession;

// The status line of a run: empty when there is nothing to say; an alert is shown in red.
struct RunStatus
{
    QString text;
    bool alert = false;

    bool operator==(const RunStatus&) const = default;
};

class RunTestSession : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Idle,
        Running,         // started here, or found running on the drive after a reconnection
        Stopping,        // the stop is being written and read back
        StopUnconfirmed, // the drive has not confirmed the stop: the test may still run
    };
    Q_ENUM(State)

    // How the capture part of a run ended. A run stays Running after it until Stop, except after
    // StartFailed and Alarm, which stop it.
    enum class CaptureEnd
    {
        Captured,    // the captures have ended after at least one was handed over
        StartFailed, // a write of the start failed (said)
        NotCaptured, // the drive did not complete the capture or fire the trigger in time (status)
        ReadFailed,  // the drive refused a read of the samples (said)
        NoAnswer,    // the drive stopped answering (said, with whether the test still runs)
        Alarm,       // the drive ended the test with an alarm (said)
    };
    Q_ENUM(CaptureEnd)

    // `database` names the drive's alarms; `messages` shows what needs attention.
    RunTestSession(DriveSession& session, CADO& database, MessageHandler messages, QObject* parent = nullptr);

    State CurrentState() const { return m_state; }
    // Anything but Idle: the page keeps its test and the main window its page.
    bool IsTestRunning() const { return m_state != State::Idle; }
    // The test running or being stopped, or the last one.
    TestKind Test() const { return m_test; }
    const RunStatus& Status() const { return m_status; }

    // Starts the test: run.writes in order, then its capture. Does nothing and returns false unless idle.
    bool Start(TestRun run);
    // Stops the test. Until the drive confirms the stop it is tried again, every 2 s while the link is
    // open and at once when the link watch finds the drive again; the state is StopUnconfirmed
    // meanwhile. After a confirmed stop the drive is given a second before the state becomes Idle.
    void Stop();
    // Stops the test before the program ends: one round of attempts, told by StopEnded, without the
    // second's pause and without trying again.
    void StopBeforeExit();

signals:
    void StateChanged(RunTestSession::State state);
    void StatusChanged(const RunStatus& status);
    void CaptureArrived(const CapturedSamples& capture);
    void CaptureEnded(RunTestSession::CaptureEnd end);
    // A stop has ended: confirmed by the drive, or not (the state is StopUnconfirmed then).
    void StopEnded(bool confirmed);
    // After a reconnection the drive reports this test running: the session runs it now.
    void RunningTestFound(TestKind test);

private:
    struct RunEvents;
    RunEvents Events(int run);
    bool IsCurrentRun(int run) const { return run == m_runNumber && m_state == State::Running; }

    void OnWaiting(const CaptureWait& wait);
    void OnGaveUp(const CaptureWait& wait);
    void OnReadFailed(const LinkStatus& failure);
    void OnStartFailed(const RegisterWrite& write, const LinkStatus& failure);
    void OnAlarm(uint16_t code);
    void OnCaptureEnded(const LinkStatus& stopped);
    // Says that the drive stopped answering, with what it reports of the test once asked again.
    void TellDriveSilent();
    void AskWhetherRunning(std::function<void(const QString& sentence)> tell);

    enum class StopKind
    {
        UntilConfirmed, // the page's Stop: retried
        Once,           // a way out of the program, or a start that may have reached the drive
    };
    void BeginStop(StopKind kind, bool pauseAfter);
    void AttemptStop();
    void AfterPause(std::chrono::milliseconds pause, void (RunTestSession::*then)());
    void OnStopResult(const StopResult& result);
    void FinishStop();
    void OnLinkBack();
    void OnOtherDriveFound();
    void AdoptRunningTest(TestKind test);

    void SetState(State state);
    void SetStatus(RunStatus status);
    void Say(const QString& text, const QString& caption);
    QString AlarmName(uint16_t code);

    DriveSession& m_session;
    CADO& m_database;
    MessageHandler m_messages;

    State m_state = State::Idle;
    TestKind m_test = TestKind::Trapezoid;
    RunStatus m_status;

    DriveJob m_run;
    int m_runNumber = 0; // each Start numbered, so that what an earlier run still posts is told apart
    bool m_captured = false;
    std::optional<CaptureEnd> m_end; // decided by an event before the capture part ended
    bool m_keepStatus = false;       // the alarm stays said after the stop

    DriveJob m_stop;
    int m_stopNumber = 0;
    StopKind m_stopKind = StopKind::UntilConfirmed;
    bool m_pauseAfterStop = false; // the drive is given a second after a confirmed stop
};

#include "RunTestSession.h"

#include "AlarmList.h"
#include "CLanguageManager.h"
#include "DriveSession.h"
#include "LinkSupervisor.h"

using namespace std::chrono_literals;

namespace {

// After a confirmed stop the drive is given this long before the page goes on.
constexpr auto kStopPause = 1000ms;
// How often the drive's current alarm is read while a test runs, and the pace of the watch after the
// captures have ended.
constexpr auto kAlarmInterval = 500ms;
constexpr auto kWatchPace = 100ms;

// Reads the drive's current alarm (register 16) at most every kAlarmInterval of the session's clock.
// An alarm other than the one present at the start has ended the test: the drive stops the motion
// itself.
class AlarmWatch
{
public:
    explicit AlarmWatch(JobContext& job) : m_before(CurrentAlarm(job)), m_next(job.Now() + kAlarmInterval) {}

    // False once the drive reports a new alarm.
    bool Check(JobContext& job)
    {
        if (m_alarm)
            return false;
        if (job.Now() < m_next)
            return true;
        m_next = job.Now() + kAlarmInterval;
        const uint16_t code = CurrentAlarm(job);
        if (code != 0 && code != m_before)
            m_alarm = code;
        return !m_alarm;
    }

    std::optional<uint16_t> Alarm() const { return m_alarm; }

private:
    static uint16_t CurrentAlarm(JobContext& job)
    {
        const RegisterRead read = job.Read(DriveRegister::Alarm);
        return read.Ok() ? read.value : 0;
    }

    uint16_t m_before;
    SessionClock::TimePoint m_next;
    std::optional<uint16_t> m_alarm;
};

QString Seconds(std::chrono::milliseconds duration)
{
    return QString::number(double(duration.count()) / 1000.0, 'f', 1);
}

TextId TestName(TestKind test)
{
    switch (test) {
    case TestKind::CurrentLoop:
        return TextId::CurrentLoopTestButton;
    case TestKind::Trapezoid:
        return TextId::TWaveTestButton;
    case TestKind::Waveform:
        break;
    }
    return TextId::WaveformSamplingButton;
}

// A write that starts the test or its capture: when it failed without the drive refusing it, the drive
// may have taken it all the same.
bool MayHaveStarted(const RegisterWrite& write, const LinkStatus& failure)
{
    const bool startWrite = write.value == 1 && (write.address == DriveRegister::CurrentTest ||
                                                 write.address == DriveRegister::TestMove ||
                                                 write.address == DriveRegister::Capture);
    return startWrite && failure.error != LinkError::Exception;
}

// The drive stopped answering: the failures after which nothing came back.
bool IsSilence(const LinkStatus& failure)
{
    return failure.IsTimeout() || failure.error == LinkError::NoAnswer;
}

} // namespace

// What a run's job hands back, each on this thread.
struct RunTestSession::RunEvents
{
    TestRunOutput output;
    std::function<void(uint16_t code)> alarm;
    std::function<void(const LinkStatus& stopped)> captureEnded;
};

namespace {

// The run as one job: the test's writes and captures with the alarm watch at every poll, then the
// watch alone until the run is stopped, the drive stops answering or raises an alarm.
void RunWatched(JobContext& job, const TestRun& run, TestRunOutput output,
                const std::function<void(uint16_t)>& alarm,
                const std::function<void(const LinkStatus&)>& ended)
{
    AlarmWatch watch(job);
    output.watch = [&watch](JobContext& context) { return watch.Check(context); };
    if (!RunTest(job, run, output))
        return;
    const auto tellAlarm = [&] {
        if (watch.Alarm())
            job.Post([alarm, code = *watch.Alarm()] { alarm(code); });
    };
    tellAlarm();
    job.Post([ended, stopped = job.Stopped()] { ended(stopped); });
    if (watch.Alarm())
        return;
    while (job.Stopped().Ok() && watch.Check(job))
        job.Sleep(kWatchPace);
    tellAlarm();
}

} // namespace

RunTestSession::RunTestSession(DriveSession& session, CADO& database, MessageHandler messages,
                               QObject* parent)
    : QObject(parent), m_session(session), m_database(database), m_messages(std::move(messages))
{
    connect(&m_session, &DriveSession::LinkBack, this, &RunTestSession::OnLinkBack);
    connect(&m_session, &DriveSession::OtherDriveFound, this, &RunTestSession::OnOtherDriveFound);
}

// --- Start and the run's events ------------------------------------------------------------------------

bool RunTestSession::Start(TestRun run)
{
    if (m_state != State::Idle)
        return false;
    m_test = run.kind;
    const int number = ++m_runNumber;
    m_captured = false;
    m_end.reset();
    m_keepStatus = false;
    SetStatus({});
    SetState(State::Running);
    m_run = m_session.Submit(
        JobKind::Exclusive,
        [run = std::move(run), events = Events(number)](JobContext& job) {
            RunWatched(job, run, events.output, events.alarm, events.captureEnded);
        },
        this);
    return true;
}

// Every event of run `number`, dropped once another run has begun or this one is being stopped.
RunTestSession::RunEvents RunTestSession::Events(int number)
{
    const auto guarded = [this, number](auto handler) {
        return [this, number, handler](const auto&... arguments) {
            if (IsCurrentRun(number))
                (this->*handler)(arguments...);
        };
    };
    RunEvents events;
    events.output.captured = [this, number](const CapturedSamples& capture) {
        if (!IsCurrentRun(number))
            return;
        m_captured = true;
        SetStatus({});
        emit CaptureArrived(capture);
    };
    events.output.reading = [this, number] {
        if (IsCurrentRun(number))
            SetStatus({GetLangText(TextId::ReadingSamplesText)});
    };
    events.output.waiting = guarded(&RunTestSession::OnWaiting);
    events.output.gaveUp = guarded(&RunTestSession::OnGaveUp);
    events.output.readFailed = guarded(&RunTestSession::OnReadFailed);
    events.output.startFailed = guarded(&RunTestSession::OnStartFailed);
    events.alarm = guarded(&RunTestSession::OnAlarm);
    events.captureEnded = guarded(&RunTestSession::OnCaptureEnded);
    return events;
}

void RunTestSession::OnWaiting(const CaptureWait& wait)
{
    const TextId text = wait.kind == CaptureWait::Trigger ? TextId::TriggerWaitText : TextId::CaptureWaitText;
    SetStatus({FormatLangText(text, Seconds(wait.remaining))});
}

// Nothing was captured: the run goes on until Stop, as after a capture.
void RunTestSession::OnGaveUp(const CaptureWait& wait)
{
    m_end = CaptureEnd::NotCaptured;
    const TextId text =
        wait.kind == CaptureWait::Trigger ? TextId::TriggerNotFiredText : TextId::CaptureNotCompletedText;
    SetStatus({FormatLangText(text, Seconds(wait.limit)), true});
}

// A read that got no answer is said as the drive's silence, with whether the test still runs.
void RunTestSession::OnReadFailed(const LinkStatus& failure)
{
    if (IsSilence(failure)) {
        m_end = CaptureEnd::NoAnswer;
        TellDriveSilent();
        return;
    }
    m_end = CaptureEnd::ReadFailed;
    SetStatus({GetLangText(TextId::CaptureReadFailed), true});
    Say(GetLangText(TextId::CaptureReadFailed), QString());
}

// A value the drive did not take: the test was not started, unless the failed write was its start
// and the drive may have taken it, which a confirmed stop settles.
void RunTestSession::OnStartFailed(const RegisterWrite& write, const LinkStatus& failure)
{
    m_end = CaptureEnd::StartFailed;
    const TextId text =
        failure.error == LinkError::Exception ? TextId::StartRefusedText : TextId::StartFailedText;
    m_run.Cancel();
    if (MayHaveStarted(write, failure))
        BeginStop(StopKind::UntilConfirmed, false);
    else
        SetState(State::Idle);
    emit CaptureEnded(CaptureEnd::StartFailed);
    Say(FormatLangText(text, write.field), GetLangText(TextId::StartFailedCaption));
}

// The drive has stopped the motion itself; the stop is confirmed all the same, and the alarm stays
// said.
void RunTestSession::OnAlarm(uint16_t code)
{
    m_end = CaptureEnd::Alarm;
    const QString text = FormatLangText(TextId::AlarmEndedTestText, code, AlarmName(code));
    BeginStop(StopKind::UntilConfirmed, false);
    m_keepStatus = true;
    SetStatus({text, true});
    emit CaptureEnded(CaptureEnd::Alarm);
    Say(text, GetLangText(TextId::AlarmEndedTestCaption));
}

void RunTestSession::OnCaptureEnded(const LinkStatus& stopped)
{
    if (!m_end && stopped.error == LinkError::NoAnswer) {
        m_end = CaptureEnd::NoAnswer;
        TellDriveSilent();
    }
    emit CaptureEnded(m_end.value_or(m_captured ? CaptureEnd::Captured : CaptureEnd::NotCaptured));
}

void RunTestSession::TellDriveSilent()
{
    AskWhetherRunning([this](const QString& sentence) {
        const QString text = GetLangText(TextId::DriveSilentText) + u' ' + sentence;
        SetStatus({text, true});
        Say(text, GetLangText(TextId::DriveSilentCaption));
    });
}

// The drive is asked whether the test runs: an answer says so, silence says that it may.
void RunTestSession::AskWhetherRunning(std::function<void(const QString& sentence)> tell)
{
    const int number = m_runNumber;
    m_session.Submit(
        JobKind::Shared,
        [this, number, test = m_test, tell = std::move(tell)](JobContext& job) {
            const RegisterRead running = job.Read(StopRegister(test));
            job.Post([this, number, running, tell] {
                if (!IsCurrentRun(number))
                    return;
                const TextId state = !running.Ok()        ? TextId::TestMayBeRunningText
                                     : running.value == 1 ? TextId::TestStillRunningText
                                                          : TextId::TestEndedText;
                tell(GetLangText(state));
            });
        },
        this);
}

// --- Stop ----------------------------------------------------------------------------------------------

void RunTestSession::Stop()
{
    if (m_state == State::Running || m_state == State::StopUnconfirmed)
        BeginStop(StopKind::UntilConfirmed, true);
}

void RunTestSession::StopBeforeExit()
{
    if (m_state != State::Idle)
        BeginStop(StopKind::Once, false);
}

// The run's job ends at its next exchange or poll, and the stop goes on the wire right after that
// exchange.
void RunTestSession::BeginStop(StopKind kind, bool pauseAfter)
{
    m_run.Cancel();
    m_stopKind = kind;
    m_pauseAfterStop = pauseAfter;
    SetState(State::Stopping);
    if (!m_keepStatus)
        SetStatus({GetLangText(TextId::StoppingTestText)});
    AttemptStop();
}

// The attempts run as one short job that nothing else interrupts: a silent drive makes every request
// wait out its timeout, and the stop must not wait behind the read-outs of the pages as well. Replaces a
// stop still pending: only the newest one reports.
void RunTestSession::AttemptStop()
{
    m_stop.Cancel();
    const int number = ++m_stopNumber;
    m_stop = m_session.Submit(
        JobKind::Shared,
        [this, number, test = m_test](JobContext& job) {
            const StopResult result = StopTest(job, test);
            job.Post([this, number, result] {
                if (number == m_stopNumber)
                    OnStopResult(result);
            });
        },
        this);
}

// A pause on the session's clock, through which the session goes on with other work, then `then`
// unless another stop has begun meanwhile.
void RunTestSession::AfterPause(std::chrono::milliseconds pause, void (RunTestSession::*then)())
{
    m_stop.Cancel();
    const int number = ++m_stopNumber;
    m_stop = m_session.Submit(
        JobKind::Exclusive,
        [this, number, pause, then](JobContext& job) {
            job.Sleep(pause);
            if (!job.IsCancelled())
                job.Post([this, number, then] {
                    if (number == m_stopNumber)
                        (this->*then)();
                });
        },
        this);
}

void RunTestSession::OnStopResult(const StopResult& result)
{
    if (result.confirmed) {
        if (m_pauseAfterStop)
            AfterPause(kStopPause, &RunTestSession::FinishStop);
        else
            FinishStop();
        return;
    }
    SetState(State::StopUnconfirmed);
    SetStatus({GetLangText(TextId::StopNotConfirmedText), true});
    emit StopEnded(false);
    // Again at the link watch's pace while the port is open; a closed link waits for the watch to find
    // the drive.
    if (m_stopKind == StopKind::UntilConfirmed && m_session.IsLinkOpen())
        AfterPause(LinkSupervisor::WatchInterval, &RunTestSession::AttemptStop);
}

void RunTestSession::FinishStop()
{
    SetState(State::Idle);
    if (!m_keepStatus)
        SetStatus({});
    emit StopEnded(true);
}

// --- The drive found again -----------------------------------------------------------------------------

void RunTestSession::OnLinkBack()
{
    switch (m_state) {
    case State::StopUnconfirmed:
        if (m_stopKind == StopKind::UntilConfirmed)
            AttemptStop();
        return;
    case State::Idle:
        m_session.Submit(
            JobKind::Shared,
            [this](JobContext& job) {
                if (const std::optional<TestKind> running = FindRunningTest(job))
                    job.Post([this, test = *running] { AdoptRunningTest(test); });
            },
            this);
        return;
    case State::Running:
        // A run whose job ended in the drive's silence says what the drive reports now.
        if (!m_run.IsPending())
            AskWhetherRunning([this](const QString& sentence) { SetStatus({sentence, true}); });
        return;
    case State::Stopping:
        return;
    }
}

// Another drive answers where the tested one was: nothing of the test goes to it, neither the run's
// polls nor a stop it never needed. The drive under test is out of reach, and the page is free again.
void RunTestSession::OnOtherDriveFound()
{
    if (m_state == State::Idle)
        return;
    const bool stopping = m_state != State::Running;
    m_run.Cancel();
    m_stop.Cancel();
    ++m_runNumber;
    ++m_stopNumber;
    m_keepStatus = false;
    SetState(State::Idle);
    SetStatus({GetLangText(TextId::TestDriveGoneText), true});
    if (stopping)
        emit StopEnded(false);
}

// The test was started before the link was lost, here or elsewhere: it can be stopped now.
void RunTestSession::AdoptRunningTest(TestKind test)
{
    if (m_state != State::Idle)
        return;
    m_test = test;
    ++m_runNumber;
    m_captured = false;
    m_end.reset();
    m_keepStatus = false;
    SetState(State::Running);
    SetStatus({FormatLangText(TextId::RunningTestFoundText, GetLangText(TestName(test))), true});
    emit RunningTestFound(test);
}

// --- What is shown -------------------------------------------------------------------------------------

void RunTestSession::SetState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit StateChanged(state);
}

void RunTestSession::SetStatus(RunStatus status)
{
    if (status == m_status)
        return;
    m_status = std::move(status);
    emit StatusChanged(m_status);
}

void RunTestSession::Say(const QString& text, const QString& caption)
{
    if (m_messages)
        m_messages({text, caption, MessageIcon::Warning, MessageButtons::Ok});
}

QString RunTestSession::AlarmName(uint16_t code)
{
    const AlarmLookup lookup = LookUpAlarm(m_database, code);
    return lookup.rows.empty() ? GetLangText(TextId::UnknownAlarm) : lookup.rows.front().name;
}

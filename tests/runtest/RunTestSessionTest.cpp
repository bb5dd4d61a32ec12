// The run-test workflow without a page, against the simulated drive: a stop counts once the drive reads
// it back as 0, for each of the three tests, and is tried again until a silent drive confirms it; the
// wait for a capture is its duration and 5 s on the session's clock; a drive gone silent is said with
// whether the test still runs; an alarm that ends the test is named; a start the drive may have taken
// is stopped; a test found running after a reconnection can be stopped.
#include "RunTestSession.h"
#include "AlarmList.h"
#include "BuiltDatabase.h"
#include "CADO.h"
#include "CLanguageManager.h"
#include "CaptureTestSupport.h"
#include "DesktopTest.h"
#include "Quantities.h"
#include "SimSession.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace DriveRegister;
using State = RunTestSession::State;
using CaptureEnd = RunTestSession::CaptureEnd;

const int kRegistered = (RegisterDesktopTestEnvironment(), 0);

constexpr int kWaitMs = 10000;

// A run of the test as the run-test page starts it: channel 1 with a quantity, the test's writes, a
// trapezoidal move long enough to outlast the test.
TestRun RunOf(TestKind kind, SamplingBlock block = {}, int samplesPerChannel = 200)
{
    TestRun run;
    run.kind = kind;
    block.channelCodes = {kind == TestKind::CurrentLoop ? Quantity::PhaseACurrent : Quantity::SpeedCommand, 0,
                          0, 0};
    run.block = block;
    run.samplesPerChannel = samplesPerChannel;
    run.writes = ChannelCodeWrites(block.channelCodes);
    std::vector<RegisterWrite> writes;
    switch (kind) {
    case TestKind::Trapezoid:
        writes = TrapezoidWrites({.speedRpm = 1000, .repeatCount = 1000}, block, true);
        break;
    case TestKind::CurrentLoop:
        writes = CurrentLoopWrites({}, block, true);
        break;
    case TestKind::Waveform:
        writes = WaveformWrites(block, true);
        break;
    }
    run.writes.insert(run.writes.end(), writes.begin(), writes.end());
    return run;
}

// A waveform capture that lasts long enough on the drive to be stopped: 1000 × 100 µs × 500 samples.
SamplingBlock LongCapture()
{
    SamplingBlock block;
    block.sampleInterval = 1000;
    return block;
}

// The workflow over a simulated drive, with everything it said and reported, and the session's clock
// at each stop's end.
struct Workflow
{
    explicit Workflow(SimSessionOptions options = {})
        : drive(std::move(options)), run(drive.session, BuiltDatabase(), [this](const Message& message) {
              messages.push_back(message);
              return MessageAnswer::Ok;
          })
    {
        QObject::connect(&run, &RunTestSession::StatusChanged,
                         [this](const RunStatus& status) { statuses.push_back(status); });
        QObject::connect(&run, &RunTestSession::CaptureEnded,
                         [this](CaptureEnd end) { ends.push_back(end); });
        QObject::connect(&run, &RunTestSession::StopEnded, [this](bool confirmed) {
            stops.push_back(confirmed);
            stopTimes.push_back(drive.clock->Now());
        });
        QObject::connect(&run, &RunTestSession::RunningTestFound,
                         [this](TestKind test) { found.push_back(test); });
    }

    bool WaitFor(State state)
    {
        return WaitUntil([&] { return run.CurrentState() == state; }, kWaitMs);
    }
    // Waits until the drive reports the test running.
    bool WaitUntilRunningOnDrive(TestKind test)
    {
        return WaitUntil([&] { return drive.session.ReadNow(StopRegister(test)).value == 1; }, kWaitMs);
    }
    uint16_t DriveValue(uint16_t address) { return drive.session.ReadNow(address).value; }

    SimSession drive;
    std::vector<Message> messages;
    std::vector<RunStatus> statuses;
    std::vector<CaptureEnd> ends;
    std::vector<bool> stops;
    std::vector<SessionClock::TimePoint> stopTimes;
    std::vector<TestKind> found;
    RunTestSession run;
};

const char* NameOf(TestKind test)
{
    switch (test) {
    case TestKind::CurrentLoop:
        return "current loop";
    case TestKind::Trapezoid:
        return "trapezoid";
    case TestKind::Waveform:
        break;
    }
    return "waveform";
}

class RunTestWorkflow : public testing::Test
{
protected:
    TestSettings m_settings; // English, and a private folder for published simulated drives
};

TEST_F(RunTestWorkflow, AStopIsWrittenAndReadBackForEachTest)
{
    const std::pair<TestKind, SamplingBlock> cases[] = {
        {TestKind::Trapezoid, {}}, {TestKind::CurrentLoop, {}}, {TestKind::Waveform, LongCapture()}};
    for (const auto& [test, block] : cases) {
        SCOPED_TRACE(NameOf(test));
        Workflow flow;
        ASSERT_TRUE(flow.run.Start(RunOf(test, block)));
        EXPECT_EQ(flow.run.CurrentState(), State::Running);
        EXPECT_FALSE(flow.run.Start(RunOf(test, block))) << "one test at a time";
        ASSERT_TRUE(flow.WaitUntilRunningOnDrive(test));
        const size_t mark = flow.drive.sim.Requests().size();

        flow.run.Stop();
        EXPECT_EQ(flow.run.CurrentState(), State::Stopping);
        ASSERT_TRUE(flow.WaitFor(State::Idle));
        EXPECT_EQ(flow.stops, std::vector<bool>{true});
        const std::vector<RequestRecord> requests = flow.drive.sim.Requests();
        const std::optional<size_t> confirmed = ConfirmedStop(requests, StopRegister(test));
        ASSERT_TRUE(confirmed.has_value()) << "no write of 0 and read-back of " << StopRegister(test);
        EXPECT_GE(*confirmed, mark);
        EXPECT_EQ(flow.DriveValue(StopRegister(test)), 0);
        EXPECT_TRUE(flow.run.Status().text.isEmpty());
        EXPECT_TRUE(flow.messages.empty());
    }
}

// Three attempts 200 ms apart, then again at the link watch's pace while the drive stays silent; the
// status says in red that the stop is not confirmed until the drive, answering again, confirms it.
TEST_F(RunTestWorkflow, AStopIsTriedAgainUntilASilentDriveConfirmsIt)
{
    Workflow flow;
    ASSERT_TRUE(flow.run.Start(RunOf(TestKind::Trapezoid)));
    ASSERT_TRUE(flow.WaitUntilRunningOnDrive(TestKind::Trapezoid));
    flow.drive.Command(QStringLiteral("silent on"));
    const SessionClock::TimePoint stopped = flow.drive.clock->Now();
    flow.run.Stop();
    ASSERT_TRUE(WaitUntil([&] { return flow.stops.size() >= 2; }, kWaitMs)) << "tried once and never again";
    EXPECT_EQ(flow.run.CurrentState(), State::StopUnconfirmed);
    EXPECT_EQ(flow.run.Status(), (RunStatus{GetLangText(TextId::StopNotConfirmedText), true}));
    EXPECT_FALSE(flow.stops.front());
    EXPECT_GE(flow.stopTimes[0] - stopped, 2 * kStopRetryInterval) << "three attempts, 200 ms apart";
    EXPECT_GE(flow.stopTimes[1] - flow.stopTimes[0], LinkSupervisor::WatchInterval + 2 * kStopRetryInterval);

    flow.drive.Command(QStringLiteral("silent off"));
    ASSERT_TRUE(flow.WaitFor(State::Idle));
    EXPECT_TRUE(flow.stops.back());
    const std::vector<RequestRecord> requests = flow.drive.sim.Requests();
    EXPECT_TRUE(ConfirmedStop(requests, TestMove).has_value());
    EXPECT_EQ(flow.DriveValue(TestMove), 0) << "the move goes on";
    EXPECT_TRUE(flow.run.Status().text.isEmpty());
}

// interval × base period × N µs and 5 s, polled every 100 ms: a capture that never completes is given
// up after that long on the session's clock, said with the time it was given.
TEST_F(RunTestWorkflow, TheWaitForACaptureIsItsDurationAndFiveSeconds)
{
    struct Case
    {
        int16_t interval;
        int16_t basePeriodUs;
        int n;
        std::chrono::milliseconds limit;
    };
    const Case cases[] = {
        {1, 100, 200, 5020ms},  {4, 100, 200, 5080ms},     {3, 333, 201, 5201ms}, // 200.799 ms
        {20, 100, 500, 6000ms}, {10, 1000, 2048, 25480ms},
    };
    Workflow flow;
    flow.drive.Command(QStringLiteral("capture never"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.interval << " × " << c.basePeriodUs << " µs × " << c.n);
        flow.statuses.clear();
        flow.ends.clear();
        SamplingBlock block;
        block.sampleInterval = c.interval;
        block.basePeriod = c.basePeriodUs;
        const size_t mark = flow.drive.sim.Requests().size();
        ASSERT_TRUE(flow.run.Start(RunOf(TestKind::Waveform, block, c.n)));
        ASSERT_TRUE(WaitUntil([&] { return !flow.ends.empty(); }, 4 * kWaitMs));
        EXPECT_EQ(flow.ends.front(), CaptureEnd::NotCaptured);
        const std::vector<RequestRecord> requests = flow.drive.sim.Requests();
        const size_t polls =
            ReadsIn({requests.begin() + qsizetype(mark), requests.end()}, CaptureStatus, CaptureStatus + 1)
                .size();
        EXPECT_EQ(polls, size_t((c.limit + 99ms) / 100ms)) << "a poll every 100 ms until the limit";

        ASSERT_FALSE(flow.statuses.empty());
        const QString limit = QString::number(double(c.limit.count()) / 1000.0, 'f', 1);
        EXPECT_EQ(flow.statuses.front().text, FormatLangText(TextId::CaptureWaitText, limit));
        EXPECT_EQ(flow.run.Status(),
                  (RunStatus{FormatLangText(TextId::CaptureNotCompletedText, limit), true}));
        EXPECT_TRUE(flow.run.IsTestRunning()) << "the run goes on until Stop";
        flow.run.Stop();
        ASSERT_TRUE(flow.WaitFor(State::Idle));
    }
}

TEST_F(RunTestWorkflow, StopEndsTheWaitAtOnce)
{
    Workflow flow;
    flow.drive.Command(QStringLiteral("capture never"));
    SamplingBlock block;
    block.sampleInterval = 1000;
    block.basePeriod = 1000;
    ASSERT_TRUE(flow.run.Start(RunOf(TestKind::Waveform, block, 2048))); // 2048 s and 5 s
    ASSERT_TRUE(WaitUntil([&] { return !flow.statuses.empty(); }, kWaitMs));
    const SessionClock::TimePoint stopped = flow.drive.clock->Now();
    flow.run.Stop();
    ASSERT_TRUE(flow.WaitFor(State::Idle));
    EXPECT_LT(flow.drive.clock->Now() - stopped, 2s) << "the wait went on after Stop";
    EXPECT_TRUE(flow.ends.empty()) << "a stopped capture has not ended on its own";
}

// The drive's silence is said once, with what the drive reports of the test when asked again: a read of
// the samples that got no answer while the drive answers otherwise, or a drive gone silent during the
// wait. The run goes on until Stop.
TEST_F(RunTestWorkflow, ADriveGoneSilentIsSaidWithWhetherTheTestStillRuns)
{
    struct Case
    {
        const char* name;
        QString fault;
        QString clear;
        TextId running;
    };
    const Case cases[] = {
        {"a sample block unanswered",
         QStringLiteral("fail read %1 noreply").arg(SampleMemory::BlockAddress(0, 1)),
         QStringLiteral("fail clear"), TextId::TestStillRunningText},
        {"a silent drive", QStringLiteral("silent on"), QStringLiteral("silent off"),
         TextId::TestMayBeRunningText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workflow flow({.steadyClock = true});
        SamplingBlock cyclic;
        cyclic.cyclic = true;
        ASSERT_TRUE(flow.run.Start(RunOf(TestKind::Trapezoid, cyclic)));
        ASSERT_TRUE(flow.WaitUntilRunningOnDrive(TestKind::Trapezoid));
        flow.drive.Command(c.fault);
        ASSERT_TRUE(WaitUntil([&] { return !flow.messages.empty(); }, kWaitMs));
        ProcessEventsFor(300);
        const QString text = GetLangText(TextId::DriveSilentText) + u' ' + GetLangText(c.running);
        ASSERT_EQ(flow.messages.size(), 1u);
        EXPECT_EQ(flow.messages.front().text, text);
        EXPECT_EQ(flow.messages.front().caption, GetLangText(TextId::DriveSilentCaption));
        EXPECT_EQ(flow.run.Status(), (RunStatus{text, true}));
        EXPECT_EQ(flow.ends, std::vector<CaptureEnd>{CaptureEnd::NoAnswer});
        EXPECT_EQ(flow.run.CurrentState(), State::Running);
        flow.drive.Command(c.clear);
        flow.run.Stop();
        ASSERT_TRUE(flow.WaitFor(State::Idle));
        EXPECT_EQ(flow.DriveValue(TestMove), 0);
    }
}

// The drive raises the alarm and stops the motion itself; the run is ended with a confirmed stop, and
// the alarm stays named in the status.
TEST_F(RunTestWorkflow, AnAlarmThatEndsTheTestIsNamed)
{
    struct Case
    {
        const char* name;
        uint16_t code;
        bool overSpeedWatch; // raised by the drive's own over-speed watch rather than the console
    };
    const Case cases[] = {{"over-current", DriveAlarm::OverCurrent, false},
                          {"position error", DriveAlarm::FollowingError, false},
                          {"over-speed", DriveAlarm::OverSpeed, true}};
    Workflow flow({.steadyClock = true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flow.messages.clear();
        ASSERT_TRUE(flow.drive.session.WriteNow(Alarm, ClearCurrentAlarm).Ok());
        // 100 rpm, the lowest limit, well below the move's 1000; 3300 as the drive comes.
        ASSERT_TRUE(flow.drive.session.WriteNow(OverSpeedLimit, c.overSpeedWatch ? 100 : 3300).Ok());
        const size_t mark = flow.drive.sim.Requests().size();
        ASSERT_TRUE(flow.run.Start(RunOf(TestKind::Trapezoid)));
        ASSERT_TRUE(flow.WaitUntilRunningOnDrive(TestKind::Trapezoid) || c.overSpeedWatch);
        if (!c.overSpeedWatch)
            flow.drive.Command(QStringLiteral("alarm %1").arg(c.code));
        ASSERT_TRUE(WaitUntil([&] { return !flow.messages.empty(); }, kWaitMs));
        const AlarmLookup lookup = LookUpAlarm(BuiltDatabase(), c.code);
        ASSERT_FALSE(lookup.rows.empty());
        const QString text = FormatLangText(TextId::AlarmEndedTestText, c.code, lookup.rows.front().name);
        EXPECT_EQ(flow.messages.front().text, text);
        EXPECT_EQ(flow.messages.front().caption, GetLangText(TextId::AlarmEndedTestCaption));
        ASSERT_TRUE(flow.WaitFor(State::Idle));
        EXPECT_EQ(flow.ends.back(), CaptureEnd::Alarm);
        const std::vector<RequestRecord> requests = flow.drive.sim.Requests();
        EXPECT_TRUE(
            ConfirmedStop({requests.begin() + qsizetype(mark), requests.end()}, TestMove).has_value());
        EXPECT_EQ(flow.run.Status(), (RunStatus{text, true})) << "the alarm stays said";
    }
}

// The start register's write got no answer: the drive may have taken it, so the test is stopped, and
// the stop is tried until the drive confirms it.
TEST_F(RunTestWorkflow, AStartTheDriveMayHaveTakenIsStopped)
{
    Workflow flow;
    flow.drive.Command(QStringLiteral("fail write %1 noreply").arg(TestMove));
    ASSERT_TRUE(flow.run.Start(RunOf(TestKind::Trapezoid)));
    ASSERT_TRUE(WaitUntil([&] { return !flow.messages.empty(); }, kWaitMs));
    EXPECT_EQ(flow.messages.front().text,
              FormatLangText(TextId::StartFailedText, GetLangText(TextId::TWaveTestButton)));
    EXPECT_EQ(flow.ends, std::vector<CaptureEnd>{CaptureEnd::StartFailed});
    ASSERT_TRUE(flow.WaitFor(State::StopUnconfirmed));
    flow.drive.Command(QStringLiteral("fail clear"));
    ASSERT_TRUE(flow.WaitFor(State::Idle));
    EXPECT_TRUE(ConfirmedStop(flow.drive.sim.Requests(), TestMove).has_value());
}

// A value the drive refused was never applied: nothing started, nothing to stop.
TEST_F(RunTestWorkflow, ARefusedValueLeavesTheWorkflowIdle)
{
    Workflow flow;
    flow.drive.Command(QStringLiteral("fail write %1 exception 3").arg(MoveSpeed));
    ASSERT_TRUE(flow.run.Start(RunOf(TestKind::Trapezoid)));
    ASSERT_TRUE(WaitUntil([&] { return !flow.messages.empty(); }, kWaitMs));
    EXPECT_EQ(flow.run.CurrentState(), State::Idle);
    EXPECT_EQ(flow.messages.front().text,
              FormatLangText(TextId::StartRefusedText, GetLangText(TextId::TWaveSpeedLabel)));
    ProcessEventsFor(100);
    EXPECT_EQ(WritesOf(flow.drive.sim.Requests(), TestMove, 0), 0u) << "a stop of a move never started";
}

// The link lost and found again on the same drive: a test the drive still runs, started before, is
// shown running and can be stopped.
TEST_F(RunTestWorkflow, ATestFoundRunningAfterAReconnectionCanBeStopped)
{
    struct Case
    {
        TestKind test;
        std::vector<std::pair<uint16_t, uint16_t>> start; // written directly to the drive
    };
    const Case cases[] = {
        {TestKind::Trapezoid, {{MoveRepeat, 1000}, {TestMove, 1}}},
        {TestKind::CurrentLoop, {{CurrentTest, 1}}},
        {TestKind::Waveform, {{DriveRegister::SampleInterval, 1000}, {Capture, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NameOf(c.test));
        Workflow flow({.drive = {.publish = true}});
        for (const auto& [address, value] : c.start)
            ASSERT_TRUE(flow.drive.session.WriteNow(address, value).Ok());
        flow.drive.session.StartLinkWatch();
        flow.drive.Command(QStringLiteral("vanish"));
        const auto advance = [&] { flow.drive.clock->Advance(LinkSupervisor::ReconnectInterval); };
        ASSERT_TRUE(StepUntil(
            advance, [&] { return !flow.drive.session.IsLinkOpen(); }, 30));
        ASSERT_TRUE(flow.drive.sim.Command(QStringLiteral("appear")).startsWith(QLatin1String("PORT ")));
        ASSERT_TRUE(StepUntil(
            advance, [&] { return !flow.found.empty(); }, 30));

        EXPECT_EQ(flow.found, std::vector<TestKind>{c.test});
        EXPECT_EQ(flow.run.CurrentState(), State::Running);
        EXPECT_EQ(flow.run.Test(), c.test);
        EXPECT_TRUE(flow.run.Status().alert);
        flow.run.Stop();
        ASSERT_TRUE(flow.WaitFor(State::Idle));
        EXPECT_EQ(flow.DriveValue(StopRegister(c.test)), 0);
    }
}

// The drive under test vanished with its stop unconfirmed, and another drive answers on the port: it
// gets nothing of the test, and the workflow is free again, saying that the test may still run.
TEST_F(RunTestWorkflow, AnotherDriveFoundOnThePortGetsNothingOfTheTest)
{
    Workflow flow({.drive = {.publish = true}});
    ASSERT_TRUE(flow.run.Start(RunOf(TestKind::Trapezoid)));
    ASSERT_TRUE(flow.WaitUntilRunningOnDrive(TestKind::Trapezoid));
    flow.drive.session.StartLinkWatch();
    flow.drive.Command(QStringLiteral("vanish"));
    const auto advance = [&] { flow.drive.clock->Advance(LinkSupervisor::ReconnectInterval); };
    ASSERT_TRUE(StepUntil(
        advance, [&] { return !flow.drive.session.IsLinkOpen(); }, 30));
    flow.run.Stop();
    ASSERT_TRUE(flow.WaitFor(State::StopUnconfirmed));

    // The link watch seeks only the lost adapter: the other drive comes on the same one, here at the
    // same published name.
    SimDrive other({.driveCode = 258, .linkPath = flow.drive.sim.Port()});
    ASSERT_TRUE(StepUntil(
        advance, [&] { return flow.run.CurrentState() == State::Idle; }, 30));
    EXPECT_EQ(flow.drive.session.Context().driverCode, 258);
    EXPECT_EQ(flow.run.Status(), (RunStatus{GetLangText(TextId::TestDriveGoneText), true}));
    ProcessEventsFor(300);
    for (const RequestRecord& request : other.Requests())
        EXPECT_FALSE(request.IsWrite()) << "written to the other drive: " << *request.address;
}

} // namespace

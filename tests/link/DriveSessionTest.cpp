// The drive session against the simulated drive: one thread on the wire, results in order with their
// own outcomes, cancellation within one exchange, the consecutive-timeout limit, periodic requests that
// skip their tick, shared requests during an exclusive job's pause, and the blocking facade.
#include "DriveSession.h"
#include "EventLoop.h"
#include "PeriodicJob.h"
#include "SimDrive.h"

#include <QElapsedTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The event loop of every test of this program that waits for the session's results.
const int kRegistered = (RegisterCoreTestEnvironment(), 0);

// Sends one console line to the simulated drive and fails the test unless the reply starts with
// "OK". The failure message carries both the line and the reply. An ASSERT in a void helper
// returns only from the helper, so the caller keeps running after such a failure.
void Command(SimDrive& sim, const QString& line)
{
    const QString reply = sim.Command(line);
    ASSERT_TRUE(reply.startsWith(QLatin1String("OK"))) << line.toStdString() << ": " << reply.toStdString();
}

class DriveSessionTest : public testing::Test
{
protected:
    // Each test starts with a link that has a 200 ms receive timeout. The time bound in
    // AJobGivesUpAfterTheConsecutiveTimeoutLimit is derived from that figure.
    void SetUp() override { Open(200); }

    // Opens the session on the simulator's port with the given receive timeout and identify set to
    // false. ConnectNow blocks until the port is open or has failed, and a failure shows the open
    // failure's text.
    void Open(uint16_t timeoutMs)
    {
        const ConnectResult result =
            m_session.ConnectNow({.port = m_sim.Port(), .receiveTimeoutMs = timeoutMs, .identify = false});
        ASSERT_TRUE(result.Opened()) << result.openFailure.text.toStdString();
    }

    SimDrive m_sim;
    DriveSession m_session;
};

// The identification registers of the default simulated drive and what they hold.
const std::pair<uint16_t, uint16_t> KnownRegisters[] = {
    {DriveRegister::DriverCode, kDefaultDrive.driveCode},
    {DriveRegister::Features, kDefaultDrive.features},
    {DriveRegister::ProtocolVersion, kDefaultDrive.protocol},
    {DriveRegister::FirmwareVersion, kDefaultDrive.firmware}};

// Four threads each read one known register 40 times through the blocking ReadNow, one thread per
// register. A failed read, or a value that belongs to another register, counts as wrong. A total
// of zero shows that concurrent callers never receive each other's replies.
TEST_F(DriveSessionTest, ConcurrentCallersEachGetTheirOwnValues)
{
    std::vector<std::thread> callers;
    std::atomic<int> wrong{0};
    for (const auto& [address, value] : KnownRegisters)
        callers.emplace_back([&, address = address, value = value] {
            for (int i = 0; i < 40; ++i) {
                const RegisterRead read = m_session.ReadNow(address);
                if (!read.Ok() || read.value != value)
                    ++wrong;
            }
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(wrong, 0);
}

// Queues 24 asynchronous reads that cycle over the four registers by i % 4. Each callback records
// its index and value, and notes whether it ran on the thread that owns the session.
TEST_F(DriveSessionTest, ResultsArriveOnTheOwnerThreadInSubmissionOrder)
{
    QObject receiver;
    std::vector<std::pair<int, uint16_t>> arrived;
    const std::thread::id owner = std::this_thread::get_id();
    bool onOwnerThread = true;
    for (int i = 0; i < 24; ++i) {
        const uint16_t address = KnownRegisters[i % 4].first;
        m_session.Read(address, &receiver, [&, i](const RegisterRead& read) {
            onOwnerThread = onOwnerThread && std::this_thread::get_id() == owner;
            arrived.emplace_back(i, read.Ok() ? read.value : 0);
        });
    }
    // Once all 24 results are in, entry i must hold index i and the value of register i % 4. This
    // proves both the order of delivery and the pairing of each value with its read.
    ASSERT_TRUE(WaitUntil([&] { return arrived.size() == 24; }, 10000));
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(arrived[size_t(i)].first, i);
        EXPECT_EQ(arrived[size_t(i)].second, KnownRegisters[i % 4].second);
    }
    EXPECT_TRUE(onOwnerThread);
}

// The first receiver is destroyed at the end of its block, before its result can come back.
TEST_F(DriveSessionTest, AResultForAReceiverThatIsGoneIsDropped)
{
    bool called = false;
    {
        QObject receiver;
        m_session.Read(DriveRegister::DriverCode, &receiver, [&](const RegisterRead&) { called = true; });
    }
    QObject witness;
    bool witnessCalled = false;
    // The witness read is queued after the first read. By the time its callback has run, the first
    // read's result has been handled, so it must have been dropped rather than delivered.
    m_session.Read(DriveRegister::DriverCode, &witness, [&](const RegisterRead&) { witnessCalled = true; });
    ASSERT_TRUE(WaitUntil([&] { return witnessCalled; }, 5000));
    EXPECT_FALSE(called);
}

// The job reads in a loop of up to 100000 exchanges. It stops at the first failed read and records
// the error and how many reads had succeeded before it.
TEST_F(DriveSessionTest, ACancelledJobStopsWithinOneExchange)
{
    std::atomic<int> reads{0};
    std::atomic<int> readsBeforeCancelled{-1};
    LinkError stoppedBy = LinkError::None;
    QObject receiver;
    std::optional<LinkStatus> outcome;
    const DriveJob job =
        m_session.Submit(JobKind::Exclusive,
                         [&](JobContext& context) {
                             for (int i = 0; i < 100000; ++i) {
                                 const RegisterRead read = context.Read(DriveRegister::DriverCode);
                                 if (!read.Ok()) {
                                     stoppedBy = read.status.error;
                                     readsBeforeCancelled = i;
                                     return;
                                 }
                                 ++reads;
                             }
                         },
                         &receiver, {{}, [&](const LinkStatus& status) { outcome = status; }});
    // Cancellation waits until at least five reads have succeeded, so the job is known to be in
    // the middle of its loop.
    ASSERT_TRUE(WaitUntil([&] { return reads >= 5; }, 5000));
    const int readsAtCancel = reads;
    job.Cancel();
    ASSERT_TRUE(WaitUntil([&] { return outcome.has_value(); }, 5000));
    EXPECT_EQ(stoppedBy, LinkError::Cancelled);
    // The count of reads can still grow between sampling readsAtCancel and calling Cancel. At most
    // one further read may succeed before a read fails with Cancelled.
    EXPECT_LE(readsBeforeCancelled - readsAtCancel, 1);
    EXPECT_EQ(outcome->error, LinkError::Cancelled);
    EXPECT_FALSE(job.IsPending());
}

// With the simulator silent, every read times out. After ConsecutiveTimeoutLimit timeouts in a
// row, the job's remaining reads fail with NoAnswer, and that error becomes the job's outcome.
TEST_F(DriveSessionTest, AJobGivesUpAfterTheConsecutiveTimeoutLimit)
{
    Command(m_sim, QStringLiteral("silent on"));
    int attempted = 0;
    LinkError last = LinkError::None;
    QElapsedTimer clock;
    clock.start();
    const LinkStatus outcome = m_session.RunNow(JobKind::Exclusive, [&](JobContext& job) {
        for (int i = 0; i < 100; ++i) {
            const RegisterRead read = job.Read(DriveRegister::DriverCode);
            last = read.status.error;
            if (read.status.error == LinkError::Timeout)
                ++attempted;
        }
    });
    EXPECT_EQ(attempted, ConsecutiveTimeoutLimit);
    EXPECT_EQ(last, LinkError::NoAnswer);
    EXPECT_EQ(outcome.error, LinkError::NoAnswer);
    // At the 200 ms timeout from SetUp, 100 reads that each waited would take 20000 ms. The bound
    // 100 * 200 / 4 = 5000 ms can only hold if the reads past the limit return without waiting.
    EXPECT_LT(clock.elapsed(), 100 * 200 / 4) << "the remaining reads must not wait out their timeouts";

    Command(m_sim, QStringLiteral("silent off"));
    // The timeout count belongs to the job, so a new ReadNow after the simulator speaks again must
    // succeed.
    EXPECT_TRUE(m_session.ReadNow(DriveRegister::DriverCode).Ok()) << "the next job starts afresh";
}

// With the limit lifted, ConsecutiveTimeoutLimit + 2 reads in a row all time out without any
// NoAnswer. Turning the limit back on restarts the count: ConsecutiveTimeoutLimit more reads still
// time out, and only the read after them gets NoAnswer.
TEST_F(DriveSessionTest, AJobWithARuleOfItsOwnLiftsTheTimeoutLimitUntilItTurnsItOnAgain)
{
    Command(m_sim, QStringLiteral("silent on"));
    std::vector<LinkError> lifted;
    std::vector<LinkError> enforced;
    const LinkStatus outcome = m_session.RunNow(JobKind::Exclusive, [&](JobContext& job) {
        job.EnforceTimeoutLimit(false);
        for (int i = 0; i < ConsecutiveTimeoutLimit + 2; ++i)
            lifted.push_back(job.Read(DriveRegister::DriverCode).status.error);
        job.EnforceTimeoutLimit(true); // the count starts afresh
        for (int i = 0; i < ConsecutiveTimeoutLimit + 1; ++i)
            enforced.push_back(job.Read(DriveRegister::DriverCode).status.error);
    });
    EXPECT_EQ(lifted, std::vector<LinkError>(ConsecutiveTimeoutLimit + 2, LinkError::Timeout));
    std::vector<LinkError> expected(ConsecutiveTimeoutLimit, LinkError::Timeout);
    expected.push_back(LinkError::NoAnswer);
    EXPECT_EQ(enforced, expected);
    EXPECT_EQ(outcome.error, LinkError::NoAnswer);
}

TEST_F(DriveSessionTest, TimeoutsThatAreNotInARowDoNotEndTheJob)
{
    // Every other reply lost: never ConsecutiveTimeoutLimit timeouts in a row.
    int values = 0;
    int failures = 0;
    const LinkStatus outcome = m_session.RunNow(JobKind::Exclusive, [&](JobContext& job) {
        for (int i = 0; i < 12; ++i) {
            if (i % 2 == 0)
                Command(m_sim, QStringLiteral("silent on"));
            const RegisterRead read = job.Read(DriveRegister::DriverCode);
            // Silence is lifted after every read, so each odd read gets a reply and breaks the run
            // of timeouts. Twelve reads therefore give six values and six failures, and the
            // outcome stays Ok.
            Command(m_sim, QStringLiteral("silent off"));
            (read.Ok() ? values : failures)++;
        }
    });
    EXPECT_TRUE(outcome.Ok()) << outcome.text.toStdString();
    EXPECT_EQ(values, 6);
    EXPECT_EQ(failures, 6);
}

TEST_F(DriveSessionTest, APeriodicJobSkipsItsTickWhileTheLastOneWaits)
{
    // Reopens the link with a 300 ms timeout, and then silences the drive so that every submitted
    // read waits out the full timeout.
    Open(300);
    Command(m_sim, QStringLiteral("silent on"));
    QObject receiver;
    int submitted = 0;
    // The probe returns the handle of the read it submitted. A tick that comes while that read is
    // still waiting is skipped instead of submitting another read.
    PeriodicJob probe([&] {
        ++submitted;
        return m_session.Read(DriveRegister::DriverCode, &receiver, [](const RegisterRead&) {});
    });
    probe.Start(50ms);
    ProcessEventsFor(1000);
    probe.Stop();
    // Each submitted read waits its 300 ms timeout; the ticks in between submit nothing.
    EXPECT_LE(submitted, 5);
    EXPECT_GE(probe.SkippedTicks(), 10);
}

// The exclusive job sleeps 400 ms before its own read. The shared Features read, queued 50 ms
// after it, must run during that sleep, so its result arrives before the exclusive job ends.
TEST_F(DriveSessionTest, SharedRequestsRunDuringAnExclusiveJobsPause)
{
    QObject receiver;
    std::vector<QString> events;
    m_session.Submit(JobKind::Exclusive,
                     [](JobContext& job) {
                         job.Sleep(400ms);
                         job.Read(DriveRegister::DriverCode);
                     },
                     &receiver,
                     {{}, [&](const LinkStatus&) { events.push_back(QStringLiteral("exclusive ended")); }});
    ProcessEventsFor(50);
    m_session.Read(DriveRegister::Features, &receiver, [&](const RegisterRead& read) {
        events.push_back(QStringLiteral("read %1").arg(read.value));
    });
    ASSERT_TRUE(WaitUntil([&] { return events.size() == 2; }, 5000));
    EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("read 6"), QStringLiteral("exclusive ended")}));
}

// Three exclusive jobs each sleep 50 ms and then read. The running counter would go above 1 if two
// jobs overlapped. Post hands each index to the owner thread, where the indices must arrive as 0,
// 1, 2.
TEST_F(DriveSessionTest, ExclusiveJobsRunOneAtATimeInOrder)
{
    QObject receiver;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> overlapped{0};
    int finished = 0;
    for (int i = 0; i < 3; ++i)
        m_session.Submit(JobKind::Exclusive,
                         [&, i](JobContext& job) {
                             if (++running > 1)
                                 ++overlapped;
                             job.Sleep(50ms);
                             job.Read(DriveRegister::DriverCode);
                             job.Post([&, i] { order.push_back(i); });
                             --running;
                         },
                         &receiver, {{}, [&](const LinkStatus&) { ++finished; }});
    ASSERT_TRUE(WaitUntil([&] { return finished == 3; }, 5000));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(overlapped, 0);
}

// RunNow blocks its caller and delivers the job's posted actions on the calling thread. The
// progress callback must be called exactly once, with done 1 and total 2.
TEST_F(DriveSessionTest, TheBlockingFacadeRunsPostedActionsOnTheCallingThread)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ranOn;
    int progressCalls = 0;
    const LinkStatus outcome =
        m_session.RunNow(JobKind::Shared,
                         [&](JobContext& job) {
                             job.Progress(1, 2);
                             job.Post([&] { ranOn = std::this_thread::get_id(); });
                         },
                         {[&](int done, int total) { progressCalls += done == 1 && total == 2; }, {}});
    EXPECT_TRUE(outcome.Ok());
    EXPECT_EQ(ranOn, caller);
    EXPECT_EQ(progressCalls, 1);
}

// With a ManualSessionClock, a 3000 ms Sleep advances the clock by exactly 3000 ms without waiting
// in real time. The real time spent must stay under 1000 ms.
TEST(DriveSessionClock, APauseFollowsTheSessionsClock)
{
    auto clock = std::make_shared<ManualSessionClock>();
    DriveSessionOptions options;
    options.clock = clock;
    DriveSession session(options);
    const SessionClock::TimePoint start = clock->Now();
    QElapsedTimer real;
    real.start();
    session.RunNow(JobKind::Exclusive, [](JobContext& job) { job.Sleep(3000ms); });
    EXPECT_LT(real.elapsed(), 1000);
    EXPECT_EQ(clock->Now() - start, std::chrono::steady_clock::duration(3000ms));
}

// The simulator plays drive 258 at station 9 with raw protocol 150, so identification must report
// protocol 200. The session publishes one ContextChanged carrying the code, station and features.
TEST(DriveSessionConnect, ConnectingIdentifiesTheDriveAndPublishesTheContext)
{
    SimDriveOptions options;
    options.driveCode = 258;
    options.protocol = 150;
    options.features = 7;
    options.station = 9;
    SimDrive sim(options);
    DriveSession session;
    std::vector<DriveContext> published;
    QObject::connect(&session, &DriveSession::ContextChanged,
                     [&](const DriveContext& context) { published.push_back(context); });
    QObject receiver;
    std::optional<ConnectResult> result;
    session.Connect({.port = sim.Port(), .station = 9}, &receiver,
                    [&](const ConnectResult& r) { result = r; });
    ASSERT_TRUE(WaitUntil([&] { return result.has_value(); }, 10000));
    ASSERT_TRUE(result->Connected());
    EXPECT_EQ(result->identification->context.driverCode, 258);
    EXPECT_EQ(result->identification->context.protocolVersion, 200);
    ASSERT_EQ(published.size(), 1u) << "the context is published before the result";
    EXPECT_EQ(session.Context().driverCode, 258);
    EXPECT_EQ(session.Context().station, 9);
    EXPECT_EQ(session.Context().features, 7);
    EXPECT_TRUE(session.IsLinkOpen());
}

TEST(DriveSessionConnect, APortThatCannotBeOpenedSaysWhy)
{
    DriveSession session;
    // A path that does not exist gives NoSuchPort. /tmp exists but is a directory, so it gives
    // NotSerialDevice. Neither attempt leaves the link open.
    const ConnectResult missing = session.ConnectNow({.port = QStringLiteral("/dev/drovaext-no-such-port")});
    EXPECT_FALSE(missing.Opened());
    EXPECT_EQ(missing.openFailure.error, LinkError::NoSuchPort);
    const ConnectResult folder = session.ConnectNow({.port = QStringLiteral("/tmp")});
    EXPECT_EQ(folder.openFailure.error, LinkError::NotSerialDevice);
    EXPECT_FALSE(session.IsLinkOpen());
}

} // namespace

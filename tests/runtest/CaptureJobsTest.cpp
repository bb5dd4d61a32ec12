// The capture engine against the simulated drive, protocols 310 and 200: blocks of 50 read channel by
// channel, every sample where it belongs, channels without a quantity left unread, the trigger, a lost
// reply, a stop followed at once by a start, and a capture longer than a 16-bit wait; its arithmetic
// alone.
#include "CaptureJobs.h"
#include "CaptureTestSupport.h"
#include "DesktopTest.h"
#include "Quantities.h"
#include "SimSession.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace DriveRegister;

// The application and the database serve every test of this program.
const int kRegistered = (RegisterDesktopTestEnvironment(), 0);

// The session runs on the steady clock unless a test asks for the manual one: the simulated drive
// captures in real time, and a poll loop on a clock that jumps ahead would give up before it is done.
SimSessionOptions Drive(int points, int protocol = 310, int features = 6, bool steadyClock = true)
{
    return {.drive = {.protocol = protocol,
                      .features = features,
                      .extraArgs = {QStringLiteral("--points"), QString::number(points)}},
            .steadyClock = steadyClock};
}

SamplingBlock Channels(std::array<uint16_t, 4> codes)
{
    SamplingBlock block;
    block.channelCodes = codes;
    return block;
}

TEST(CaptureArithmetic, BlocksOfFiftyEndWithTheRemainder)
{
    const auto counts = [](int n) {
        std::vector<int> counts;
        int expectedFirst = 0;
        for (const SampleBlock& block : SplitIntoBlocks(n)) {
            EXPECT_EQ(block.first, expectedFirst);
            expectedFirst += block.count;
            counts.push_back(block.count);
        }
        return counts;
    };
    EXPECT_EQ(counts(120), (std::vector<int>{50, 50, 20}));
    EXPECT_EQ(counts(201), (std::vector<int>{50, 50, 50, 50, 1}));
    const std::vector<int> largest = counts(2048);
    ASSERT_EQ(largest.size(), 41u);
    EXPECT_EQ(largest.back(), 48);
    EXPECT_TRUE(counts(0).empty());
}

TEST(CaptureArithmetic, WaitAndSpanAreComputedWithoutLosingBits)
{
    struct Case
    {
        int16_t interval;
        int16_t basePeriod;
        int n;
        int64_t allowanceMs;
        int64_t spanMs;
    };
    // The capture lasts interval × base period × N µs: the allowance is that in whole ms, rounded up.
    const Case cases[] = {
        {1, 100, 200, 20, 20},
        {4, 100, 200, 80, 80},
        {3, 333, 201, 201, 200}, // 200.799 ms
        // 6.55 s of capture: a 16-bit product would wrap.
        {32, 100, 2048, 6554, 6553},
        {32767, 32767, 2048, 2'198'889'040, 2'198'889'039},
        {-1, 100, 200, 0, -20}, // a negative interval waits only the grace
    };
    for (const Case& c : cases) {
        SamplingBlock block;
        block.sampleInterval = c.interval;
        block.basePeriod = c.basePeriod;
        block.trackTime = 700;
        EXPECT_EQ(CompletionAllowance(block, c.n).count(), c.allowanceMs) << c.interval << " " << c.n;
        EXPECT_EQ(CaptureTimeSpanMs(block, c.n, true), c.spanMs);
        EXPECT_EQ(CaptureTimeSpanMs(block, c.n, false), 700) << "below protocol 300: the track time";
    }
}

TEST(CaptureArithmetic, TheCaptureFollowsProtocolFeaturesAndTrigger)
{
    DriveContext drive;
    drive.protocolVersion = 310;
    drive.features = DriveFeature::TriggerSampling;
    SamplingBlock triggered;
    triggered.triggerType = Quantity::SpeedCommand;
    EXPECT_EQ(ChooseCapture(drive, triggered), CaptureKind::Triggered);
    EXPECT_EQ(ChooseCapture(drive, SamplingBlock{}), CaptureKind::Block);
    drive.features = 0;
    EXPECT_EQ(ChooseCapture(drive, triggered), CaptureKind::Block) << "no trigger sampling on this drive";
    drive.protocolVersion = 200;
    EXPECT_EQ(ChooseCapture(drive, triggered), CaptureKind::Legacy);
}

TEST(CaptureEngine, Reads201SamplesOfFourChannelsBlockByBlock)
{
    SimSession drive(Drive(201));
    const SamplingBlock block = Channels(
        {Quantity::SpeedCommand, Quantity::BusVoltage, Quantity::PositionFeedback, Quantity::TotalCurrent});
    const CaptureOutcome outcome = CaptureNow(drive.session, block, 201);
    ASSERT_EQ(outcome.captures.size(), 1u);
    EXPECT_TRUE(outcome.failures.empty());
    const CapturedSamples& capture = outcome.captures.front();
    EXPECT_EQ(capture.samplesPerChannel, 201);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(ChannelOf(capture, k), SimSamples(drive.sim, k + 1)) << "channel " << k + 1;

    // Block b of every channel before block b + 1 of any, each block at its own address.
    std::vector<std::pair<uint16_t, uint16_t>> reads;
    for (const RequestRecord& read : ReadsIn(drive.sim.Requests(), SampleMemory::Base, 0x2000))
        reads.emplace_back(*read.address, *read.count);
    std::vector<std::pair<uint16_t, uint16_t>> expected;
    for (int b = 0; b < 5; ++b) {
        for (int k = 0; k < 4; ++k)
            expected.emplace_back(SampleMemory::BlockAddress(k, b), b < 4 ? 50 : 1);
    }
    EXPECT_EQ(reads, expected);
}

TEST(CaptureEngine, Reads2048SamplesAndLeavesAChannelWithoutQuantityUnread)
{
    SimSession drive(Drive(2048));
    const SamplingBlock block =
        Channels({Quantity::BusVoltage, Quantity::SpeedCommand, 0, Quantity::QCurrent});
    const CaptureOutcome outcome = CaptureNow(drive.session, block, 2048);
    ASSERT_EQ(outcome.captures.size(), 1u);
    const CapturedSamples& capture = outcome.captures.front();
    EXPECT_EQ(ChannelOf(capture, 0), SimSamples(drive.sim, 1));
    EXPECT_EQ(ChannelOf(capture, 1), SimSamples(drive.sim, 2));
    EXPECT_EQ(ChannelOf(capture, 2), std::vector<int16_t>(2048, 0));
    EXPECT_EQ(ChannelOf(capture, 3), SimSamples(drive.sim, 4)) << "channel 4 lies beyond 4 × 1024 samples";
    // Channels overlap in memory beyond 1024 samples; their blocks' addresses never coincide.
    const std::vector<RequestRecord> reads = ReadsIn(drive.sim.Requests(), SampleMemory::Base, 0xFFFF);
    EXPECT_EQ(reads.size(), 3u * 41u);
    for (const RequestRecord& read : reads) {
        EXPECT_NE((*read.address - SampleMemory::BlockAddress(2, 0)) % SampleMemory::BlockSize, 0)
            << "channel 3 has no quantity, yet " << *read.address << " was read";
    }
}

TEST(CaptureEngine, ATriggeredCaptureWaitsForTheTriggerAndStartsNoCaptureItself)
{
    SimSession drive(Drive(500, 310, 7));
    SamplingBlock block = Channels({Quantity::SpeedCommand, 0, 0, 0});
    block.triggerType = Quantity::SpeedCommand;
    block.triggerLevel = 50;
    block.cyclic = true; // no repetition with a trigger
    // Armed by the trigger source, fired by a move reaching 50 rpm.
    ASSERT_TRUE(drive.session.WriteNow(TriggerSource, Quantity::SpeedCommand).Ok());
    ASSERT_TRUE(drive.session.WriteNow(TriggerLevel, 50).Ok());
    ASSERT_TRUE(drive.session.WriteNow(TestMove, 1).Ok());
    const CaptureOutcome outcome = CaptureNow(drive.session, block, 500);
    ASSERT_EQ(outcome.captures.size(), 1u);
    const std::vector<int16_t> samples = ChannelOf(outcome.captures.front(), 0);
    EXPECT_GE(samples.front(), 50);
    EXPECT_EQ(samples, SimSamples(drive.sim, 1));
    for (const auto& [address, value] : Writes(drive.sim.Requests()))
        EXPECT_NE(address, Capture) << "a triggered capture is started by its trigger";
}

TEST(CaptureEngine, ATriggerThatNeverComesEndsTheCaptureSilentlyAfter20Seconds)
{
    SimSession drive(Drive(500, 310, 7, false));
    SamplingBlock block = Channels({Quantity::SpeedCommand, 0, 0, 0});
    block.triggerType = Quantity::SpeedCommand;
    block.triggerLevel = 50;
    ASSERT_TRUE(drive.session.WriteNow(TriggerSource, Quantity::SpeedCommand).Ok());
    const SessionClock::TimePoint start = drive.clock->Now();
    const CaptureOutcome outcome = CaptureNow(drive.session, block, 500);
    EXPECT_TRUE(outcome.captures.empty());
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_GE(drive.clock->Now() - start, 20s);
    EXPECT_LT(drive.clock->Now() - start, 21s);
}

TEST(CaptureEngine, ALostReplyEndsTheCaptureWithOneFailure)
{
    SimSession drive(Drive(500));
    drive.Command(QStringLiteral("fail read %1 noreply").arg(SampleMemory::BlockAddress(1, 3)));
    SamplingBlock block = Channels({Quantity::SpeedCommand, Quantity::SpeedFeedback, 0, 0});
    block.cyclic = true;
    const CaptureOutcome outcome = CaptureNow(drive.session, block, 500);
    EXPECT_TRUE(outcome.captures.empty());
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures.front().error, LinkError::Timeout);
    const std::vector<RequestRecord> reads = ReadsIn(drive.sim.Requests(), SampleMemory::Base, 0x2000);
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(*reads.back().address, SampleMemory::BlockAddress(1, 3)) << "nothing is read after the failure";
}

// The drive still reports the capture before as complete: a start it refused must not hand that one
// over again as new.
TEST(CaptureEngine, ARefusedStartIsAFailureNotTheCaptureBefore)
{
    SimSession drive(Drive(200));
    const SamplingBlock block = Channels({Quantity::SpeedCommand, 0, 0, 0});
    ASSERT_EQ(CaptureNow(drive.session, block, 200).captures.size(), 1u);
    drive.Command(QStringLiteral("fail write %1 exception 4").arg(Capture));
    const size_t mark = drive.sim.Requests().size();
    const CaptureOutcome outcome = CaptureNow(drive.session, block, 200);
    EXPECT_TRUE(outcome.captures.empty());
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures.front().error, LinkError::Exception);
    const std::vector<RequestRecord> requests = drive.sim.Requests();
    EXPECT_TRUE(
        ReadsIn({requests.begin() + qsizetype(mark), requests.end()}, SampleMemory::Base, 0x2000).empty());
}

TEST(CaptureEngine, AStopFollowedAtOnceByAStartRunsOneCaptureAtATime)
{
    SimSession drive(Drive(200));
    QObject receiver;
    // A cyclic capture of channel 1, then a single one of channel 2 submitted right after its stop.
    CaptureOutcome cyclic;
    SamplingBlock first = Channels({Quantity::SpeedCommand, 0, 0, 0});
    first.cyclic = true;
    const CaptureOutput firstOutput = Collect(cyclic);
    DriveJob running = drive.session.Submit(
        JobKind::Exclusive, [&](JobContext& job) { RunCapture(job, first, 200, firstOutput); }, &receiver);
    ASSERT_TRUE(WaitUntil([&] { return cyclic.captures.size() >= 2; }, 10000));

    CaptureOutcome single;
    const SamplingBlock second = Channels({0, Quantity::BusVoltage, 0, 0});
    const CaptureOutput secondOutput = Collect(single);
    running.Cancel();
    const size_t capturesAtStop = cyclic.captures.size();
    DriveJob next = drive.session.Submit(
        JobKind::Exclusive, [&](JobContext& job) { RunCapture(job, second, 200, secondOutput); }, &receiver);
    ASSERT_TRUE(WaitUntil([&] { return !next.IsPending() && !running.IsPending(); }, 10000));
    ProcessEventsFor(50);

    EXPECT_LE(cyclic.captures.size(), capturesAtStop + 1) << "at most the capture already on its way";
    ASSERT_EQ(single.captures.size(), 1u);
    EXPECT_EQ(ChannelOf(single.captures.front(), 1), SimSamples(drive.sim, 2));
    // The first loop's reads of channel 1 all come before the second capture's first request.
    const std::vector<RequestRecord> requests = drive.sim.Requests();
    const std::vector<RequestRecord> channel1 = ReadsIn(requests, SampleMemory::BlockAddress(0, 0), 0x1400);
    const std::vector<RequestRecord> channel2 = ReadsIn(requests, SampleMemory::BlockAddress(1, 0), 0x1800);
    ASSERT_FALSE(channel1.empty());
    ASSERT_FALSE(channel2.empty());
    EXPECT_LT(channel1.back().timeUs, channel2.front().timeUs);
}

// The completion wait is the capture's interval × base period × N µs and 5 s more: for 700 samples of
// 100 times 1 ms that is 75 s, which a wait kept to 16 bits of ms would cut to 9.5 s.
TEST(CaptureEngine, ACompletionWaitBeyond16BitsIsWaitedOut)
{
    SimSession drive(Drive(700, 310, 6, false));
    drive.Command(QStringLiteral("capture never"));
    SamplingBlock block = Channels({Quantity::BusVoltage, 0, 0, 0});
    block.sampleInterval = 100;
    block.basePeriod = 1000;
    const SessionClock::TimePoint start = drive.clock->Now();
    const CaptureOutcome outcome = CaptureNow(drive.session, block, 700);
    EXPECT_TRUE(outcome.captures.empty());
    EXPECT_GE(drive.clock->Now() - start, 75s);
    EXPECT_LT(drive.clock->Now() - start, 76s);
}

TEST(CaptureEngine, LegacyCapturePutsEachChannelInItsOwnPlace)
{
    SimSession drive(Drive(500, 200));
    const CaptureOutcome both = CaptureNow(
        drive.session, Channels({Quantity::BusVoltage, Quantity::SpeedCommand, Quantity::QCurrent, 0}), 500);
    ASSERT_EQ(both.captures.size(), 1u);
    const CapturedSamples& first = both.captures.front();
    EXPECT_EQ(first.samplesPerChannel, 200) << "200 per channel, not 400";
    EXPECT_EQ(ChannelOf(first, 0), SimSamples(drive.sim, 1));
    EXPECT_EQ(ChannelOf(first, 1), SimSamples(drive.sim, 2));
    EXPECT_EQ(first.block.channelCodes[2], 0) << "channel 3 is not captured below protocol 300";

    const CaptureOutcome second = CaptureNow(drive.session, Channels({0, Quantity::BusVoltage, 0, 0}), 500);
    ASSERT_EQ(second.captures.size(), 1u);
    EXPECT_EQ(ChannelOf(second.captures.front(), 1), SimSamples(drive.sim, 2)) << "channel 2 alone";
    const std::vector<RequestRecord> reads = ReadsIn(drive.sim.Requests(), Capture, Capture + 1);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(*reads.front().count, 125) << "400 words, read 125 at a time";
    EXPECT_EQ(*reads.back().count, 125) << "200 words";
}

TEST(CaptureEngine, TheCurrentLoopReaderWaitsForItsCaptureAndReadsChannel1Only)
{
    SimSession drive(Drive(500));
    ASSERT_TRUE(drive.session.WriteNow(ChannelCode1, Quantity::PhaseACurrent).Ok());
    ASSERT_TRUE(drive.session.WriteNow(ChannelCode1 + 1, Quantity::SpeedFeedback).Ok());
    ASSERT_TRUE(drive.session.WriteNow(CurrentTest, 1).Ok());
    CaptureOutcome outcome;
    const CaptureOutput output = Collect(outcome);
    const SamplingBlock block = Channels({Quantity::PhaseACurrent, Quantity::SpeedFeedback, 0, 0});
    drive.session.RunNow(JobKind::Exclusive,
                         [&](JobContext& job) { CurrentLoopCapture(job, block, 500, output); });
    ASSERT_EQ(outcome.captures.size(), 1u);
    EXPECT_EQ(ChannelOf(outcome.captures.front(), 0), SimSamples(drive.sim, 1));
    EXPECT_TRUE(ReadsIn(drive.sim.Requests(), 0x1400, 0x2000).empty()) << "only channel 1 is read";
}

} // namespace

// What Start writes for each test, in order, as lists and as the simulated drive receives them; a value
// the drive refuses stops the start before the test's start registers.
#include "TestRuns.h"
#include "CLanguageManager.h"
#include "CaptureTestSupport.h"
#include "DesktopTest.h"
#include "Quantities.h"
#include "SimSession.h"

#include <gtest/gtest.h>

namespace {

using namespace DriveRegister;

using AddressValues = std::vector<std::pair<uint16_t, uint16_t>>;

// Flattens writes to address and value pairs and drops the field names, so the expectations below
// compare only what reaches the drive, in the order given.
AddressValues Of(const std::vector<RegisterWrite>& writes)
{
    AddressValues list;
    for (const RegisterWrite& write : writes)
        list.emplace_back(write.address, write.value);
    return list;
}

// Trigger mode 1 and level -300 are fixed here; only the trigger type, interval and track time
// vary. In the cases below, a type of 0 leads to TriggerSource 0 being written with no TriggerMode
// or TriggerLevel after it.
SamplingBlock Block(int16_t triggerType, int16_t interval = 4, int16_t trackTime = 2500)
{
    SamplingBlock block;
    block.triggerType = triggerType;
    block.triggerMode = 1;
    block.triggerLevel = -300;
    block.sampleInterval = interval;
    block.trackTime = trackTime;
    return block;
}

class TestRunWrites : public testing::Test
{
protected:
    TestSettings m_settings;
};

TEST_F(TestRunWrites, TrapezoidWritesTheMoveTheTimeBaseTheTriggerThenStarts)
{
    TrapezoidSettings move{600, 50, 3, 2, 1234, true, true};
    // The signed level is written in two's complement: -300 becomes 65536 - 300 = 65236.
    const uint16_t level = uint16_t(int16_t(-300));
    struct Case
    {
        const char* name;
        SamplingBlock block;
        bool modern;
        AddressValues expected;
    };
    // Every case starts with these writes. The positional settings map to them in order, and the
    // two trues become MoveDirection 1 and MoveMode 1. SampleInterval 250 is a tenth of the
    // default track time of 2500.
    const AddressValues head{{MoveSpeed, 600},  {MoveDwell, 50},       {MoveRepeat, 3},    {MoveStroke, 2},
                             {MoveAccel, 1234}, {SampleInterval, 250}, {MoveDirection, 1}, {MoveMode, 1}};
    const auto with = [&head](AddressValues tail) {
        AddressValues all = head;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // Only the modern cases write the block's own interval 4 a second time. A trigger adds mode
    // and level after the source. Capture and then TestMove always come last, so the capture is
    // armed before the move starts.
    const Case cases[] = {
        {"modern, no trigger", Block(0), true,
         with({{SampleInterval, 4}, {TriggerSource, 0}, {Capture, 1}, {TestMove, 1}})},
        {"modern, trigger", Block(Quantity::SpeedCommand), true,
         with({{SampleInterval, 4},
               {TriggerSource, 8},
               {TriggerMode, 1},
               {TriggerLevel, level},
               {Capture, 1},
               {TestMove, 1}})},
        {"legacy, no trigger", Block(0), false, with({{TriggerSource, 0}, {Capture, 1}, {TestMove, 1}})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Of(TrapezoidWrites(move, c.block, c.modern)), c.expected) << c.name;
    // Each write also carries a field name. The first write is named by the speed label, which is
    // the name a refused write would be reported under.
    EXPECT_EQ(TrapezoidWrites(move, Block(0), true).front().field, GetLangText(TextId::TWaveSpeedLabel));
}

TEST_F(TestRunWrites, CurrentLoopLeavesTheTriggerAloneWithoutASource)
{
    const CurrentLoopSettings settings{1200, 80, 1500};
    // Modern writes start with the interval. With trigger type 0, no trigger register is written
    // at all.
    EXPECT_EQ(Of(CurrentLoopWrites(settings, Block(0), true)), (AddressValues{{SampleInterval, 4},
                                                                              {CurrentLoopKp, 1200},
                                                                              {CurrentLoopKi, 80},
                                                                              {TestCurrent, 1500},
                                                                              {CurrentTest, 1}}));
    // Legacy writes have no interval write. The trigger is written after the test current and
    // before CurrentTest 1 starts the test.
    EXPECT_EQ(Of(CurrentLoopWrites(settings, Block(Quantity::PhaseACurrent), false)),
              (AddressValues{{CurrentLoopKp, 1200},
                             {CurrentLoopKi, 80},
                             {TestCurrent, 1500},
                             {TriggerSource, Quantity::PhaseACurrent},
                             {TriggerMode, 1},
                             {TriggerLevel, uint16_t(int16_t(-300))},
                             {CurrentTest, 1}}));
    // A current typed beyond 16 bits is written as its low 16 bits.
    EXPECT_EQ(CurrentLoopWrites({1, 1, 1000000}, Block(0), false)[2].value, uint16_t(1000000 & 0xFFFF));
}

TEST_F(TestRunWrites, WaveformSamplingWritesOnlyTheTimeBaseAndTheTrigger)
{
    // As in the trapezoid head, the legacy interval is a tenth of the track time: 3000 gives 300,
    // and the block's interval of 4 is not written.
    EXPECT_EQ(Of(WaveformWrites(Block(0, 4, 3000), false)),
              (AddressValues{{SampleInterval, 300}, {TriggerSource, 0}}));
    EXPECT_EQ(Of(WaveformWrites(Block(Quantity::BusVoltage, 4), true)),
              (AddressValues{{SampleInterval, 4},
                             {TriggerSource, Quantity::BusVoltage},
                             {TriggerMode, 1},
                             {TriggerLevel, uint16_t(int16_t(-300))}}));
}

TEST_F(TestRunWrites, ChannelCodesGoToRegisters65To68InOrder)
{
    // Zero codes are written too, so all four registers are always set. Field names take a
    // one-based channel number, so index 2 is named with "3".
    const std::vector<RegisterWrite> writes = ChannelCodeWrites({8, 2, 0, 1024});
    EXPECT_EQ(Of(writes), (AddressValues{{65, 8}, {66, 2}, {67, 0}, {68, 1024}}));
    EXPECT_EQ(writes[2].field, GetLangText(TextId::ChannelCheckPrefix) + QStringLiteral("3"));
}

// Runs a test against the simulated drive and returns what the drive received, in order.
struct RanTest
{
    // Addresses and values in the order the simulated drive received them.
    AddressValues writes;
    CaptureOutcome capture;
    // One entry per refused write: its field name and the link status it failed with.
    std::vector<std::pair<QString, LinkStatus>> startFailures;
};

// Runs the test as an exclusive job through RunNow. The drive's requests are read only after that
// call returns, so the result includes both the test's writes and the capture's own writes.
RanTest RunOnDrive(SimSession& drive, const TestRun& run)
{
    RanTest ran;
    TestRunOutput output;
    // Assigning through the CaptureOutput base sets only the capture part of the output.
    // startFailed is set separately just below.
    static_cast<CaptureOutput&>(output) = Collect(ran.capture);
    output.startFailed = [&ran](const RegisterWrite& write, const LinkStatus& failure) {
        ran.startFailures.emplace_back(write.field, failure);
    };
    drive.session.RunNow(JobKind::Exclusive, [&](JobContext& job) { RunTest(job, run, output); });
    ran.writes = Writes(drive.sim.Requests());
    return ran;
}

TEST_F(TestRunWrites, EachTestReachesTheDriveInItsOrderAndCaptures)
{
    struct Case
    {
        TestKind kind;
        std::vector<RegisterWrite> testWrites;
        AddressValues byTheCapture; // what the capture itself writes after the test's writes
    };
    const SamplingBlock block = Block(0, 2);
    const Case cases[] = {
        {TestKind::Trapezoid,
         TrapezoidWrites({1000, 100, 1, 2, 20000, false, false}, block, true),
         {{Capture, 1}}},
        {TestKind::CurrentLoop, CurrentLoopWrites({1000, 300, 1000}, block, true), {}},
        {TestKind::Waveform, WaveformWrites(block, true), {{Capture, 1}}},
    };
    for (const Case& c : cases) {
        // A fresh simulator for each case, so its requests hold only this case's writes.
        SimSession drive({.steadyClock = true});
        TestRun run;
        run.kind = c.kind;
        // Channel codes are written first, then the test's own writes.
        run.writes = ChannelCodeWrites(
            {c.kind == TestKind::CurrentLoop ? Quantity::PhaseACurrent : Quantity::SpeedCommand, 0, 0, 0});
        run.writes.insert(run.writes.end(), c.testWrites.begin(), c.testWrites.end());
        run.block = block;
        run.block.channelCodes = {Quantity::SpeedCommand, 0, 0, 0};
        run.samplesPerChannel = 500;
        const RanTest ran = RunOnDrive(drive, run);
        // For the trapezoid, Capture 1 appears twice: once at the end of TrapezoidWrites and once
        // more from the capture itself. The current loop's capture adds nothing.
        AddressValues expected = Of(run.writes);
        expected.insert(expected.end(), c.byTheCapture.begin(), c.byTheCapture.end());
        EXPECT_EQ(ran.writes, expected) << int(c.kind);
        EXPECT_EQ(ran.capture.captures.size(), 1u) << int(c.kind);
        EXPECT_TRUE(ran.startFailures.empty());
    }
}

TEST_F(TestRunWrites, AValueTheDriveRefusesStopsTheStartAndNamesItsField)
{
    SimSession drive({.steadyClock = true});
    // Makes the simulator answer the write to MoveStroke with exception 3.
    drive.Command(QStringLiteral("fail write %1 exception 3").arg(MoveStroke));
    TestRun run;
    run.kind = TestKind::Trapezoid;
    run.writes = TrapezoidWrites({1000, 100, 1, 2, 20000, false, false}, Block(0), true);
    const RanTest ran = RunOnDrive(drive, run);
    ASSERT_EQ(ran.startFailures.size(), 1u);
    EXPECT_EQ(ran.startFailures.front().first, GetLangText(TextId::TWaveStrokeLabel));
    EXPECT_EQ(ran.startFailures.front().second.error, LinkError::Exception);
    EXPECT_EQ(ran.startFailures.front().second.exceptionCode, 3);
    ASSERT_FALSE(ran.writes.empty());
    // The refused write itself is recorded as received, and it is the last one. The later
    // trapezoid writes, Capture and TestMove among them, never follow.
    EXPECT_EQ(ran.writes.back().first, MoveStroke) << "nothing is written after the refused value";
    EXPECT_TRUE(ran.capture.captures.empty());
}

} // namespace

// The bus monitor's ring on a clock of the test's own: its bound and order as it wraps, reading what
// came since a sequence number, gaps and latencies, pause, clear and marks, and the freeze that keeps a
// chosen number of frames after an event; then the link recording real exchanges with the simulated
// drive (a read, a write, a refusal and a timeout) through the drive session.
#include "BusMonitor.h"
#include "DriveRegisters.h"
#include "FrameDecoder.h"
#include "RtuFrame.h"
#include "SimSession.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint8_t Station = 1;

std::vector<uint8_t> WithCrc(std::vector<uint8_t> frame)
{
    AppendCrc(frame);
    return frame;
}

// A monitor on a clock that the test moves.
class Ring
{
public:
    explicit Ring(size_t capacity) : monitor(capacity, [this] { return nowUs; }) {}

    void Request(uint16_t address, uint16_t count = 1)
    {
        const std::vector<uint8_t> request{
            Station, 0x03, uint8_t(address >> 8), uint8_t(address), uint8_t(count >> 8), uint8_t(count)};
        monitor.RecordRequest(request);
    }

    void Reply(std::vector<uint16_t> values)
    {
        const std::vector<uint8_t> frame = BuildReadReply(Station, values);
        monitor.RecordReceived(frame.data(), int(frame.size()), false, false);
    }

    void BadCrcReply()
    {
        std::vector<uint8_t> frame = BuildReadReply(Station, std::vector<uint16_t>{7});
        frame.back() ^= 0xFF;
        // libmodbus reports the failure without a length; the header tells it.
        monitor.RecordReceived(frame.data(), -1, false, true);
    }

    void Exception()
    {
        const std::vector<uint8_t> frame = WithCrc({Station, 0x83, 0x02});
        monitor.RecordReceived(frame.data(), int(frame.size()), false, false);
    }

    void Timeout() { monitor.RecordReceived(nullptr, -1, true, false); }

    // A whole exchange: a read of one register and its reply.
    void Exchange(uint16_t address, uint16_t value = 0)
    {
        Request(address);
        nowUs += 1000;
        Reply({value});
        nowUs += 4000;
    }

    std::vector<uint64_t> Sequences() const
    {
        std::vector<uint64_t> sequences;
        for (const BusFrame& frame : monitor.Entries())
            sequences.push_back(frame.sequence);
        return sequences;
    }

    int64_t nowUs = 1'000'000;
    BusMonitor monitor;
};

TEST(BusMonitorRing, KeepsTheNewestEntriesInOrderAsItWraps)
{
    Ring ring(5);
    for (uint16_t address = 0; address < 6; ++address)
        ring.Exchange(address); // 12 entries: a request and a reply each

    EXPECT_EQ(ring.monitor.Capacity(), 5u);
    EXPECT_EQ(ring.monitor.Size(), 5u);
    EXPECT_EQ(ring.monitor.Recorded(), 12u);
    EXPECT_EQ(ring.Sequences(), (std::vector<uint64_t>{8, 9, 10, 11, 12}));
    const std::vector<BusFrame> entries = ring.monitor.Entries();
    EXPECT_EQ(entries.front().kind, FrameKind::Reply); // of address 3
    EXPECT_EQ(entries.back().kind, FrameKind::Reply);  // of address 5
    EXPECT_EQ(DecodeFrame(entries[3]).address, 5);
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_GT(entries[i].timeUs, entries[i - 1].timeUs);
}

TEST(BusMonitorRing, CopiesWhatCameSinceASequenceNumber)
{
    Ring ring(4);
    for (uint16_t address = 0; address < 3; ++address)
        ring.Exchange(address); // sequences 1 to 6, of which 3 to 6 are kept
    const auto since = [&](uint64_t after) {
        std::vector<BusFrame> out;
        ring.monitor.CopySince(after, out);
        std::vector<uint64_t> sequences;
        for (const BusFrame& frame : out)
            sequences.push_back(frame.sequence);
        return sequences;
    };
    EXPECT_EQ(since(0), (std::vector<uint64_t>{3, 4, 5, 6}));
    EXPECT_EQ(since(1), (std::vector<uint64_t>{3, 4, 5, 6})) << "entries given way to are skipped";
    EXPECT_EQ(since(4), (std::vector<uint64_t>{5, 6}));
    EXPECT_EQ(since(6), std::vector<uint64_t>{});
    EXPECT_EQ(since(60), std::vector<uint64_t>{});
}

TEST(BusMonitorRing, TimesEachEntryWithItsGapAndAReplyWithItsLatency)
{
    Ring ring(10);
    ring.Request(253);
    ring.nowUs += 2500;
    ring.Reply({257});
    ring.nowUs += 10'000;
    ring.Request(253);
    ring.nowUs += 500'000;
    ring.Timeout();

    const std::vector<BusFrame> entries = ring.monitor.Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].gapUs, 0);
    EXPECT_EQ(entries[1].gapUs, 2500);
    EXPECT_EQ(entries[1].latencyUs, 2500);
    EXPECT_EQ(entries[2].gapUs, 10'000);
    EXPECT_EQ(entries[3].kind, FrameKind::Timeout);
    EXPECT_EQ(entries[3].latencyUs, 500'000);
    EXPECT_EQ(entries[3].length, 0);
    EXPECT_EQ(entries[3].requestAddress, 253);
    EXPECT_EQ(entries[1].timeUs - entries[0].timeUs, 2500);
}

TEST(BusMonitorRing, PausedRecordsNothingAndClearKeepsCountingSequences)
{
    Ring ring(10);
    ring.Exchange(1);
    ring.monitor.SetPaused(true);
    ring.Exchange(2);
    ring.monitor.Mark();
    EXPECT_EQ(ring.Sequences(), (std::vector<uint64_t>{1, 2}));
    ring.monitor.SetPaused(false);
    ring.monitor.Clear();
    EXPECT_EQ(ring.monitor.Size(), 0u);
    ring.Exchange(3);
    EXPECT_EQ(ring.Sequences(), (std::vector<uint64_t>{3, 4}));
    EXPECT_EQ(ring.monitor.Entries().front().gapUs, 0) << "no gap across a clear";
}

TEST(BusMonitorFreeze, StopsTheChosenNumberOfFramesAfterTheEventAndResumes)
{
    Ring ring(100);
    ring.monitor.SetFreezeRule({FreezeRule::CrcError, 3});
    ring.Exchange(1);
    ring.Request(2);
    ring.BadCrcReply();  // sequence 4: the event
    ring.monitor.Mark(); // marks are no traffic and do not count
    ring.Exchange(3);
    EXPECT_FALSE(ring.monitor.IsFrozen());
    ring.Request(4); // the third frame after the event
    EXPECT_TRUE(ring.monitor.IsFrozen());
    ring.Reply({0});
    ring.Exchange(5);

    EXPECT_EQ(ring.monitor.FreezeEvent(), 4u);
    const std::vector<BusFrame> entries = ring.monitor.Entries();
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(DecodeFrame(entries[3]).verdict, FrameVerdict::BadCrc);
    EXPECT_EQ(entries[3].length, 7u) << "a reply with a wrong checksum keeps the length its header gives";
    EXPECT_EQ(entries.back().kind, FrameKind::Request);
    EXPECT_EQ(DecodeFrame(entries.back()).address, 4);

    ring.monitor.Resume();
    EXPECT_FALSE(ring.monitor.IsFrozen());
    EXPECT_FALSE(ring.monitor.FreezeEvent());
    ring.Exchange(6);
    EXPECT_EQ(ring.monitor.Size(), 10u);
}

struct FreezeCase
{
    const char* name;
    unsigned trigger;
    void (*event)(Ring&);
};

void PrintTo(const FreezeCase& param, std::ostream* out)
{
    *out << param.name;
}

class BusMonitorFreezeEvents : public testing::TestWithParam<FreezeCase>
{
};

// Each event freezes the ring when its trigger is armed, and only then.
TEST_P(BusMonitorFreezeEvents, FreezeOnlyWhenTheirTriggerIsArmed)
{
    const FreezeCase& param = GetParam();
    for (const unsigned triggers : {param.trigger, ~param.trigger & 0xFu}) {
        Ring ring(10);
        ring.monitor.SetFreezeRule({triggers, 0});
        ring.Exchange(DriveRegister::Alarm, 0); // a current alarm of 0 is none
        ring.Request(DriveRegister::Alarm);
        param.event(ring);
        ring.Exchange(1);
        const bool armed = triggers == param.trigger;
        EXPECT_EQ(ring.monitor.IsFrozen(), armed) << "triggers " << triggers;
        EXPECT_EQ(ring.monitor.Size(), armed ? 4u : 6u) << "triggers " << triggers;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Events, BusMonitorFreezeEvents,
    testing::Values(FreezeCase{"CrcError", FreezeRule::CrcError, [](Ring& ring) { ring.BadCrcReply(); }},
                    FreezeCase{"Exception", FreezeRule::Exception, [](Ring& ring) { ring.Exception(); }},
                    FreezeCase{"Timeout", FreezeRule::Timeout, [](Ring& ring) { ring.Timeout(); }},
                    FreezeCase{"Alarm", FreezeRule::Alarm, [](Ring& ring) { ring.Reply({9}); }}),
    [](const testing::TestParamInfo<FreezeCase>& info) { return std::string(info.param.name); });

TEST(BusMonitorFreeze, AnAlarmInAHistoryBlockCountsOnlyAtTheCurrentAlarm)
{
    Ring ring(10);
    ring.monitor.SetFreezeRule({FreezeRule::Alarm, 0});
    ring.Request(DriveRegister::Alarm - 1, 3);
    ring.Reply({5, 0, 5}); // register 15 and 17 hold 5; the current alarm, 16, is 0
    EXPECT_FALSE(ring.monitor.IsFrozen());
    ring.Request(DriveRegister::Alarm - 1, 3);
    ring.Reply({0, 4, 0});
    EXPECT_TRUE(ring.monitor.IsFrozen());
}

// --- The link records through the drive session ----------------------------------------------------

// A receive timeout long enough that a loaded machine never turns a slow reply into a timeout.
SimSessionOptions Patient()
{
    return {.receiveTimeoutMs = 1000};
}

TEST(BusMonitorOnTheLink, RecordsEachExchangeWithTheSimulatedDrive)
{
    SimSession drive(Patient());
    BusMonitor& monitor = drive.session.Monitor();
    ASSERT_GT(monitor.Size(), 0u) << "the identification at connection was not recorded";
    monitor.Clear();

    const BlockRead block = drive.session.ReadBlockNow(DriveRegister::Features, 2);
    ASSERT_TRUE(block.Ok()) << block.status.text.toStdString();
    ASSERT_TRUE(drive.session.WriteNow(DriveRegister::MoveSpeed, 300).Ok());
    ASSERT_FALSE(drive.session.ReadNow(40000).Ok()); // no register of the drive: refused
    drive.Command(QStringLiteral("silent on"));
    ASSERT_FALSE(drive.session.ReadNow(DriveRegister::DriverCode).Ok());

    const std::vector<BusFrame> entries = monitor.Entries();
    ASSERT_EQ(entries.size(), 8u);
    std::vector<DecodedFrame> decoded;
    for (const BusFrame& frame : entries)
        decoded.push_back(DecodeFrame(frame));

    EXPECT_EQ(entries[0].kind, FrameKind::Request);
    EXPECT_EQ(decoded[0].address, DriveRegister::Features);
    EXPECT_EQ(decoded[0].count, 2);
    EXPECT_EQ(entries[1].kind, FrameKind::Reply);
    EXPECT_EQ(decoded[1].verdict, FrameVerdict::Ok);
    EXPECT_EQ(decoded[1].values, (std::vector<uint16_t>{block.Word(0), block.Word(1)}));
    EXPECT_GT(entries[1].latencyUs, 0);

    EXPECT_EQ(decoded[2].values, std::vector<uint16_t>{300});
    EXPECT_EQ(decoded[3].address, DriveRegister::MoveSpeed);
    EXPECT_EQ(decoded[3].verdict, FrameVerdict::Ok);

    EXPECT_EQ(decoded[5].verdict, FrameVerdict::Exception);
    EXPECT_EQ(decoded[5].exceptionCode, 2);
    EXPECT_EQ(decoded[5].address, 40000);

    EXPECT_EQ(entries[7].kind, FrameKind::Timeout);
    EXPECT_EQ(decoded[7].address, DriveRegister::DriverCode);
    EXPECT_GE(entries[7].latencyUs, 900'000) << "the session's receive timeout is 1000 ms";
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].sequence, entries[i - 1].sequence + 1);
}

// A reply whose checksum fails is kept with the length its header gives and the bytes that came.
TEST(BusMonitorOnTheLink, KeepsAReplyWithAWrongChecksumAsItCame)
{
    SimSession drive(Patient());
    BusMonitor& monitor = drive.session.Monitor();
    drive.Command(QStringLiteral("faults loss=0 crc=1 delay=0"));
    monitor.Clear();
    ASSERT_EQ(drive.session.ReadBlockNow(DriveRegister::ChannelCount, 3).status.error, LinkError::BadCrc);

    const std::vector<BusFrame> entries = monitor.Entries();
    ASSERT_EQ(entries.size(), 2u);
    const DecodedFrame reply = DecodeFrame(entries[1]);
    EXPECT_EQ(reply.verdict, FrameVerdict::BadCrc);
    EXPECT_EQ(entries[1].length, 3 + 2 * 3 + 2);
    EXPECT_EQ(reply.address, DriveRegister::ChannelCount);
    EXPECT_EQ(reply.values.size(), 3u);
}

} // namespace

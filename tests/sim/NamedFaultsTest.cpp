// The simulated drive's named faults, its request log and its wire pacing, seen by the program's own
// link (CVXCOM) over the simulator's pseudo-terminal.
#include "SimDrive.h"

#include "CVXCOM.h"
#include "DriveRegisters.h"
#include "NonVolatileStore.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace DriveRegister;

// Every request in these tests goes to this station address.
constexpr uint8_t kStation = 1;

// Each test gets its own simulator and its own CVXCOM link, opened on the simulator's
// pseudo-terminal. Derived fixtures choose the simulator's options through the constructor.
class SimThroughTheLink : public ::testing::Test
{
protected:
    // drive is declared before link, so the simulator already exists when SetUp configures the
    // link to use its port.
    explicit SimThroughTheLink(SimDriveOptions options = {}) : drive(std::move(options)) {}

    void SetUp() override
    {
        // The link must match the simulator's line settings: 38400 baud, 8 data bits, no parity, 1
        // stop bit.
        ASSERT_TRUE(link.ConfigCom(drive.Port().toLocal8Bit().constData(), "38400", "8", "NONE", "1"));
        // Generous, so that a loaded machine never turns a slow reply into a failure.
        link.SetReceiveTimeOut(500);
        ASSERT_TRUE(link.OpenCom()) << link.LastErrorText();
        // A freshly opened link may first wait for a quiet line; the tests time only what follows.
        ASSERT_NE(link.ReadAddressValue(kStation, DriverCode), -1) << link.LastErrorText();
    }

    // Sends a text command to the simulator's console. An ASSERT inside a helper returns only from
    // the helper, so a reply without "OK" marks the test failed but the test goes on running.
    void Console(const QString& command)
    {
        const QString reply = drive.Command(command);
        ASSERT_TRUE(reply.startsWith(QLatin1String("OK")))
            << command.toStdString() << ": " << reply.toStdString();
    }

    // The requests logged since `mark` (an earlier size of the log), their times set aside.
    std::vector<RequestRecord> RequestsSince(size_t mark, std::vector<int64_t>* times = nullptr)
    {
        // The simulator records every request it answers. mark must not exceed the log's size.
        std::vector<RequestRecord> requests = drive.Requests();
        requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(mark));
        for (RequestRecord& request : requests) {
            if (times)
                times->push_back(request.timeUs);
            // Zeroing the times lets whole records be compared with expected ones, which leave the
            // time unset.
            request.timeUs = 0;
        }
        return requests;
    }

    SimDrive drive;
    CVXCOM link;
};

TEST_F(SimThroughTheLink, TheRequestLogHoldsASequenceInOrderWithItsSpacing)
{
    // The mark is taken after SetUp's first read, so that read is left out of the comparison.
    const size_t mark = drive.Requests().size();
    ASSERT_TRUE(link.WriteAddressValue(kStation, MoveSpeed, 300)) << link.LastErrorText();
    // The sleep puts a known gap between the first two logged requests; the check at the end of
    // this test measures it.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(link.ReadAddressValue(kStation, MoveSpeed), 300);
    // An RTU reply to a read of three registers has 3 header bytes, 6 data bytes and 2 CRC bytes.
    EXPECT_EQ(link.ReadBigData(kStation, MoveAccel, 3).size(), 3u + 6 + 2) << link.LastErrorText();
    // Address 3000 draws exception 2, which Modbus defines as an illegal data address. The link
    // reports it as -1.
    EXPECT_EQ(link.ReadAddressValue(kStation, 3000), -1);

    std::vector<int64_t> times;
    const std::vector<RequestRecord> expected = {
        {.station = 1, .function = 6, .address = MoveSpeed, .values = {300}, .reply = ReplyKind::Ok},
        {.station = 1, .function = 3, .address = MoveSpeed, .count = 1, .reply = ReplyKind::Ok},
        {.station = 1, .function = 3, .address = MoveAccel, .count = 3, .reply = ReplyKind::Ok},
        {.station = 1,
         .function = 3,
         .address = 3000,
         .count = 1,
         .reply = ReplyKind::Exception,
         .exceptionCode = 2},
    };
    EXPECT_EQ(RequestsSince(mark, &times), expected);
    ASSERT_EQ(times.size(), 4u);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_GE(times[1] - times[0], 50'000) << "the pause between write and read";
    // The upper bound allows for the link's 500 ms receive timeout on top of the sleep.
    EXPECT_LT(times[1] - times[0], 50'000 + 500'000);
}

TEST_F(SimThroughTheLink, ATargetedReadFailureTimesOutThatRegisterOnly)
{
    // With noreply, the simulator stays silent on reads of this one register, so the link waits
    // out its timeout.
    Console(QStringLiteral("fail read %1 noreply").arg(MoveSpeed));
    uint16_t value = 0;
    EXPECT_FALSE(link.ReadRegister(kStation, MoveSpeed, value));
    EXPECT_EQ(link.LastError(), LinkError::Timeout) << link.LastErrorText();
    // A two-register read starting at MoveDwell covers MoveSpeed, and the whole request goes
    // unanswered.
    EXPECT_TRUE(link.ReadBigData(kStation, MoveDwell, 2).empty()) << "a block covering the register was read";
    EXPECT_EQ(link.LastError(), LinkError::Timeout);
    for (uint16_t neighbour : {MoveDwell, MoveAccel, DriverCode}) {
        EXPECT_TRUE(link.ReadRegister(kStation, neighbour, value))
            << neighbour << ": " << link.LastErrorText();
    }
    // The failure was set for reads only, so a write to the same register still goes through.
    EXPECT_TRUE(link.WriteAddressValue(kStation, MoveSpeed, 700)) << "writes were not asked to fail";

    Console(QStringLiteral("fail clear"));
    // Reading back 700 shows that the write made during the read failure took effect.
    ASSERT_TRUE(link.ReadRegister(kStation, MoveSpeed, value)) << link.LastErrorText();
    EXPECT_EQ(value, 700);
}

TEST_F(SimThroughTheLink, AChosenExceptionReachesTheCallerWithItsCode)
{
    // The read and the write are given different codes, so each call's reported code can be traced
    // to its own rule.
    Console(QStringLiteral("fail read %1 exception 4").arg(DriverCode));
    Console(QStringLiteral("fail write %1 exception 6").arg(MoveSpeed));
    EXPECT_EQ(link.ReadAddressValue(kStation, DriverCode), -1);
    EXPECT_EQ(link.LastError(), LinkError::Exception);
    EXPECT_EQ(link.LastExceptionCode(), 4);
    EXPECT_FALSE(link.WriteAddressValue(kStation, MoveSpeed, 700));
    EXPECT_EQ(link.LastError(), LinkError::Exception);
    EXPECT_EQ(link.LastExceptionCode(), 6);
    // The console's get command reads the simulator directly, so it shows the register still holds
    // its earlier value.
    EXPECT_EQ(drive.Command(QStringLiteral("get %1").arg(MoveSpeed)), QStringLiteral("OK 100"))
        << "a refused write was carried out";

    Console(QStringLiteral("fail clear"));
    EXPECT_EQ(link.ReadAddressValue(kStation, DriverCode), 257);
    EXPECT_TRUE(link.WriteAddressValue(kStation, MoveSpeed, 700)) << link.LastErrorText();
}

// The file of a drive's non-volatile memory, made before the drive that uses it.
struct StateFile
{
    // The temporary folder and the file in it are removed when this object is destroyed.
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("nv.txt"));
};

// Base classes are constructed in the order they are listed, so StateFile exists first and path is
// valid when it is passed to the simulator.
class SimStoringToAFile : private StateFile, public SimThroughTheLink
{
protected:
    // --state keeps the simulator's non-volatile memory in path, so Stored can read that file
    // back.
    SimStoringToAFile() : SimThroughTheLink({.extraArgs = {QStringLiteral("--state"), path}}) {}

    // What the non-volatile memory holds for the register; nothing when it holds nothing.
    std::optional<uint16_t> Stored(uint16_t address) const
    {
        QStringList warnings;
        // Reads the file afresh on each call, so the result shows what is on disk at that moment.
        // Load warnings are ignored.
        const RegisterValues values = NonVolatileStore(path).Load(warnings);
        const auto found = values.find(address);
        return found == values.end() ? std::nullopt : std::optional<uint16_t>(found->second);
    }

    // Writes 1 to the command's register and reads it back three times.
    std::vector<int16_t> RunCommand(uint16_t command)
    {
        // The three reads show whether the status stays the same from one read to the next.
        EXPECT_TRUE(link.WriteAddressValue(kStation, command, 1)) << link.LastErrorText();
        std::vector<int16_t> statuses;
        for (int i = 0; i < 3; ++i)
            statuses.push_back(Value(command));
        return statuses;
    }

    int16_t Value(uint16_t address)
    {
        uint16_t value = 0;
        EXPECT_TRUE(link.ReadRegister(kStation, address, value)) << link.LastErrorText();
        // Reinterprets the register as signed, the same way the expected statuses are written.
        return static_cast<int16_t>(value);
    }
};

TEST_F(SimStoringToAFile, StoreOutcomesReadBackAsChosen)
{
    ASSERT_TRUE(link.WriteAddressValue(kStation, CurrentLoopKp, 2345)) << link.LastErrorText();
    // Across these outcomes, the status reads 2 for a failed command, 1 for one still busy and 0
    // for one that finished.
    Console(QStringLiteral("store fail 0"));
    EXPECT_EQ(RunCommand(Store), (std::vector<int16_t>{2, 2, 2}));
    EXPECT_EQ(Stored(CurrentLoopKp), std::nullopt) << "a failed store stored";

    Console(QStringLiteral("store never"));
    EXPECT_EQ(RunCommand(Store), (std::vector<int16_t>{1, 1, 1}));
    EXPECT_EQ(Stored(CurrentLoopKp), std::nullopt) << "a store that never ends stored";

    // A long busy time keeps all three reads at 1. With busy 0, the next store finishes at once
    // and writes 2345 to the file.
    Console(QStringLiteral("store busy 60000"));
    EXPECT_EQ(RunCommand(Store), (std::vector<int16_t>{1, 1, 1}));
    Console(QStringLiteral("store busy 0"));
    EXPECT_EQ(RunCommand(Store), (std::vector<int16_t>{0, 0, 0}));
    EXPECT_EQ(Stored(CurrentLoopKp), 2345);
}

TEST_F(SimStoringToAFile, FactoryResetOutcomesReadBackAsChosen)
{
    // The factory value is read before the change, so the +1 value can be told apart from it.
    const int16_t factoryKp = Value(CurrentLoopKp);
    ASSERT_TRUE(link.WriteAddressValue(kStation, CurrentLoopKp, int16_t(factoryKp + 1)))
        << link.LastErrorText();
    Console(QStringLiteral("reset fail 0"));
    EXPECT_EQ(RunCommand(FactoryReset), (std::vector<int16_t>{2, 2, 2}));
    EXPECT_EQ(Value(CurrentLoopKp), factoryKp + 1) << "a failed reset restored the factory values";
    // A failed reset restores nothing and writes nothing to the file.
    EXPECT_EQ(Stored(CurrentLoopKp), std::nullopt);

    Console(QStringLiteral("reset never"));
    EXPECT_EQ(RunCommand(FactoryReset), (std::vector<int16_t>{1, 1, 1}));
    EXPECT_EQ(Value(CurrentLoopKp), factoryKp + 1);

    Console(QStringLiteral("reset busy 0"));
    EXPECT_EQ(RunCommand(FactoryReset), (std::vector<int16_t>{0, 0, 0}));
    // Only a reset that finishes brings back the factory value in the drive and in the file.
    EXPECT_EQ(Value(CurrentLoopKp), factoryKp);
    EXPECT_EQ(Stored(CurrentLoopKp), static_cast<uint16_t>(factoryKp));
}

class SimCommandsFromTheStart : public SimThroughTheLink
{
protected:
    // These options set the store and reset outcomes before any console command is sent.
    SimCommandsFromTheStart()
        : SimThroughTheLink({.extraArgs = {QStringLiteral("--store"), QStringLiteral("fail 0"),
                                           QStringLiteral("--reset"), QStringLiteral("never")}})
    {}
};

TEST_F(SimCommandsFromTheStart, OutcomesGivenAsOptionsHoldFromTheStart)
{
    ASSERT_TRUE(link.WriteAddressValue(kStation, Store, 1)) << link.LastErrorText();
    ASSERT_TRUE(link.WriteAddressValue(kStation, FactoryReset, 1)) << link.LastErrorText();
    // Store reads 2, a failure, and FactoryReset reads 1, still busy, as set by the options.
    EXPECT_EQ(link.ReadAddressValue(kStation, Store), 2);
    EXPECT_EQ(link.ReadAddressValue(kStation, FactoryReset), 1);
}

class SimFailingFromTheStart : public SimThroughTheLink
{
protected:
    // The options take a list of addresses and a hexadecimal address. The reads below check two
    // failing registers and one that is left alone.
    SimFailingFromTheStart()
        : SimThroughTheLink(
              {.extraArgs = {QStringLiteral("--fail"), QStringLiteral("read 101,255 noreply"),
                             QStringLiteral("--fail"), QStringLiteral("read 0x47 exception 2")}})
    {}
};

TEST_F(SimFailingFromTheStart, FailuresGivenAsOptionsHoldFromTheStart)
{
    uint16_t value = 0;
    EXPECT_FALSE(link.ReadRegister(kStation, FlagWord, value));
    EXPECT_EQ(link.LastError(), LinkError::Timeout);
    EXPECT_FALSE(link.ReadRegister(kStation, ProtocolVersion, value));
    // Exception code 2 comes from the second --fail option.
    EXPECT_EQ(link.LastExceptionCode(), 2);
    EXPECT_TRUE(link.ReadRegister(kStation, Features, value)) << link.LastErrorText();
}

// How long single reads of the drive code take through the link, sorted.
std::vector<std::chrono::nanoseconds> TimedReads(CVXCOM& link, int count)
{
    std::vector<std::chrono::nanoseconds> durations;
    for (int i = 0; i < count; ++i) {
        // steady_clock is used because it never jumps, so each duration covers exactly one request
        // and its reply.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(link.ReadAddressValue(kStation, DriverCode), 257) << link.LastErrorText();
        durations.push_back(std::chrono::steady_clock::now() - start);
    }
    // Sorted, so front() is the fastest read and the middle entry is the median.
    std::ranges::sort(durations);
    return durations;
}

// A sanity check with a wide margin only; the link benchmark measures the figures.
TEST(SimPacing, ASingleReadTakesItsWireTimeAtTheClientsRatePlusTheTurnaround)
{
    // 15 bytes at 10 bits each make 150 bits. 150 / 38400 s is 3.90625 ms and 150 / 9600 s is
    // 15.625 ms, and each case adds 1 ms of turnaround.
    const std::pair<const char*, std::chrono::nanoseconds> cases[] = {
        {"38400", 3'906'250ns + 1ms}, // 8 bytes out, 7 back
        {"9600", 15'625'000ns + 1ms},
    };
    for (const auto& [baud, wireTime] : cases) {
        SCOPED_TRACE(baud);
        // --pace makes the simulator hold each reply until its wire time at the client's baud rate
        // has passed.
        SimDrive drive({.extraArgs = {QStringLiteral("--pace")}});
        CVXCOM link;
        ASSERT_TRUE(link.ConfigCom(drive.Port().toLocal8Bit().constData(), baud, "8", "NONE", "1"));
        link.SetReceiveTimeOut(500);
        ASSERT_TRUE(link.OpenCom()) << link.LastErrorText();
        ASSERT_NE(link.ReadAddressValue(kStation, DriverCode), -1) << link.LastErrorText();
        // The console's line command reports the baud rate the simulator took from the link's
        // settings.
        EXPECT_EQ(drive.Command(QStringLiteral("line")), QStringLiteral("OK baud=") + QLatin1String(baud));

        const std::vector<std::chrono::nanoseconds> paced = TimedReads(link, 10);
        // If even the fastest read took under 90% of the wire time, a reply was sent early.
        EXPECT_GE(paced.front(), wireTime * 9 / 10) << "a reply left before its time";
        EXPECT_LE(paced[paced.size() / 2], wireTime + 10ms);

        ASSERT_EQ(drive.Command(QStringLiteral("pace off")), QStringLiteral("OK"));
        const std::vector<std::chrono::nanoseconds> unpaced = TimedReads(link, 10);
        // With pacing off, the median read should be faster than the paced median.
        EXPECT_LT(unpaced[unpaced.size() / 2], paced[paced.size() / 2]);
    }
}

} // namespace

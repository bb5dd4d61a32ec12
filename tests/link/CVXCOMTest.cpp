// The drive link against the simulated drive over a pseudo-terminal: single reads and writes, block
// frames, the drive's refusals, timeouts and bad checksums with recovery, late replies, concurrent
// callers, a vanishing device, and ports that cannot be opened.
#include "CVXCOM.h"
#include "DriveRegisters.h"
#include "LinkErrorPrinter.h"
#include "SimDrive.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Station 1 is the address the default simulated drive answers to; OtherSettingsTest shows that a
// drive set to station 7 lets requests for station 1 time out.
constexpr uint8_t Station = 1;
constexpr uint16_t DriveCodeRegister = DriveRegister::DriverCode;
constexpr uint16_t FeaturesRegister = DriveRegister::Features;
constexpr uint16_t ProtocolRegister = DriveRegister::ProtocolVersion;
constexpr uint16_t FirmwareRegister = DriveRegister::FirmwareVersion;
constexpr uint16_t MoveSpeedRegister = DriveRegister::MoveSpeed; // a parameter with a range
// Nothing in the drive is mapped at this address, so the drive refuses reads of it with exception
// code 2 instead of answering with a value.
constexpr uint16_t UnmappedRegister = 40000;                     // no register of the drive

// The identification registers of the default simulated drive and what they hold.
const std::vector<std::pair<uint16_t, uint16_t>> KnownRegisters = {
    {DriveCodeRegister, 257}, {FeaturesRegister, 6}, {ProtocolRegister, 310}, {FirmwareRegister, 123}};

// CRC-16/MODBUS computed bit by bit, independently of the link's table-driven one.
uint16_t ReferenceCrc(const uint8_t* data, size_t size)
{
    // The register starts at all ones. Each byte is folded into the low byte, then shifted out one
    // bit at a time, with the constant XOR-ed in whenever a 1 falls out. The result is therefore
    // reflected, and its low byte goes first on the wire, as the block test checks.
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

// What the simulated drive itself says a register holds, asked on its console, not over the link.
uint16_t SimValue(SimDrive& sim, uint16_t address)
{
    // The console answers "OK <value>", and section(' ', 1, 1) takes the second space-separated
    // field, so "OK 257" gives 257. On any other reply the EXPECT records a failure but the
    // function still returns whatever toUInt makes of that field, which is 0 when it is no number.
    const QString reply = sim.Command(QStringLiteral("get %1").arg(address));
    EXPECT_TRUE(reply.startsWith(QLatin1String("OK "))) << reply.toStdString();
    return uint16_t(reply.section(u' ', 1, 1).toUInt());
}

void SimCommand(SimDrive& sim, const QString& command)
{
    const QString reply = sim.Command(command);
    // An ASSERT in a void helper ends only this helper; the calling test carries on after a
    // refused console command, with the failure recorded.
    ASSERT_TRUE(reply.startsWith(QLatin1String("OK")))
        << command.toStdString() << ": " << reply.toStdString();
}

class LinkTest : public testing::Test
{
protected:
    // Derived fixtures pass their own simulator options. m_sim is declared before m_link, so the
    // simulator and its port exist before the link is built.
    explicit LinkTest(SimDriveOptions options = {}) : m_sim(options) {}

    void SetUp() override { OpenLink(); }

    void OpenLink(uint16_t timeoutMs = 200)
    {
        // ConfigCom takes the pseudo-terminal's path as a narrow string. The receive timeout is
        // set before the port opens, and the connect status is checked, so every test starts from
        // an open link.
        ASSERT_TRUE(m_link.ConfigCom(m_sim.Port().toLocal8Bit().constData(), "38400", "8", "NONE", "1"));
        // The default of 200 ms is what the silent-drive test measures against when it expects at
        // least 150 ms to pass.
        m_link.SetReceiveTimeOut(timeoutMs);
        ASSERT_TRUE(m_link.OpenCom()) << m_link.LastErrorText();
        ASSERT_TRUE(m_link.GetConnectStatus());
    }

    // Every known register reads its value; the first failure is reported with its text.
    void ExpectKnownValues()
    {
        for (const auto& [address, expected] : KnownRegisters) {
            uint16_t value = 0;
            // The first failed read ends the helper through the ASSERT; a wrong value is only
            // recorded, and the loop goes on.
            ASSERT_TRUE(m_link.ReadRegister(Station, address, value)) << m_link.LastErrorText();
            EXPECT_EQ(value, expected) << "register " << address;
        }
    }

    SimDrive m_sim;
    CVXCOM m_link;
};

TEST_F(LinkTest, SingleReadsReturnTheDrivesValues)
{
    ExpectKnownValues();
    // ReadAddressValue gives the register as a signed value, and -1 when it fails; 257 reads the
    // same either way.
    EXPECT_EQ(m_link.ReadAddressValue(Station, DriveCodeRegister), 257);
    EXPECT_EQ(m_link.LastError(), LinkError::None);
    // A successful call leaves an empty error text rather than one kept from an earlier call.
    EXPECT_EQ(m_link.LastErrorText(), "");
}

TEST_F(LinkTest, WriteReachesTheDriveAndReadsBack)
{
    const uint16_t before = SimValue(m_sim, MoveSpeedRegister);
    // The value written must differ from the current one so the write can be seen: if the drive
    // already holds 300, 301 is written.
    const int16_t wanted = int16_t(before == 300 ? 301 : 300);
    ASSERT_TRUE(m_link.WriteAddressValue(Station, MoveSpeedRegister, wanted)) << m_link.LastErrorText();
    // The check goes through the simulator's console, so it does not depend on the link reading
    // correctly.
    EXPECT_EQ(SimValue(m_sim, MoveSpeedRegister), uint16_t(wanted));
    EXPECT_EQ(m_link.ReadAddressValue(Station, MoveSpeedRegister), wanted);
}

TEST_F(LinkTest, ReadingAllOnesIsToldApartFromAFailure)
{
    // 65535 read as a signed value is -1, the same as ReadAddressValue's failure result. Only
    // ReadRegister, with its bool result and out-parameter, can tell the two apart, and LastError
    // stays None.
    SimCommand(m_sim, QStringLiteral("set %1 65535").arg(MoveSpeedRegister));
    uint16_t value = 0;
    ASSERT_TRUE(m_link.ReadRegister(Station, MoveSpeedRegister, value)) << m_link.LastErrorText();
    EXPECT_EQ(value, 0xFFFF);
    EXPECT_EQ(m_link.LastError(), LinkError::None);
}

// Block reads over sample memory, after a capture has filled it with varying samples.
class BlockReadTest : public LinkTest, public testing::WithParamInterface<uint16_t>
{
protected:
    void SetUp() override
    {
        // This opens the link before the capture is configured through it.
        LinkTest::SetUp();
        ASSERT_TRUE(m_link.WriteAddressValue(Station, DriveRegister::ChannelCode1, 128))
            << m_link.LastErrorText(); // channel 1 samples the bus voltage, noisy even at rest
        ASSERT_TRUE(m_link.WriteAddressValue(Station, DriveRegister::Capture, 1))
            << m_link.LastErrorText(); // start a capture
        // Poll the capture status every 20 ms for at most 10 s. A failed ASSERT inside the loop
        // ends SetUp, and gtest then skips the test body.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (m_link.ReadAddressValue(Station, DriveRegister::CaptureStatus) != 2) { // capture complete
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the capture never completed";
            std::this_thread::sleep_for(20ms);
        }
    }
};

TEST_P(BlockReadTest, FrameHoldsTheRegistersWithHeaderAndCrc)
{
    const uint16_t count = GetParam();
    // ReadBigData returns the whole reply frame, header and CRC included, or an empty vector on
    // failure.
    const std::vector<uint8_t> frame = m_link.ReadBigData(Station, SampleMemory::Base, count);
    // A frame is station, function, byte count, two bytes per register, then the two CRC bytes.
    // For 400 registers that is 3 + 800 + 2 = 805 bytes.
    ASSERT_EQ(frame.size(), 3 + 2 * size_t(count) + 2) << m_link.LastErrorText();
    EXPECT_EQ(frame[0], Station);
    EXPECT_EQ(frame[1], 0x03);
    // The count field is one byte, so 125 registers give 250, 200 registers give 400, stored as
    // 144, and 400 registers give 800, stored as 32.
    EXPECT_EQ(frame[2], uint8_t(2 * count)); // the low 8 bits for joined blocks
    // The CRC covers every byte before its own two.
    const uint16_t crc = ReferenceCrc(frame.data(), frame.size() - 2);
    EXPECT_EQ(frame[frame.size() - 2], uint8_t(crc)) << "CRC low byte first";
    EXPECT_EQ(frame[frame.size() - 1], uint8_t(crc >> 8));

    std::set<uint16_t> distinct;
    for (uint16_t i = 0; i < count; ++i) {
        // Each register is big-endian on the wire: the high byte comes first, at offset 3 + 2i.
        const uint16_t value = uint16_t(frame[3 + 2 * i] << 8 | frame[4 + 2 * i]);
        distinct.insert(value);
        // Each register is compared with what the simulator's console reports, and the test stops
        // at the first mismatch.
        ASSERT_EQ(value, SimValue(m_sim, uint16_t(SampleMemory::Base + i)))
            << "register " << SampleMemory::Base + i;
    }
    // With a single register there is nothing to vary, so the variety check starts at 50.
    if (count >= 50) {
        EXPECT_GT(distinct.size(), 1u) << "the samples should vary, or the comparison proves little";
    }
}

// 1 and 50 are small blocks, 125 fills a one-byte count exactly, and 200 and 400 overflow it.
INSTANTIATE_TEST_SUITE_P(Counts, BlockReadTest, testing::Values(1, 50, 125, 200, 400));

TEST_F(LinkTest, BlocksThatCannotBeReadAreRefusedBeforeTheWire)
{
    const struct
    {
        uint8_t station;
        uint16_t first;
        uint16_t count;
    } cases[] = {{Station, 100, 0}, {Station, 0xFFFF, 2}, {Station, 0xFF00, 0x0200}, {248, 0, 1}};
    for (const auto& c : cases) {
        EXPECT_TRUE(m_link.ReadBigData(c.station, c.first, c.count).empty());
        EXPECT_EQ(m_link.LastError(), LinkError::InvalidArgument)
            << int(c.station) << " " << c.first << " " << c.count;
    }
    EXPECT_EQ(m_link.ReadAddressValue(248, DriveCodeRegister), -1);
    EXPECT_EQ(m_link.LastError(), LinkError::InvalidArgument);
    // Ordinary reads still work afterwards, so the refusals left the link in step with the drive.
    ExpectKnownValues();
}

TEST_F(LinkTest, RefusedRequestsReportTheExceptionAndTheNextExchangeWorks)
{
    EXPECT_EQ(m_link.ReadAddressValue(Station, UnmappedRegister), -1);
    EXPECT_EQ(m_link.LastError(), LinkError::Exception);
    EXPECT_EQ(m_link.LastExceptionCode(), 2); // illegal data address
    // The error text names the refused address.
    EXPECT_NE(m_link.LastErrorText().find("40000"), std::string::npos) << m_link.LastErrorText();

    // A block read of the same address is refused the same way, with an empty frame.
    EXPECT_TRUE(m_link.ReadBigData(Station, UnmappedRegister, 10).empty());
    EXPECT_EQ(m_link.LastExceptionCode(), 2);

    const uint16_t before = SimValue(m_sim, MoveSpeedRegister);
    EXPECT_FALSE(m_link.WriteAddressValue(Station, MoveSpeedRegister, -1)); // outside the speed's range
    EXPECT_EQ(m_link.LastError(), LinkError::Exception);
    EXPECT_EQ(m_link.LastExceptionCode(), 3); // illegal data value
    // The simulator confirms that the refused write stored nothing.
    EXPECT_EQ(SimValue(m_sim, MoveSpeedRegister), before);

    ExpectKnownValues();
}

TEST_F(LinkTest, SilentDriveTimesOutAndTheLinkRecovers)
{
    // "silent on" stops the simulator from answering. Single reads, writes and block reads then
    // each fail with Timeout.
    SimCommand(m_sim, QStringLiteral("silent on"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_link.ReadAddressValue(Station, DriveCodeRegister), -1);
    EXPECT_EQ(m_link.LastError(), LinkError::Timeout);
    // With the fixture's 200 ms timeout, the read may not give up sooner than 150 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms) << "gave up before the receive timeout";
    EXPECT_FALSE(m_link.WriteAddressValue(Station, MoveSpeedRegister, 300));
    EXPECT_EQ(m_link.LastError(), LinkError::Timeout);
    EXPECT_TRUE(m_link.ReadBigData(Station, DriveRegister::ChannelCount, 3).empty());
    EXPECT_EQ(m_link.LastError(), LinkError::Timeout);
    EXPECT_TRUE(m_link.GetConnectStatus()) << "a silent drive is no closed port";

    SimCommand(m_sim, QStringLiteral("silent off"));
    // Once the drive answers again, reads work without reopening the port.
    ExpectKnownValues();
}

TEST_F(LinkTest, BadChecksumIsReportedAndTheLinkRecovers)
{
    // Loss and crc take fractions (0.1 and 0.05 elsewhere), so crc=1 corrupts the checksum of
    // every reply.
    SimCommand(m_sim, QStringLiteral("faults loss=0 crc=1 delay=0"));
    EXPECT_EQ(m_link.ReadAddressValue(Station, DriveCodeRegister), -1);
    EXPECT_EQ(m_link.LastError(), LinkError::BadCrc);
    EXPECT_TRUE(m_link.ReadBigData(Station, DriveRegister::ChannelCount, 3).empty());
    EXPECT_EQ(m_link.LastError(), LinkError::BadCrc);

    SimCommand(m_sim, QStringLiteral("faults loss=0 crc=0 delay=0"));
    // Good replies are read normally as soon as the corruption stops.
    ExpectKnownValues();
}

// A reply that arrives after its request timed out, just after or up to half a timeout later, must
// not pass for the answer to the next request, which asks for another register with a reply of the
// same shape and is sent at once.
TEST_F(LinkTest, LateReplyIsNeverTakenForTheNextAnswer)
{
    m_link.SetReceiveTimeOut(100);
    for (const int delayMs : {110, 150}) {
        for (int round = 0; round < 5; ++round) {
            // The delay is set before the request, so its reply comes only after the 100 ms
            // timeout has expired.
            SimCommand(m_sim, QStringLiteral("faults loss=0 crc=0 delay=%1").arg(delayMs));
            EXPECT_EQ(m_link.ReadAddressValue(Station, DriveCodeRegister), -1);
            EXPECT_EQ(m_link.LastError(), LinkError::Timeout);
            // The delay is cleared at once, so the firmware request is answered promptly while the
            // late reply is still on its way or already waiting.
            SimCommand(m_sim, QStringLiteral("faults loss=0 crc=0 delay=0"));
            uint16_t firmware = 0;
            ASSERT_TRUE(m_link.ReadRegister(Station, FirmwareRegister, firmware)) << m_link.LastErrorText();
            // The late reply has the same shape as the firmware reply; 257 in place of 123 would
            // mean it was taken.
            ASSERT_EQ(firmware, 123) << "reply " << delayMs << " ms late, round " << round
                                     << ": the late reply of register 253 was taken";
        }
    }
}

TEST_F(LinkTest, ConcurrentCallersNeverInterleave)
{
    constexpr int ReadsPerThread = 1000;
    // The counters are atomic because every reader thread increments them.
    std::atomic<int> wrongValues{0}, failures{0};
    std::vector<std::thread> threads;
    for (const auto& [address, expected] : KnownRegisters) {
        // Init-captures copy the structured bindings, which a lambda cannot capture directly
        // before C++20, and each thread keeps its own pair.
        threads.emplace_back([&, address = address, expected = expected] {
            for (int i = 0; i < ReadsPerThread; ++i) {
                uint16_t value = 0;
                // A failed read and a wrong value are counted apart. A frame mixed with another
                // thread's would show up as either one.
                if (!m_link.ReadRegister(Station, address, value))
                    ++failures;
                else if (value != expected)
                    ++wrongValues;
            }
        });
    }
    // A block reader beside them (channel count, samples per channel, protocol version): its requests
    // must come back whole.
    threads.emplace_back([&] {
        for (int i = 0; i < 200; ++i) {
            const std::vector<uint8_t> frame = m_link.ReadBigData(Station, DriveRegister::ChannelCount, 3);
            // Three registers give 3 + 6 + 2 = 11 bytes. The values at offsets 3, 5 and 7 must be
            // 4, 500 and 310.
            if (frame.size() != 11)
                ++failures;
            else if ((frame[3] << 8 | frame[4]) != 4 || (frame[5] << 8 | frame[6]) != 500 ||
                     (frame[7] << 8 | frame[8]) != 310)
                ++wrongValues;
        }
    });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrongValues, 0);
    // Across the four single readers (4000 reads) and the block reader (200 reads), not one
    // exchange may fail.
    EXPECT_EQ(failures, 0);
}

TEST_F(LinkTest, FailuresAreKeptPerThread)
{
    // This read fails on the main thread. The other thread's success must not overwrite what
    // LastError reports here.
    EXPECT_EQ(m_link.ReadAddressValue(Station, UnmappedRegister), -1);
    std::thread other([&] {
        EXPECT_EQ(m_link.ReadAddressValue(Station, DriveCodeRegister), 257);
        EXPECT_EQ(m_link.LastError(), LinkError::None);
    });
    other.join();
    EXPECT_EQ(m_link.LastError(), LinkError::Exception) << "another thread's success hid this failure";
}

TEST_F(LinkTest, VanishedDeviceIsAnIoErrorAndReopeningWorks)
{
    // "vanish" removes the device under the open port, and the next read fails with IoError rather
    // than Timeout.
    SimCommand(m_sim, QStringLiteral("vanish"));
    EXPECT_EQ(m_link.ReadAddressValue(Station, DriveCodeRegister), -1);
    EXPECT_EQ(m_link.LastError(), LinkError::IoError) << m_link.LastErrorText();

    // "appear" answers "PORT <path>". mid(5) drops those five characters, and the link is
    // configured again with the returned path before reopening.
    const QString reply = m_sim.Command(QStringLiteral("appear"));
    ASSERT_TRUE(reply.startsWith(QLatin1String("PORT "))) << reply.toStdString();
    ASSERT_TRUE(m_link.ConfigCom(reply.mid(5).toLocal8Bit().constData(), "38400", "8", "NONE", "1"));
    ASSERT_TRUE(m_link.OpenCom()) << m_link.LastErrorText();
    ExpectKnownValues();
}

TEST_F(LinkTest, CloseAndDestructionReleaseThePort)
{
    // This counts this process's descriptors whose /proc/self/fd entry points at the port's
    // canonical path; each bool match adds 0 or 1.
    const auto openDescriptorsOf = [](const QString& port) {
        const QString target = QFileInfo(port).canonicalFilePath();
        int count = 0;
        for (const QFileInfo& entry : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System))
            count += entry.symLinkTarget() == target;
        return count;
    };
    // The fixture's open link holds exactly one descriptor on the port.
    ASSERT_EQ(openDescriptorsOf(m_sim.Port()), 1);
    EXPECT_TRUE(m_link.CloseCom());
    EXPECT_FALSE(m_link.GetConnectStatus());
    EXPECT_EQ(openDescriptorsOf(m_sim.Port()), 0);
    // After CloseCom a read fails with NotOpen, not IoError.
    EXPECT_EQ(m_link.ReadAddressValue(Station, DriveCodeRegister), -1);
    EXPECT_EQ(m_link.LastError(), LinkError::NotOpen);

    {
        // This link is never closed explicitly; its destructor alone must release the descriptor
        // at the end of the block.
        CVXCOM scoped;
        scoped.ConfigCom(m_sim.Port().toLocal8Bit().constData(), "38400", "8", "NONE", "1");
        ASSERT_TRUE(scoped.OpenCom()) << scoped.LastErrorText();
        EXPECT_EQ(openDescriptorsOf(m_sim.Port()), 1);
    }
    EXPECT_EQ(openDescriptorsOf(m_sim.Port()), 0);
}

// A tenth of the replies lost and a twentieth with a bad checksum: every read gives the right value
// or a failure, never a wrong value, and the link is whole again as soon as the faults stop.
TEST_F(LinkTest, FaultyLineGivesRightValuesOrFailuresNeverWrongOnes)
{
    // A 50 ms timeout keeps the run short: about 200 lost replies cost about 10 s.
    m_link.SetReceiveTimeOut(50);
    SimCommand(m_sim, QStringLiteral("faults loss=0.1 crc=0.05 delay=0"));
    int successes = 0, timeouts = 0, badCrcs = 0;
    for (int i = 0; i < 2000; ++i) {
        // The reads cycle through the four known registers: read i uses register i % 4.
        const auto& [address, expected] = KnownRegisters[size_t(i) % KnownRegisters.size()];
        uint16_t value = 0;
        if (m_link.ReadRegister(Station, address, value)) {
            ++successes;
            ASSERT_EQ(value, expected) << "read " << i << " of register " << address;
        } else if (m_link.LastError() == LinkError::Timeout) {
            ++timeouts;
        } else if (m_link.LastError() == LinkError::BadCrc) {
            ++badCrcs;
        } else {
            // A reply so late on a loaded machine that it meets the next request's window is refused
            // as malformed; it is a failure, never a value.
            ASSERT_EQ(m_link.LastError(), LinkError::BadReply) << m_link.LastErrorText();
        }
    }
    // From 2000 reads about 200 should time out, about 90 of the remaining replies should fail
    // their checksum, and about 1700 should succeed. The thresholds leave room for chance.
    EXPECT_GT(timeouts, 100);
    EXPECT_GT(badCrcs, 40);
    EXPECT_GT(successes, 1500);

    SimCommand(m_sim, QStringLiteral("faults loss=0 crc=0 delay=0"));
    // A hundred clean reads in a row show that nothing stale from the faulty period remains.
    for (int i = 0; i < 100; ++i) {
        uint16_t value = 0;
        ASSERT_TRUE(m_link.ReadRegister(Station, DriveCodeRegister, value))
            << "read " << i << " after the faults stopped: " << m_link.LastErrorText();
        ASSERT_EQ(value, 257);
    }
}

// Ports that cannot serve as a drive link: the open fails with the reason, and nothing crashes.
TEST(LinkOpen, UnusablePortsFailWithTheReason)
{
    // The temporary directory supplies a path under a subdirectory that does not exist, and a
    // directory to pass as the port.
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const struct
    {
        std::string port;
        LinkError error;
    } cases[] = {
        {"/dev/drovaext-no-such-port", LinkError::NoSuchPort},
        {directory.filePath(QStringLiteral("missing/ttyUSB0")).toStdString(), LinkError::NoSuchPort},
        {"/etc/passwd", LinkError::NotSerialDevice},
        {directory.path().toStdString(), LinkError::NotSerialDevice},
        {"/dev/null", LinkError::NotSerialDevice}, // a character device, but no terminal
    };
    for (const auto& c : cases) {
        CVXCOM link;
        ASSERT_TRUE(link.ConfigCom(c.port.c_str(), "38400", "8", "NONE", "1"));
        // OpenCom gives 0 on failure.
        EXPECT_EQ(link.OpenCom(), 0) << c.port;
        EXPECT_EQ(link.LastError(), c.error) << c.port << ": " << link.LastErrorText();
        // Each error text names the port that failed.
        EXPECT_NE(link.LastErrorText().find(c.port), std::string::npos) << link.LastErrorText();
        EXPECT_EQ(link.GetConnectStatus(), 0);
        // After a failed open the link counts as not open, so reads fail with NotOpen.
        EXPECT_EQ(link.ReadAddressValue(Station, DriveCodeRegister), -1);
        EXPECT_EQ(link.LastError(), LinkError::NotOpen);
    }
}

TEST(LinkOpen, UnusableSettingsAreRefusedAndTheOpenFails)
{
    const struct
    {
        const char* port;
        const char* baud;
        const char* dataBits;
        const char* parity;
        const char* stopBits;
        LinkError error;
    } cases[] = {
        {"/dev/ttyS0", "1234", "8", "NONE", "1", LinkError::UnsupportedBaud},
        {"/dev/ttyS0", "1200", "8", "NONE", "1", LinkError::UnsupportedBaud},   // a rate the system knows
        {"/dev/ttyS0", "460800", "8", "NONE", "1", LinkError::UnsupportedBaud}, // but the drive does not
        {"/dev/ttyS0", "", "8", "NONE", "1", LinkError::UnsupportedBaud},
        {"/dev/ttyS0", "38400x", "8", "NONE", "1", LinkError::UnsupportedBaud},
        {"/dev/ttyS0", nullptr, "8", "NONE", "1", LinkError::UnsupportedBaud},
        {"/dev/ttyS0", "38400", "9", "NONE", "1", LinkError::BadSettings},
        {"/dev/ttyS0", "38400", "8", "MARK", "1", LinkError::BadSettings},
        {"/dev/ttyS0", "38400", "8", "NONE", "3", LinkError::BadSettings},
        {"", "38400", "8", "NONE", "1", LinkError::BadSettings},
        {nullptr, "38400", "8", "NONE", "1", LinkError::BadSettings},
    };
    for (const auto& c : cases) {
        // The name labels each case's messages, and null pointers are shown as "null".
        const std::string name = std::string(c.port ? c.port : "null") + " " + (c.baud ? c.baud : "null") +
                                 " " + c.dataBits + " " + c.parity + " " + c.stopBits;
        CVXCOM link;
        // ConfigCom refuses the settings and records the reason.
        EXPECT_EQ(link.ConfigCom(c.port, c.baud, c.dataBits, c.parity, c.stopBits), 0) << name;
        EXPECT_EQ(link.LastError(), c.error) << name;
        // An OpenCom after a refused ConfigCom fails with the same error.
        EXPECT_EQ(link.OpenCom(), 0) << name;
        EXPECT_EQ(link.LastError(), c.error) << name;
        // Only a non-empty baud text can appear in the message.
        if (c.error == LinkError::UnsupportedBaud && c.baud && *c.baud) {
            EXPECT_NE(link.LastErrorText().find(c.baud), std::string::npos) << link.LastErrorText();
        }
    }
    CVXCOM link;
    // A link that was never configured fails to open with BadSettings.
    EXPECT_EQ(link.OpenCom(), 0) << "never configured";
    EXPECT_EQ(link.LastError(), LinkError::BadSettings);
    // Every rate in SupportedBaudRates is accepted at 8N1.
    for (const int baud : SupportedBaudRates())
        EXPECT_TRUE(link.ConfigCom("/dev/ttyS0", std::to_string(baud).c_str(), "8", "NONE", "1")) << baud;
    // Parity is accepted as "even" and "Odd" as well as "NONE", alongside 2 stop bits and 7 data
    // bits.
    EXPECT_TRUE(link.ConfigCom("/dev/ttyS0", "115200", "8", "even", "2"));
    EXPECT_TRUE(link.ConfigCom("/dev/ttyS0", "9600", "7", "Odd", "1"));
}

// The link asks the driver for low latency where it may; a pseudo-terminal refuses, and the link works
// on without it.
TEST_F(LinkTest, APseudoTerminalRefusesLowLatencyAndTheLinkGoesOn)
{
    // LowLatency reports false on a pseudo-terminal, and the reads afterwards still work.
    EXPECT_FALSE(m_link.LowLatency());
    ExpectKnownValues();
}

class OtherSettingsTest : public LinkTest
{
protected:
    // The options come from a static function because the base-class initializer needs them before
    // the fixture's members exist.
    static SimDriveOptions Station7()
    {
        SimDriveOptions options;
        options.station = 7;
        return options;
    }
    OtherSettingsTest() : LinkTest(Station7()) {}
};

TEST_F(OtherSettingsTest, OnlyTheConfiguredStationAnswers)
{
    EXPECT_EQ(m_link.ReadAddressValue(7, DriveCodeRegister), 257);
    m_link.SetReceiveTimeOut(50);
    // A request for station 1 gets no answer from the station-7 drive, so it times out, within 50
    // ms here.
    EXPECT_EQ(m_link.ReadAddressValue(Station, DriveCodeRegister), -1);
    EXPECT_EQ(m_link.LastError(), LinkError::Timeout);
    // A request to station 7 right after the timeout is answered correctly.
    EXPECT_EQ(m_link.ReadAddressValue(7, FirmwareRegister), 123);
}

} // namespace

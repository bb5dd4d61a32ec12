// drovaext-sim against an independent Modbus master (mbpoll) over its pseudo-terminal: what the
// desktop application relies on, register by register.
#include "MbPoll.h"
#include "SimDrive.h"

#include "Database.h"
#include "DriveModel.h"
#include "ParameterTable.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace DriveRegister;

// Polls a register through mbpoll until it holds the value or the time is up; returns the last value.
uint16_t WaitForValue(const QString& port, int address, uint16_t wanted, std::chrono::milliseconds limit)
{
    // The do-while reads at least once even with a zero limit, so the 0xDEAD start value is never
    // returned. At 100 ms per poll, a 3 s limit gives about 30 reads.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    uint16_t value = 0xDEAD;
    do {
        value = MbRead(port, address).front();
        if (value == wanted)
            break;
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return value;
}

int32_t Signed32(uint16_t high, uint16_t low)
{
    // The high word comes first. For example, 0xFFFF and 0xFF38 give 0xFFFFFF38, which is -200.
    return static_cast<int32_t>(uint32_t{high} << 16 | low);
}

// The parameter table the simulator serves for drive 257, protocol 310, read from the real database.
ParameterTable DefaultDriveTable()
{
    QString error;
    QStringList warnings;
    // If loading fails, a non-fatal failure is recorded and an empty table is returned, so the
    // calling test goes on and fails at its own checks.
    std::optional<ParameterTable> table =
        LoadDriveParameters(DatabaseConnectionString(), 257, 310, error, warnings);
    EXPECT_TRUE(table) << error.toStdString();
    return table.value_or(ParameterTable{});
}

uint16_t DefaultOf(const ParameterTable& table, uint16_t address)
{
    const ParameterDef* def = table.Find(address);
    EXPECT_NE(def, nullptr) << "register " << address << " is no parameter of drive 257";
    // A register missing from the table fails the expectation and yields 0xDEAD.
    return def ? def->defaultValue : 0xDEAD;
}

struct IdentityCase
{
    const char* name;
    SimDriveOptions options;
    std::vector<uint16_t> expected; // 253, 73, 71, 74
};

class SimConformanceIdentity : public ::testing::TestWithParam<IdentityCase>
{
};

TEST_P(SimConformanceIdentity, ReportsTheChosenDrive)
{
    SimDrive drive(GetParam().options);
    // Each register is read by a separate mbpoll run and compared in this order.
    const std::vector<uint16_t> read = {
        MbRead(drive.Port(), DriverCode).front(), MbRead(drive.Port(), Features).front(),
        MbRead(drive.Port(), ProtocolVersion).front(), MbRead(drive.Port(), FirmwareVersion).front()};
    EXPECT_EQ(read, GetParam().expected);
}

// Empty options give the simulator's defaults. The name lambda turns each case's name into the
// test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Drives, SimConformanceIdentity,
    ::testing::Values(IdentityCase{"Defaults", {}, {257, 6, 310, 123}},
                      IdentityCase{"OlderProtocol",
                                   {.driveCode = 258, .protocol = 150, .features = 7, .firmware = 250},
                                   {258, 7, 150, 250}},
                      IdentityCase{"UnknownType",
                                   {.driveCode = 999, .protocol = 320, .features = 0, .firmware = 99},
                                   {999, 0, 320, 99}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimConformance, WritesAreReadBackWithBothFunctions)
{
    SimDrive drive;
    MbWrite(drive.Port(), MoveSpeed, {1500});              // function 06
    // A single function 16 write fills five consecutive registers starting at MoveAccel.
    MbWrite(drive.Port(), MoveAccel, {2500, 3, 1, 20, 1}); // function 16
    EXPECT_EQ(MbRead(drive.Port(), MoveSpeed).front(), 1500);
    EXPECT_EQ(MbRead(drive.Port(), MoveAccel, 5), (std::vector<uint16_t>{2500, 3, 1, 20, 1}));
    // The only 20 written here is the fourth value of that block. This reads it back through the
    // simulator's control channel instead of Modbus.
    EXPECT_EQ(drive.Command(QStringLiteral("get 27")), QStringLiteral("OK 20"));
}

TEST(SimConformance, ParametersComeFromTheDatabaseWithTheirRanges)
{
    const ParameterTable table = DefaultDriveTable();
    const auto bounded =
        std::find_if(table.parameters.begin(), table.parameters.end(), [](const ParameterDef& def) {
            // A signed range with low above 0 and high below INT16_MAX keeps low - 1 and high + 1
            // representable, so both out-of-range writes can be sent.
            return !def.unsignedValue && def.low > 0 && def.high < INT16_MAX && def.address < 250;
        });
    ASSERT_NE(bounded, table.parameters.end()) << "no parameter with a range to test against";

    SimDrive drive;
    const QString port = drive.Port();
    EXPECT_EQ(MbRead(port, bounded->address).front(), bounded->defaultValue);
    const MbPollResult below = MbPoll(port, bounded->address, 1, {static_cast<uint16_t>(bounded->low - 1)});
    EXPECT_FALSE(below.Succeeded());
    EXPECT_TRUE(below.output.contains(QStringLiteral("Illegal data value"))) << below.output.toStdString();
    // Only the reply text is checked for the upper bound, not the exit status.
    const MbPollResult above = MbPoll(port, bounded->address, 1, {static_cast<uint16_t>(bounded->high + 1)});
    EXPECT_TRUE(above.output.contains(QStringLiteral("Illegal data value"))) << above.output.toStdString();
    EXPECT_EQ(MbRead(port, bounded->address).front(), bounded->defaultValue)
        << "a refused write changed the value";
    // The bound itself is accepted, so the range includes high.
    MbWrite(port, bounded->address, {static_cast<uint16_t>(bounded->high)});
    EXPECT_EQ(MbRead(port, bounded->address).front(), bounded->high);
}

TEST(SimConformance, UnmappedAndReadOnlyAddressesAnswerExceptions)
{
    SimDrive drive;
    const MbPollResult unmapped = MbPoll(drive.Port(), 3000);
    EXPECT_TRUE(unmapped.output.contains(QStringLiteral("Illegal data address")))
        << unmapped.output.toStdString();
    // A write to a read-only register gets the same exception as an unmapped address, and the
    // value stays 257.
    const MbPollResult readOnly = MbPoll(drive.Port(), DriverCode, 1, {5});
    EXPECT_TRUE(readOnly.output.contains(QStringLiteral("Illegal data address")))
        << readOnly.output.toStdString();
    EXPECT_EQ(MbRead(drive.Port(), DriverCode).front(), 257);
}

TEST(SimConformance, StorePersistsAcrossARestartAndFactoryResetUndoesIt)
{
    const ParameterTable table = DefaultDriveTable();
    const uint16_t kiDefault = DefaultOf(table, CurrentLoopKi);
    const uint16_t kpDefault = DefaultOf(table, CurrentLoopKp);
    // If the test value were the default, the factory-reset check below would prove nothing.
    ASSERT_NE(kpDefault, 2345);
    QTemporaryDir folder;
    // The state file lives in a temporary folder that is removed when the test ends.
    const QString state = folder.filePath(QStringLiteral("nv.txt"));
    SimDriveOptions options;
    options.extraArgs = {QStringLiteral("--state"), state};
    {
        // Each scope ends by destroying the drive, so the next SimDrive is a restart from the same
        // state file.
        SimDrive drive(options);
        MbWrite(drive.Port(), CurrentLoopKp, {2345});
        MbWrite(drive.Port(), Store, {1});
        // A read of 1 right after the write shows the store is still busy; 0 means it has
        // finished.
        EXPECT_EQ(MbRead(drive.Port(), Store).front(), 1) << "the store was not busy";
        EXPECT_EQ(WaitForValue(drive.Port(), Store, 0, 3s), 0);
        MbWrite(drive.Port(), CurrentLoopKi, {static_cast<uint16_t>(kiDefault + 1)}); // not stored
    }
    {
        SimDrive drive(options);
        // The two-register read shows Ki directly after Kp. Ki is back at its default because its
        // change came after the store.
        EXPECT_EQ(MbRead(drive.Port(), CurrentLoopKp, 2), (std::vector<uint16_t>{2345, kiDefault}));
        MbWrite(drive.Port(), FactoryReset, {1});
        EXPECT_EQ(WaitForValue(drive.Port(), FactoryReset, 0, 3s), 0);
        EXPECT_EQ(MbRead(drive.Port(), CurrentLoopKp).front(), kpDefault);
    }
    // A third start shows that the reset was written to the state file, not just applied in
    // memory.
    SimDrive drive(options);
    EXPECT_EQ(MbRead(drive.Port(), CurrentLoopKp).front(), kpDefault) << "the factory reset was not stored";
}

TEST(SimConformance, AlarmsAreRaisedReadAndCleared)
{
    SimDrive drive(SimDriveOptions{.seed = 3});
    ASSERT_EQ(drive.Command(QStringLiteral("alarm 7")), QStringLiteral("OK"));
    ASSERT_EQ(drive.Command(QStringLiteral("alarm 9")), QStringLiteral("OK"));
    EXPECT_EQ(MbRead(drive.Port(), Alarm).front(), 9);
    // The ten registers from Alarm hold a history, newest first, padded with zeros.
    EXPECT_EQ(MbRead(drive.Port(), Alarm, 10), (std::vector<uint16_t>{9, 7, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Writing 0 clears only the current alarm, and the history moves down by one.
    MbWrite(drive.Port(), Alarm, {0});
    EXPECT_EQ(MbRead(drive.Port(), Alarm, 3), (std::vector<uint16_t>{0, 9, 7}));
    // Writing 1 clears the history as well.
    MbWrite(drive.Port(), Alarm, {1});
    EXPECT_EQ(MbRead(drive.Port(), Alarm, 3), (std::vector<uint16_t>{0, 0, 0}));
    // Alarm code 0 is refused by the control channel.
    EXPECT_EQ(drive.Command(QStringLiteral("alarm 0")).left(3), QStringLiteral("ERR"));
}

TEST(SimConformance, AnAlarmGivenAtStartIsCurrent)
{
    SimDrive drive(SimDriveOptions{.extraArgs = {QStringLiteral("--alarm"), QStringLiteral("12")}});
    EXPECT_EQ(MbRead(drive.Port(), Alarm).front(), 12);
}

TEST(SimConformance, ObjectDictionaryWindowAsThePageUsesIt)
{
    SimDrive drive;
    const QString port = drive.Port();
    // Write channel: index, subindex, then the value's high and low halves.
    MbWrite(port, ObjectWrite, {ObjectDictionary::kTargetPosition});
    MbWrite(port, ObjectWrite + 1, {0});
    MbWrite(port, ObjectWrite + 2, {0xFFFF});
    // Written as 0xFFFF and 0xFF38, the value is -200 in 32 bits, as Signed32 decodes it.
    MbWrite(port, ObjectWrite + 3, {0xFF38}); // -200
    // Read channels 1 and 2: index and subindex written, the value read after a pause.
    MbWrite(port, ObjectWrite + 4, {ObjectDictionary::kTargetPosition, 0});
    MbWrite(port, ObjectWrite + 8, {ObjectDictionary::kIdentity, 3});
    std::this_thread::sleep_for(20ms);
    const std::vector<uint16_t> first = MbRead(port, ObjectWrite + 6, 2);
    EXPECT_EQ(Signed32(first[0], first[1]), -200);
    // Subindex 3 of the identity gives the default firmware, 123, the same value the identity test
    // expects.
    EXPECT_EQ(MbRead(port, ObjectWrite + 10, 2), (std::vector<uint16_t>{0, 123})); // firmware
}

TEST(SimConformance, RegisterWindowShowsAnInternalRegister)
{
    SimDrive drive;
    // The window shows whichever register address was last written to RegisterWindowAddress.
    MbWrite(drive.Port(), RegisterWindowAddress, {DriverCode});
    EXPECT_EQ(MbRead(drive.Port(), RegisterWindowValue).front(), 257);
    MbWrite(drive.Port(), RegisterWindowAddress, {MoveSpeed});
    // 100 is MoveSpeed's value at start, since nothing has been written to it.
    EXPECT_EQ(MbRead(drive.Port(), RegisterWindowValue).front(), 100);
}

TEST(SimConformance, ACaptureDuringATestMoveCompletesWithPlausibleSamples)
{
    SimDrive drive;
    const QString port = drive.Port();
    // Speed command, speed feedback, position error, total current; 500 samples at 20 × 100 µs.
    MbWrite(
        port, ChannelCode1,
        {Quantity::SpeedCommand, Quantity::SpeedFeedback, Quantity::PositionError, Quantity::TotalCurrent});
    // 20 × 100 µs is 2 ms per sample, so 500 samples cover 1 s.
    MbWrite(port, SampleInterval, {20});
    // The block write fills dwell and the next register, the speed.
    MbWrite(port, MoveDwell, {50, 300}); // dwell 50 ms, 300 rpm
    MbWrite(port, MoveAccel, {5000, 2}); // 50 r/s², 2 revolutions
    MbWrite(port, Capture, {1});
    MbWrite(port, TestMove, {1});
    // Capture is armed before the move, so it reads 1, capturing, at once and 2 when complete.
    EXPECT_EQ(MbRead(port, CaptureStatus).front(), 1);
    EXPECT_EQ(WaitForValue(port, CaptureStatus, 2, 3s), 2);

    // Channel k is read in 10 reads of 50 registers from its stride offset. Each value is cast to
    // int16_t so that negative samples keep their sign.
    const auto channel = [&port](int k) {
        std::vector<int16_t> samples;
        for (int block = 0; block < 10; ++block) {
            for (uint16_t v :
                 MbRead(port, SampleMemory::Base + k * SampleMemory::ChannelStride + 50 * block, 50))
                samples.push_back(static_cast<int16_t>(v));
        }
        return samples;
    };
    const std::vector<int16_t> command = channel(0);
    const std::vector<int16_t> feedback = channel(1);
    const std::vector<int16_t> error = channel(2);
    const std::vector<int16_t> current = channel(3);
    ASSERT_EQ(command.size(), 500u);
    EXPECT_EQ(*std::max_element(command.begin(), command.end()), 300) << "never reached the speed";
    EXPECT_GE(*std::min_element(command.begin(), command.end()), 0);
    // The loops follow the command with a lag of some 25 ms (75 rpm at 50 r/s²) and some overshoot;
    // the position error of 300 rpm with 30 % speed feed-forward is some 350 pulses.
    for (size_t i = 0; i < command.size(); ++i) {
        EXPECT_NEAR(feedback[i], command[i], 150) << "sample " << i;
        EXPECT_LT(std::abs(error[i]), 1000) << "sample " << i;
        EXPECT_GE(current[i], -30) << "sample " << i;  // a magnitude, give or take the noise
        EXPECT_LT(current[i], 3000) << "sample " << i; // the rated current limits it
    }
    EXPECT_GT(*std::max_element(current.begin(), current.end()), 200) << "acceleration takes current";
}

TEST(SimConformance, PositionsAreReadAsTwo32BitValues)
{
    SimDrive drive;
    MbWrite(drive.Port(), MoveSpeed, {600});
    // A stroke of 10 is long enough that the move is still running at full speed during both
    // reads.
    MbWrite(drive.Port(), MoveStroke, {10}); // still at full speed during the reads
    MbWrite(drive.Port(), TestMove, {1});
    std::this_thread::sleep_for(200ms);
    // Command position in the first two registers and feedback in the next two, high word first.
    const std::vector<uint16_t> first = MbRead(drive.Port(), PositionReadout, 4);
    std::this_thread::sleep_for(100ms);
    const std::vector<uint16_t> later = MbRead(drive.Port(), PositionReadout, 4);
    const int32_t command = Signed32(first[0], first[1]);
    const int32_t feedback = Signed32(first[2], first[3]);
    EXPECT_GT(command, 0);
    // The feedback trails the command, and a later read shows the command still advancing.
    EXPECT_LE(feedback, command);
    EXPECT_GT(Signed32(later[0], later[1]), command);
}

} // namespace

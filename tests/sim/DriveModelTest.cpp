// The simulated drive's register map, in-process with a clock the test moves: parameters and their
// ranges, non-volatile store and factory reset, alarms, the two windows, the test move and the
// capture memory.
#include "DriveModelFixture.h"
#include "StepResponse.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace DriveRegister;

TEST_F(SimDriveModel, IdentificationIsReadOnly)
{
    // The identity fields show up, in this order, at DriverCode, ProtocolVersion, Features and
    // FirmwareVersion.
    drive = MakeModel({258, 150, 7, 250});
    EXPECT_EQ(ReadBlock(DriverCode, 1), std::vector<uint16_t>{258});
    EXPECT_EQ(Read(ProtocolVersion), 150);
    EXPECT_EQ(Read(Features), 7);
    EXPECT_EQ(Read(FirmwareVersion), 250);
    EXPECT_EQ(Write(DriverCode, 1), ModbusException::IllegalDataAddress);
    EXPECT_EQ(Read(DriverCode), 258);
}

// A row of a parameter table as the database gives it: every column as text.
ParameterRow Row(int address, const char* name, int value, const char* range)
{
    // Every column is formatted as text, so BuildParameterTable's own parsing of addresses, values
    // and ranges is what gets tested.
    return ParameterRow{.address = QString::number(address),
                        .parameterName = QString::fromLatin1(name),
                        .parameterValue = QString::number(value),
                        .range = QString::fromLatin1(range)};
}

TEST(SimParameterRange, AcceptsByTheRegistersSignedness)
{
    struct Case
    {
        uint16_t address;
        const char* range;
        uint16_t value;
        bool accepted;
    };
    // The expected outcomes read the same raw word as signed at address 30 but as unsigned at 14,
    // 165 and 101. A range without "~" runs from 0 to its number, and an empty range admits only
    // 0.
    const Case cases[] = {
        {30, "-100~100", 0xFF9C, true}, // -100 as a signed word
        {30, "-100~100", 101, false},
        {30, "0~30000", 0xFFFF, false},  // -1
        {14, "200~65535", 0xFFFF, true}, // unsigned register: 65535
        {14, "200~65535", 199, false},
        {165, "0~40000", 40000, true},
        {165, "0~40000", 40001, false},
        {101, "0~65535", 0x8085, true}, // a packed word: the range only makes sense unsigned
        {30, "500", 0, true},           // no "~": 0 to the number
        {30, "500", 501, false},
        {30, "", 1, false}, // empty: only 0
    };
    for (const Case& c : cases) {
        QStringList warnings;
        // Each case gets a one-row table whose default is 0, which lies inside every range listed.
        // The warnings are not checked here.
        const ParameterTable table =
            BuildParameterTable(QStringLiteral("t"), {Row(c.address, "P", 0, c.range)}, warnings);
        ASSERT_EQ(table.parameters.size(), 1u);
        EXPECT_EQ(table.parameters[0].Accepts(c.value), c.accepted)
            << "address " << c.address << " range " << c.range << " value " << c.value;
    }
}

TEST(SimParameterRange, FlagRowsMakeOneRegisterOfThreeBits)
{
    QStringList warnings;
    // The three rows at 255 fold into a single register whose default is 6 and which accepts 0 to
    // 7. Address 7 appears twice, so the table keeps the first name. Address 70000 fits no 16-bit
    // register.
    const ParameterTable table =
        BuildParameterTable(QStringLiteral("t"),
                            {Row(255, "Pulse EDGE select", 1, "0~1"), Row(255, "Pulse input mode", 0, "0~1"),
                             Row(255, "Motor DIRECTION", 1, "0~1"), Row(7, "Hold delay", 9000, "50~5000"),
                             Row(7, "Twice", 60, "50~5000"), Row(70000, "Beyond", 0, "0~1")},
                            warnings);
    const ParameterDef* flags = table.Find(255);
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->defaultValue, 2 | 4);
    EXPECT_TRUE(flags->Accepts(7));
    EXPECT_FALSE(flags->Accepts(8));
    ASSERT_NE(table.Find(7), nullptr);
    EXPECT_EQ(table.Find(7)->name, QStringLiteral("Hold delay"));
    EXPECT_EQ(warnings.size(), 3)
        << warnings.join(u'\n').toStdString(); // default out of range, address twice, no register
}

TEST_F(SimDriveModel, AParameterWriteOutOfRangeChangesNothing)
{
    // Register 1 holds its default of 1000, as the later read shows.
    ASSERT_EQ(Write(0, 2500), ModbusException::None);
    EXPECT_EQ(Write(0, 0), ModbusException::IllegalDataValue);
    // A block that touches a valid and an invalid value is refused as a whole.
    EXPECT_EQ(WriteBlock(0, {1234, 0}), ModbusException::IllegalDataValue);
    EXPECT_EQ(Read(0), 2500);
    EXPECT_EQ(Read(1), 1000);
    // Register 255 takes only its three bits: 5 is inside 0 to 7, 8 is not.
    EXPECT_EQ(Write(255, 8), ModbusException::IllegalDataValue);
    EXPECT_EQ(Write(255, 5), ModbusException::None);
}

TEST_F(SimDriveModel, ConsoleSetBypassesTheChecks)
{
    // Poke writes read-only identity words and out-of-range values. It returns false only for a
    // computed register such as CaptureStatus and for an address outside the map such as 3000.
    EXPECT_TRUE(drive->Poke(DriverCode, 0));
    EXPECT_EQ(Read(DriverCode), 0);
    EXPECT_TRUE(drive->Poke(0, 0)); // below the range
    EXPECT_EQ(Read(0), 0);
    EXPECT_FALSE(drive->Poke(CaptureStatus, 2)) << "a computed register was set";
    EXPECT_FALSE(drive->Poke(3000, 1));
}

TEST_F(SimDriveModel, StoreIsBusyForASecondAndPersistsAcrossARestart)
{
    QTemporaryDir folder;
    const QString state = folder.filePath(QStringLiteral("nv.txt"));
    // Every model made on the same state path shares one non-volatile file, so remaking the model
    // stands in for a power cycle.
    drive = MakeModel({}, BuiltInParameters(), state);
    ASSERT_EQ(Write(0, 2500), ModbusException::None);
    ASSERT_EQ(Write(Store, 1), ModbusException::None);
    EXPECT_EQ(Read(Store), 1);
    now += 900ms;
    // With the default behaviour Store reads 1 for one second: it is still 1 at 900 ms and 0 at
    // 1100 ms.
    EXPECT_EQ(Read(Store), 1);
    now += 200ms;
    EXPECT_EQ(Read(Store), 0);
    ASSERT_EQ(Write(0, 3000), ModbusException::None); // changed after the store: not kept

    // Only the values held when Store ran reach the file, so the reloaded model reads 2500 and not
    // 3000. An empty reports list shows that both the save and the load went through without
    // complaint.
    drive = MakeModel({}, BuiltInParameters(), state);
    EXPECT_EQ(Read(0), 2500);
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

TEST_F(SimDriveModel, FactoryResetRestoresAndStoresTheDefaults)
{
    QTemporaryDir folder;
    const QString state = folder.filePath(QStringLiteral("nv.txt"));
    drive = MakeModel({}, BuiltInParameters(), state);
    ASSERT_EQ(Write(0, 2500), ModbusException::None);
    ASSERT_EQ(Write(Store, 1), ModbusException::None);
    ASSERT_EQ(Write(FactoryReset, 1), ModbusException::None);
    EXPECT_EQ(Read(FactoryReset), 1);
    // The defaults are back at once, while FactoryReset still reads 1 as busy. After the model is
    // remade, 1000 comes back from the file even though 2500 had been stored first.
    EXPECT_EQ(Read(0), 1000);
    now += 1100ms;
    EXPECT_EQ(Read(FactoryReset), 0);

    drive = MakeModel({}, BuiltInParameters(), state);
    EXPECT_EQ(Read(0), 1000);
}

TEST_F(SimDriveModel, AFailedStoreIsReportedNotHidden)
{
    // The folder does not exist, so saving cannot succeed.
    drive = MakeModel({}, BuiltInParameters(), QStringLiteral("/nonexistent-folder/nv.txt"));
    ASSERT_EQ(Write(Store, 1), ModbusException::None);
    now += 2s;
    // A real save failure ends the command with status 2 and adds exactly one report.
    EXPECT_EQ(Read(Store), 2);
    EXPECT_EQ(reports.size(), 1);
}

// One parameterised case for the command test, listing the command, the behaviour set for it, and
// the expected outcome.
struct CommandCase
{
    const char* name;
    DriveCommand command;
    CommandBehaviour behaviour;
    std::vector<std::pair<std::chrono::milliseconds, uint16_t>> statusAt; // after the write of 1
    bool carriedOut;                                                      // restored and stored
};

// Inherits SimDriveModel so that every case starts with a fresh clock, report list and model.
class SimDriveCommands : public SimDriveModel, public ::testing::WithParamInterface<CommandCase>
{
};

TEST_P(SimDriveCommands, EndAsChosen)
{
    const CommandCase& c = GetParam();
    QTemporaryDir folder;
    const QString state = folder.filePath(QStringLiteral("nv.txt"));
    // The temporary folder starts empty, so whether the state file exists afterwards shows whether
    // the command wrote anything.
    drive = MakeModel({}, BuiltInParameters(), state);
    drive->SetCommandBehaviour(c.command, c.behaviour);
    const uint16_t commandRegister = c.command == DriveCommand::Store ? Store : FactoryReset;
    ASSERT_EQ(Write(0, 2500), ModbusException::None);
    ASSERT_EQ(Write(commandRegister, 1), ModbusException::None);
    const RtuClock::time_point start = now;
    for (const auto& [at, status] : c.statusAt) {
        now = start + at;
        EXPECT_EQ(Read(commandRegister), status) << "at " << at.count() << " ms";
    }
    // Only a reset that is carried out brings register 0 back to its default of 1000. A store
    // never changes the held value, and a reset that fails or never finishes leaves 2500.
    const uint16_t expected = c.command == DriveCommand::FactoryReset ? (c.carriedOut ? 1000 : 2500) : 2500;
    EXPECT_EQ(Read(0), expected) << "the value the drive holds";
    EXPECT_EQ(QFile::exists(state), c.carriedOut) << "the non-volatile memory";
    // A failure chosen through the behaviour, unlike the real write failure above, adds no report.
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

// The default store takes 1000 ms, so it reads 1 at 999 ms and 0 at 1000 ms. With busyMs 0 the
// command is done at once. NeverDone keeps reading 1 even an hour later. Failed turns 1 into 2
// once busyMs has passed, and then stays 2. Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, SimDriveCommands,
    ::testing::Values(
        CommandCase{"StoreByDefault", DriveCommand::Store, {}, {{0ms, 1}, {999ms, 1}, {1000ms, 0}}, true},
        CommandCase{"StoreBusy250", DriveCommand::Store, {.busyMs = 250}, {{249ms, 1}, {250ms, 0}}, true},
        CommandCase{"StoreAtOnce", DriveCommand::Store, {.busyMs = 0}, {{0ms, 0}}, true},
        CommandCase{
            "StoreNever", DriveCommand::Store, {.outcome = CommandBehaviour::NeverDone}, {{1h, 1}}, false},
        CommandCase{"StoreFails",
                    DriveCommand::Store,
                    {.outcome = CommandBehaviour::Failed, .busyMs = 100},
                    {{99ms, 1}, {100ms, 2}, {1h, 2}},
                    false},
        CommandCase{"ResetBusy50", DriveCommand::FactoryReset, {.busyMs = 50}, {{49ms, 1}, {50ms, 0}}, true},
        CommandCase{"ResetNever",
                    DriveCommand::FactoryReset,
                    {.outcome = CommandBehaviour::NeverDone},
                    {{1h, 1}},
                    false},
        CommandCase{"ResetFails",
                    DriveCommand::FactoryReset,
                    {.outcome = CommandBehaviour::Failed, .busyMs = 0},
                    {{0ms, 2}},
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimDriveModel, ACommandRestartedTakesTheBehaviourChosenSince)
{
    // A behaviour is fixed when the command starts. The NeverDone store therefore still reads 1 a
    // second after busy 10 was chosen. Writing Store again restarts it with 10 ms, so it is done
    // 10 ms later.
    drive->SetCommandBehaviour(DriveCommand::Store, {.outcome = CommandBehaviour::NeverDone});
    ASSERT_EQ(Write(Store, 1), ModbusException::None);
    drive->SetCommandBehaviour(DriveCommand::Store, {.busyMs = 10});
    now += 1s;
    EXPECT_EQ(Read(Store), 1) << "a running command changed its course";
    ASSERT_EQ(Write(Store, 1), ModbusException::None);
    now += 10ms;
    EXPECT_EQ(Read(Store), 0);
    // Behaviours are kept per command, so FactoryReset is untouched and reads 0.
    EXPECT_EQ(Read(FactoryReset), 0) << "the store's behaviour reached the reset";
}

TEST(SimCommandBehaviour, TextsNameTheOutcomeAndTheTime)
{
    // A keyword is followed by an optional time in milliseconds. Surrounding spaces are ignored,
    // hexadecimal such as 0x10 gives 16 ms, and "busy" alone equals a default-constructed
    // behaviour. 600000 is the largest time accepted, and "never" takes no time.
    const std::pair<const char*, CommandBehaviour> good[] = {
        {"busy", {}},
        {"busy 250", {.busyMs = 250}},
        {" busy  0 ", {.busyMs = 0}},
        {"busy 600000", {.busyMs = 600000}},
        {"never", {.outcome = CommandBehaviour::NeverDone}},
        {"fail", {.outcome = CommandBehaviour::Failed}},
        {"fail 0x10", {.outcome = CommandBehaviour::Failed, .busyMs = 16}},
    };
    for (const auto& [text, expected] : good) {
        QString error;
        EXPECT_EQ(ParseCommandBehaviour(QString::fromLatin1(text), error), expected) << text;
    }
    // Each bad text returns no value and leaves an error that spells out the accepted syntax. The
    // bad texts cover an empty text, an unknown keyword, a negative time, a time over the limit, a
    // second number and a time after "never".
    for (const char* bad : {"", "busy -1", "busy 600001", "busy 1 2", "never 5", "fail x", "done"}) {
        QString error;
        EXPECT_FALSE(ParseCommandBehaviour(QString::fromLatin1(bad), error)) << bad;
        EXPECT_TRUE(error.contains(QLatin1String("busy [MS], never or fail [MS]"))) << bad;
    }
}

TEST_F(SimDriveModel, StoredValuesOutOfRangeOrUnknownAreIgnored)
{
    QTemporaryDir folder;
    const QString state = folder.filePath(QStringLiteral("nv.txt"));
    QFile file(state);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The comment line is skipped and 0=2500 is loaded. Four lines are rejected and reported: 1=0
    // is out of range, 3000 is unknown, 22 is not a parameter, and the last line cannot be parsed.
    file.write("# comment\n0=2500\n1=0\n3000=5\n22=700\nnonsense\n");
    file.close();
    drive = MakeModel({}, BuiltInParameters(), state);
    EXPECT_EQ(Read(0), 2500);
    EXPECT_EQ(Read(1), 1000);
    // MoveSpeed keeps its default of 100, so the line for 22 must not reach it.
    EXPECT_EQ(Read(MoveSpeed), 100) << "a setting that is no parameter was loaded";
    EXPECT_EQ(reports.size(), 4) << reports.join(u'\n').toStdString();
}

TEST_F(SimDriveModel, AlarmsKeepTheCurrentAndTheNineBefore)
{
    // Twelve alarms are raised into ten registers, so codes 1 and 2 drop out of the history.
    for (uint16_t code = 1; code <= 12; ++code)
        drive->RaiseAlarm(code);
    EXPECT_EQ(Read(Alarm), 12);
    // The history is read newest first: Alarm holds the current code and the nine registers after
    // it hold the earlier ones.
    EXPECT_EQ(ReadBlock(Alarm, 10), (std::vector<uint16_t>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3}));

    ASSERT_EQ(Write(Alarm, 0), ModbusException::None); // clear the current alarm: it joins the history
    EXPECT_EQ(Read(Alarm), 0);
    EXPECT_EQ(ReadBlock(Alarm, 3), (std::vector<uint16_t>{0, 12, 11}));

    drive->RaiseAlarm(0xFFFE);
    ASSERT_EQ(Write(Alarm, 1), ModbusException::None); // clear the history: the current alarm stays
    EXPECT_EQ(ReadBlock(Alarm, 10), (std::vector<uint16_t>{0xFFFE, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Only 0 and 1 are commands, so any other value is refused.
    EXPECT_EQ(Write(Alarm, 2), ModbusException::IllegalDataValue);
    // Eleven words run past the ten-register alarm window.
    ReadBlock(Alarm, 11, ModbusException::IllegalDataAddress);
}

// The write channel sits at offsets 0 to 3. Read channel 1 takes its request at 4 and 5 and shows
// the value at 6 and 7. Read channel 2 does the same at 8 to 11.
TEST_F(SimDriveModel, ObjectWindowWritesAndReadsEntries)
{
    // Write channel: index, subindex, high, low; the low half writes the entry.
    ASSERT_EQ(WriteBlock(ObjectWrite, {ObjectDictionary::kTargetPosition, 0, 0x1234, 0x5678}),
              ModbusException::None);
    // Read channel 1: the value is valid a moment after the subindex.
    ASSERT_EQ(WriteBlock(ObjectWrite + 4, {ObjectDictionary::kTargetPosition, 0}), ModbusException::None);
    // A requested value appears only after the lookup delay of the model's clock; until then the
    // value words read 0.
    EXPECT_EQ(ReadBlock(ObjectWrite + 6, 2), (std::vector<uint16_t>{0, 0})) << "valid before the lookup";
    now += 20ms;
    EXPECT_EQ(ReadBlock(ObjectWrite + 6, 2), (std::vector<uint16_t>{0x1234, 0x5678}));

    // Read channel 2 at the same time: identity, product code = drive code.
    ASSERT_EQ(WriteBlock(ObjectWrite + 8, {ObjectDictionary::kIdentity, 2}), ModbusException::None);
    now += 20ms;
    // 257 is the default driver code, the same word the register window shows at DriverCode.
    EXPECT_EQ(ReadBlock(ObjectWrite + 10, 2), (std::vector<uint16_t>{0, 257}));
    // The request on channel 2 leaves channel 1's value as it was, so both channels can be used at
    // once.
    EXPECT_EQ(ReadBlock(ObjectWrite + 6, 2), (std::vector<uint16_t>{0x1234, 0x5678}));

    // A read-only entry ignores writes; an unknown one answers exception 02.
    ASSERT_EQ(WriteBlock(ObjectWrite, {ObjectDictionary::kDeviceType, 0, 0, 1}), ModbusException::None);
    ASSERT_EQ(WriteBlock(ObjectWrite + 4, {ObjectDictionary::kDeviceType, 0}), ModbusException::None);
    now += 20ms;
    // The ignored write answered no exception, and the entry still reads its fixed value.
    EXPECT_EQ(ReadBlock(ObjectWrite + 6, 2), (std::vector<uint16_t>{0x0004, 0x0192}));
    ASSERT_EQ(WriteBlock(ObjectWrite + 4, {0x2345, 0}), ModbusException::None);
    now += 20ms;
    // The unknown index 0x2345 turns the read of channel 1's value words into exception 02. The
    // value words also refuse writes.
    ReadBlock(ObjectWrite + 6, 2, ModbusException::IllegalDataAddress);
    EXPECT_EQ(Write(ObjectWrite + 6, 1), ModbusException::IllegalDataAddress);
}

TEST_F(SimDriveModel, StatusWordFollowsControlWordAndAlarms)
{
    // The lambda asks for the status word on read channel 1, waits out the lookup, and reads the
    // low half.
    const auto status = [this] {
        EXPECT_EQ(WriteBlock(ObjectWrite + 4, {ObjectDictionary::kStatusWord, 0}), ModbusException::None);
        now += 10ms;
        return Read(ObjectWrite + 7);
    };
    // Only the low word of the write channel carries the control word; the high word is 0.
    const auto control = [this](uint16_t word) {
        EXPECT_EQ(WriteBlock(ObjectWrite, {ObjectDictionary::kControlWord, 0, 0, word}),
                  ModbusException::None);
    };
    EXPECT_EQ(status() & 0x6F, 0x40); // switch on disabled
    control(0x06);
    EXPECT_EQ(status() & 0x6F, 0x21); // ready to switch on
    control(0x0F);
    EXPECT_EQ(status() & 0x6F, 0x27); // operation enabled
    drive->RaiseAlarm(9);
    // Bit 0x08 follows the current alarm regardless of the control state.
    EXPECT_EQ(status() & 0x08, 0x08); // fault
    control(0x80);                    // fault reset clears the current alarm
    // The fault-reset bit clears the Alarm register itself, and the fault bit goes with it.
    EXPECT_EQ(Read(Alarm), 0);
    EXPECT_EQ(status() & 0x08, 0);
}

TEST_F(SimDriveModel, RegisterWindowShowsAnyRegisterButItself)
{
    // The window reads any register through RegisterWindowValue, here 257 at DriverCode.
    ASSERT_EQ(Write(RegisterWindowAddress, DriverCode), ModbusException::None);
    EXPECT_EQ(Read(RegisterWindowValue), 257);
    ASSERT_EQ(Write(RegisterWindowAddress, RegisterWindowAddress), ModbusException::None);
    // Pointed at itself, the window shows the address word, which holds RegisterWindowAddress.
    EXPECT_EQ(Read(RegisterWindowValue), RegisterWindowAddress);
    ASSERT_EQ(Write(RegisterWindowAddress, RegisterWindowValue), ModbusException::None);
    // Pointed at its own value register or at an address outside the map such as 3000, the window
    // has nothing to show. The value register refuses writes.
    EXPECT_EQ(drive->Peek(RegisterWindowValue), std::nullopt);
    ASSERT_EQ(Write(RegisterWindowAddress, 3000), ModbusException::None);
    EXPECT_EQ(drive->Peek(RegisterWindowValue), std::nullopt);
    EXPECT_EQ(Write(RegisterWindowValue, 1), ModbusException::IllegalDataAddress);
}

TEST_F(SimDriveModel, TrapezoidalMoveRunsTheStrokeAndComesBack)
{
    // 600 rpm = 10 r/s, 100 r/s²: 0.1 s up, 0.1 s down, 1 revolution (4000 pulses) in 0.2 s; then
    // 100 ms dwell and the move back.
    ASSERT_EQ(WriteBlock(MoveDwell, {100, 600}), ModbusException::None);
    // PositionReadout holds the commanded position as a 32-bit pair, and the pair after it holds
    // the rotor's position. The lag between them is checked below.
    ASSERT_EQ(WriteBlock(MoveAccel, {10000, 1, 0, 2, 1}),
              ModbusException::None); // accel, stroke, dir, repeat, round trip
    ASSERT_EQ(Write(TestMove, 1), ModbusException::None);
    EXPECT_EQ(Read(TestMove), 1);

    now += 100ms; // top of the triangle: half the stroke, the rotor behind
    EXPECT_EQ(Read32(PositionReadout), 2000);
    const int32_t lag = Read32(PositionReadout) - Read32(PositionReadout + 2);
    EXPECT_GT(lag, 0);
    EXPECT_LT(lag, 1000);

    now += 200ms; // dwelling at one revolution: the rotor has caught up
    // The stroke ended at 200 ms and the dwell lasts until 300 ms, so the command stands exactly
    // at 4000.
    EXPECT_EQ(Read32(PositionReadout), 4000);
    EXPECT_NEAR(Read32(PositionReadout + 2), 4000, 100);

    now += 700ms; // second move back, done and settled within static friction's few counts
    EXPECT_EQ(Read32(PositionReadout), 0);
    EXPECT_NEAR(Read32(PositionReadout + 2), 0, 5);
    // By 1000 ms the return leg is over and the test move has ended by itself.
    EXPECT_EQ(Read(TestMove), 0);
}

TEST_F(SimDriveModel, OneWayMovesInReverseAndAStopBringsTheMotorToRest)
{
    ASSERT_EQ(WriteBlock(MoveAccel, {10000, 1, 1, 5, 0}), ModbusException::None);
    ASSERT_EQ(Write(TestMove, 1), ModbusException::None);
    // Direction 1 counts down, and one revolution at 100 rpm takes 0.6 s. After 2 s the command is
    // therefore past -4000.
    now += 2s; // speed 100 rpm: each revolution takes well over 0.5 s
    const int32_t before = Read32(PositionReadout);
    EXPECT_LT(before, -4000);
    ASSERT_EQ(Write(TestMove, 0), ModbusException::None);
    EXPECT_EQ(Read(TestMove), 0);
    // 100 rpm comes to rest at 100 r/s² over (5/3)² / 200 of a revolution: 55.6 of 4000 pulses on.
    now += 1s;
    const int32_t held = Read32(PositionReadout);
    // Since the motor was running in reverse, the 56 counts are subtracted. The command then holds
    // there, as the read one second later shows.
    EXPECT_NEAR(held, before - 56, 1);
    EXPECT_NEAR(Read32(PositionReadout + 2), held, 5);
    now += 1s;
    EXPECT_EQ(Read32(PositionReadout), held);
}

// Each protection watch against a run that goes beyond its limit: the alarm is raised once and the
// run ends, the motor held where it stood.
TEST_F(SimDriveModel, AMotorBeyondAProtectionLimitRaisesItsAlarmAndStops)
{
    struct Case
    {
        const char* watch;
        uint16_t limitRegister;
        uint16_t limit;
        uint16_t runRegister; // the test that runs the motor
        uint16_t alarm;
    };
    // Each limit lies below what the run produces: 300 counts of lag, 300 rpm against 600 rpm, and
    // 1500 against a test current of 2000.
    const Case cases[] = {
        {"position error", FollowingErrorLimit, 300, TestMove, DriveAlarm::FollowingError},
        {"speed", OverSpeedLimit, 300, TestMove, DriveAlarm::OverSpeed},
        {"current", OverCurrentLimit, 1500, CurrentTest, DriveAlarm::OverCurrent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.watch);
        // A fresh model for each case keeps one case's alarm and limit out of the next.
        drive = MakeModel();
        ASSERT_EQ(WriteBlock(MoveDwell, {100, 600}), ModbusException::None); // 600 rpm
        ASSERT_EQ(WriteBlock(MoveAccel, {10000, 5, 0, 1, 0}), ModbusException::None);
        ASSERT_EQ(Write(TestCurrent, 2000), ModbusException::None);
        ASSERT_EQ(Write(c.limitRegister, c.limit), ModbusException::None);
        ASSERT_EQ(Write(c.runRegister, 1), ModbusException::None);

        now += 300ms;
        EXPECT_EQ(Read(Alarm), c.alarm);
        EXPECT_EQ(Read(c.runRegister), 0) << "the run goes on";
        const int32_t held = Read32(PositionReadout);
        now += 500ms;
        EXPECT_EQ(Read32(PositionReadout), held);
        // One alarm in the history, followed by two zero entries, shows that the watch fired only
        // once.
        EXPECT_EQ(ReadBlock(Alarm, 3), (std::vector<uint16_t>{c.alarm, 0, 0})) << "raised more than once";
    }
}

TEST_F(SimDriveModel, RunsWithinTheLimitsOrWithTheWatchOffRaiseNothing)
{
    // 600 rpm lags some hundred counts behind its command; at 3000 rpm, with half the position gain,
    // the lag passes the default limit of 4000 counts.
    ASSERT_EQ(WriteBlock(MoveAccel, {10000, 5, 0, 1, 0}), ModbusException::None);
    ASSERT_EQ(Write(MoveSpeed, 600), ModbusException::None);
    ASSERT_EQ(Write(TestMove, 1), ModbusException::None);
    now += 2s;
    // The first run stays under the default following-error limit, so no alarm is raised.
    EXPECT_EQ(Read(Alarm), 0);

    // Writing 0 turns the following-error watch off.
    ASSERT_EQ(Write(FollowingErrorLimit, 0), ModbusException::None);
    ASSERT_EQ(Write(PositionKp, 200), ModbusException::None);
    ASSERT_EQ(WriteBlock(MoveAccel, {30000, 20, 0, 1, 0}), ModbusException::None);
    ASSERT_EQ(Write(MoveSpeed, 3000), ModbusException::None);
    ASSERT_EQ(Write(TestMove, 1), ModbusException::None);
    now += 400ms;
    EXPECT_GT(std::abs(Read32(PositionReadout) - Read32(PositionReadout + 2)), 4000);
    // The lag now passes 4000 counts, yet the move keeps running and no alarm appears.
    EXPECT_EQ(Read(TestMove), 1);
    EXPECT_EQ(Read(Alarm), 0);
}

TEST_F(SimDriveModel, CaptureCompletesAfterItsDurationWithPlausibleSamples)
{
    // Speed command and feedback while moving at 600 rpm; 500 samples of 100 µs × 2.
    ASSERT_EQ(WriteBlock(MoveDwell, {100, 600}), ModbusException::None);
    // The stroke of 30 revolutions keeps the move going, so 1500 ms lands in the constant-speed
    // part at 600 rpm.
    ASSERT_EQ(WriteBlock(MoveAccel, {1000, 30}), ModbusException::None); // 10 r/s²: 1 s to top speed
    // An interval of 2 gives 200 µs per sample, so 500 samples take 100 ms: the status is 1 at 99
    // ms and 2 at 100 ms.
    ASSERT_EQ(Write(SampleInterval, 2), ModbusException::None);
    ASSERT_EQ(
        WriteBlock(ChannelCode1, {Quantity::SpeedCommand, Quantity::SpeedFeedback, Quantity::BusVoltage, 0}),
        ModbusException::None);
    ASSERT_EQ(Write(TestMove, 1), ModbusException::None);
    now += 1500ms;
    ASSERT_EQ(Write(Capture, 1), ModbusException::None);
    EXPECT_EQ(Read(CaptureStatus), 1);
    now += 99ms;
    EXPECT_EQ(Read(CaptureStatus), 1);
    now += 1ms;
    EXPECT_EQ(Read(CaptureStatus), 2);

    // Channel n starts at Base plus n times ChannelStride. The feedback read takes samples 450 to
    // 499, the last 50 of the capture.
    const std::vector<uint16_t> command = ReadBlock(SampleMemory::Base, 50);
    const std::vector<uint16_t> feedback =
        ReadBlock(SampleMemory::Base + SampleMemory::ChannelStride + 450, 50);
    const std::vector<uint16_t> voltage = ReadBlock(SampleMemory::Base + 2 * SampleMemory::ChannelStride, 10);
    for (uint16_t v : command)
        EXPECT_EQ(v, 600);
    // A 1000-line encoder counts 2.5 revolutions per second in each 100 µs: the filtered speed wanders
    // around the command by a few tens of rpm.
    double mean = 0;
    for (uint16_t v : feedback) {
        EXPECT_NEAR(static_cast<int16_t>(v), 600, 40);
        mean += static_cast<int16_t>(v) / 50.0;
    }
    EXPECT_NEAR(mean, 600, 5);
    for (uint16_t v : voltage)
        EXPECT_NEAR(static_cast<int16_t>(v), 479, 3); // 48 V less the sag under load, in 0.1 V
    EXPECT_EQ(ReadBlock(SampleMemory::Base + 3 * SampleMemory::ChannelStride, 1),
              std::vector<uint16_t>{0}); // unused channel
    // Eleven words from sample 490 run past the 500th sample.
    ReadBlock(SampleMemory::Base + 490, 11, ModbusException::IllegalDataAddress);
}

TEST_F(SimDriveModel, TriggerStartsTheCaptureWhenTheSourceCrosses)
{
    ASSERT_EQ(WriteBlock(ChannelCode1, {Quantity::SpeedCommand, 0, 0, 0}), ModbusException::None);
    // The block holds the source, then 0, then the level of 50 rpm.
    ASSERT_EQ(WriteBlock(TriggerSource, {Quantity::SpeedCommand, 0, 50}),
              ModbusException::None); // rising past 50 rpm
    now += 200ms;
    // TriggerStatus reads 1 while the trigger waits. No capture runs until the source crosses the
    // level.
    EXPECT_EQ(Read(TriggerStatus), 1);
    EXPECT_EQ(Read(CaptureStatus), 0);

    ASSERT_EQ(Write(TestMove, 1), ModbusException::None); // 100 rpm at 100 r/s²: 50 rpm after 8.3 ms
    now += 30ms;
    EXPECT_EQ(Read(TriggerStatus), 2);
    now += 50ms;
    // At 100 r/s² the command rises 0.6 rpm per 100 µs sample. A capture that starts at the
    // crossing therefore opens between 50 and 52 rpm.
    EXPECT_EQ(Read(CaptureStatus), 2);
    const std::vector<uint16_t> first = ReadBlock(SampleMemory::Base, 2);
    EXPECT_GE(static_cast<int16_t>(first[0]), 50);
    EXPECT_LE(static_cast<int16_t>(first[0]), 52);
}

TEST_F(SimDriveModel, CurrentLoopTestCapturesItsStep)
{
    ASSERT_EQ(WriteBlock(ChannelCode1, {Quantity::PhaseACurrent, 0, 0, 0}), ModbusException::None);
    ASSERT_EQ(Write(TestCurrent, 2000), ModbusException::None);
    // Starting the current test also starts a capture, so CaptureStatus is 1 at once.
    ASSERT_EQ(Write(CurrentTest, 1), ModbusException::None);
    EXPECT_EQ(Read(CurrentTest), 1);
    EXPECT_EQ(Read(CaptureStatus), 1);
    now += 50ms; // 500 samples of 100 µs
    EXPECT_EQ(Read(CaptureStatus), 2);
    const std::vector<uint16_t> start = ReadBlock(SampleMemory::Base, 10);
    for (uint16_t v : start)
        EXPECT_LT(std::abs(static_cast<int16_t>(v)), 50) << "the step comes a millisecond after the start";
    double settled = 0;
    for (uint16_t v : ReadBlock(SampleMemory::Base + 400, 100))
        settled += static_cast<int16_t>(v);
    // Averaging the last 100 samples smooths out the ripple and leaves the settled level of the
    // 2000 step.
    EXPECT_NEAR(settled / 100, 2000, 20);
    ASSERT_EQ(Write(CurrentTest, 0), ModbusException::None);
    EXPECT_EQ(Read(CurrentTest), 0);
}

// The response of one current-loop test with the gains given, as the drive captured it (1 A).
std::optional<StepResponse> CurrentStep(SimDriveModel& test, uint16_t kp, uint16_t ki)
{
    // CurrentLoopKp and the register after it take the proportional and integral gains.
    test.WriteBlock(CurrentLoopKp, {kp, ki});
    test.Write(ChannelCode1, Quantity::PhaseACurrent);
    test.Write(TestCurrent, 1000);
    test.Write(CurrentTest, 1);
    test.now += 50ms;
    std::vector<double> samples;
    // The first 10 samples, 1 ms, come before the step and are skipped.
    for (uint16_t v : test.ReadBlock(SampleMemory::Base + 10, 200)) // from the step on, 20 ms
        samples.push_back(static_cast<int16_t>(v));
    // The test is ended before returning, so that the next call on the same model starts from
    // rest.
    test.Write(CurrentTest, 0);
    return MeasureStep(samples, 0.1);
}

TEST_F(SimDriveModel, CurrentLoopGainsShapeTheResponse)
{
    // All four runs happen one after another on one model, each changing only the gains.
    const std::optional<StepResponse> tuned = CurrentStep(*this, 1000, 300);
    const std::optional<StepResponse> lowKp = CurrentStep(*this, 300, 300);
    const std::optional<StepResponse> highKi = CurrentStep(*this, 1000, 1500);
    const std::optional<StepResponse> highKp = CurrentStep(*this, 8000, 300);
    ASSERT_TRUE(tuned && lowKp && highKi && highKp);
    ASSERT_TRUE(tuned->riseTime && lowKp->riseTime);
    EXPECT_LT(*tuned->overshoot, 3);
    EXPECT_GT(*lowKp->riseTime, 1.5 * *tuned->riseTime) << "a lower gain is slower";
    EXPECT_GT(*lowKp->overshoot, 10) << "and oscillates";
    EXPECT_GT(*highKi->overshoot, 15);
    EXPECT_GT(*highKp->overshoot, 25) << "a high gain rings";
}

TEST_F(SimDriveModel, TheSameCommandsGiveTheSameCapture)
{
    const auto capture = [this] {
        // Each run builds a fresh model, so nothing from an earlier capture or move remains.
        drive = MakeModel();
        WriteBlock(ChannelCode1, {Quantity::SpeedFeedback, Quantity::PositionError, Quantity::QCurrent,
                                  Quantity::PhaseACurrent});
        Write(MoveSpeed, 1000);
        Write(Capture, 1);
        Write(TestMove, 1);
        now += 100ms;
        std::vector<uint16_t> samples;
        for (uint16_t channel = 0; channel < 4; ++channel) {
            // Block 2 of each of the four channels is read, 50 words per block, the same block
            // size used for channel 1's block 40 below.
            const std::vector<uint16_t> block = ReadBlock(SampleMemory::BlockAddress(channel, 2), 50);
            samples.insert(samples.end(), block.begin(), block.end());
        }
        return samples;
    };
    const std::vector<uint16_t> first = capture();
    EXPECT_EQ(ReadBlock(SampleMemory::BlockAddress(0, 2), 50),
              std::vector<uint16_t>(first.begin(), first.begin() + 50))
        << "a second read of the same capture";
    // Starting the clock at 5 hours instead of 1 shows that the capture depends only on the times
    // between commands.
    now = RtuClock::time_point{std::chrono::hours(5)};
    EXPECT_EQ(capture(), first) << "the same commands at the same times, later";
}

TEST_F(SimDriveModel, ACaptureThatNeverCompletesKeepsReportingItRuns)
{
    drive->SetCaptureNeverCompletes(true);
    ASSERT_EQ(Write(Capture, 1), ModbusException::None);
    now += 1s;
    EXPECT_EQ(Read(CaptureStatus), 1);
    drive->SetCaptureNeverCompletes(false);
    // The capture's duration had already passed, so clearing the flag turns the status to 2
    // without moving the clock.
    EXPECT_EQ(Read(CaptureStatus), 2);
}

TEST_F(SimDriveModel, TheCaptureMemoryHasTheShapeGivenAndReadOnly)
{
    // The plant settings give the capture memory its shape. ChannelCount and SamplesPerChannel
    // show that shape and refuse writes.
    drive = MakeModel({.channels = 2, .samplesPerChannel = 2048});
    EXPECT_EQ(Read(ChannelCount), 2);
    EXPECT_EQ(Read(SamplesPerChannel), 2048);
    EXPECT_EQ(Write(ChannelCount, 4), ModbusException::IllegalDataAddress);
    EXPECT_EQ(Write(SamplesPerChannel, 500), ModbusException::IllegalDataAddress);
    EXPECT_EQ(Read(SamplesPerChannel), 2048);
}

TEST_F(SimDriveModel, LongCapturesStillTellTheChannelsApartByBlock)
{
    // Poke sets the read-only sample count. At 100 µs a sample, 2048 samples finish well within
    // the second waited below.
    ASSERT_TRUE(drive->Poke(SamplesPerChannel, 2048));
    ASSERT_EQ(WriteBlock(ChannelCode1, {Quantity::BusVoltage, Quantity::SpeedCommand, 0, 0}),
              ModbusException::None);
    ASSERT_EQ(Write(Capture, 1), ModbusException::None);
    now += 1s;
    ASSERT_EQ(Read(CaptureStatus), 2);
    // Channel 1's block 40 lies beyond channel 2's base, yet reads channel 1.
    for (uint16_t v : ReadBlock(SampleMemory::Base + 50 * 40, 48))
        EXPECT_NEAR(static_cast<int16_t>(v), 478, 4);
    for (uint16_t v : ReadBlock(SampleMemory::Base + SampleMemory::ChannelStride + 50 * 40, 48))
        EXPECT_EQ(v, 0);
}

TEST_F(SimDriveModel, LegacyCaptureIsOneBlockFromRegister20)
{
    // This identity gives the legacy layout, in which the capture sits in one block starting at
    // the Capture register.
    drive = MakeModel({257, 200, 6, 123});
    ASSERT_EQ(WriteBlock(ChannelCode1, {Quantity::BusVoltage, Quantity::SpeedCommand}),
              ModbusException::None);
    EXPECT_EQ(Read(SampleInterval), 100); // track time 1000 ms
    ASSERT_EQ(Write(Capture, 1), ModbusException::None);
    now += 999ms;
    EXPECT_EQ(Read(CaptureStatus), 1);
    now += 1ms;
    EXPECT_EQ(Read(CaptureStatus), 2);
    // 400 words, read the way a master splits them: 125 at a time, each continuing the last.
    std::vector<uint16_t> all;
    // Each read takes at most 125 words, the Modbus limit for one read of holding registers.
    for (uint16_t first = Capture; all.size() < 400;) {
        const uint16_t count = static_cast<uint16_t>(std::min<size_t>(125, 400 - all.size()));
        const std::vector<uint16_t> part = ReadBlock(first, count);
        all.insert(all.end(), part.begin(), part.end());
        first = static_cast<uint16_t>(first + count);
    }
    // The 400 words hold two channels of 200 samples. Index 199 is channel 1's last sample and
    // index 200 is channel 2's first.
    EXPECT_NEAR(static_cast<int16_t>(all[199]), 478, 4); // channel 1: bus voltage
    EXPECT_EQ(all[200], 0);                              // channel 2: speed command at rest
    ReadBlock(Capture + 400, 2, ModbusException::IllegalDataAddress);
    // Neither the word after the block nor the usual sample memory at SampleMemory::Base answers
    // in this layout.
    ReadBlock(SampleMemory::Base, 1, ModbusException::IllegalDataAddress);
    // A single read of register 20 is the register itself.
    EXPECT_EQ(Read(Capture), 0);
}

} // namespace

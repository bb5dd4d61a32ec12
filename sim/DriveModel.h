// The simulated drive's registers: identification, parameters with non-volatile store and factory
// reset, alarms, the trapezoidal test move and the current-loop test, the capture memory, the
// object-dictionary window and the internal register window.
//
// Register map (addresses in decimal):
//   parameters   the addresses of the drive type's parameter table (register 255 packs the EDGE, MODE
//                and DIRECTION flags); a parameter may take the place of a setting below (such as 64),
//                never of a command, status, window or identity register
//   2            current-loop test: 1 runs it and starts a capture of its response, 0 stops it
//   9            trapezoidal test move: 1 starts the sequence, 0 stops it; reads 1 while it runs
//   12           store: 1 writes the parameters to non-volatile memory; reads 1 while busy (about a
//                second), then 0, or 2 when the store failed. How a command ends may be chosen: after
//                another time, never (reads 1 for good), or failed (reads 2, nothing stored).
//   16           current alarm; writing 0 clears it, 1 clears the history. A block read of up to 10
//                registers from 16 gives the current alarm and the nine most recent earlier alarms.
//   20           capture: 1 starts one (waiting for the trigger when 245 names a source), 0 stops it;
//                reads 1 while a capture runs or waits for its trigger
//   21 22 24 25 26 27 28  test move dwell (ms), speed (rpm), acceleration (r/s² × 100), stroke
//                (revolutions), direction (0 forward), repeat count, mode (0 one-way, 1 round trip)
//   64           current-loop auto-tuning at power-on (0, 1)
//   65..68       quantity code of capture channels 1..4
//   0 1 3 8 10 14 18 31 32 33 34 44 49 165  the parameters the control loops run with, read when a
//                move or the current-loop test starts (see ServoSettings)
//   69 70        channel count, samples per channel (read-only)
//   71 73 74 253 protocol version, feature bits, firmware version, drive code (read-only)
//   183..186     absolute position command and feedback, 32 bits each, high half first (read-only)
//   208 209      sample interval (multiple of the base period; below protocol 300 the track time / 10 ms),
//                base sample period in µs (read-only)
//   218          capture status: 0 idle, 1 running, 2 complete (a drive whose captures never complete
//                keeps 1)
//   245..248     trigger source (quantity code, 0 = none; writing a source arms the trigger), mode
//                (0 rising, 1 falling), level, status (0 off, 1 armed, 2 triggered)
//   250          factory reset: 1 restores and stores the defaults; reads like 12, and a failed one
//                restores nothing
//   4096 + 1024·k  samples of channel k+1 of the last complete capture (protocol 300 and above)
//   5, 20        below protocol 300, a block read from here gives the last capture: channel 1's 200
//                samples, then channel 2's, of the channels in use; a read that starts where the
//                previous one ended continues it
//   44800..44811 object-dictionary window: 44800/44801 index/subindex, 44802/44803 value high/low
//                (writing the low half writes the entry); 44804/44805 index/subindex of read channel 1,
//                whose value 44806/44807 is valid a few milliseconds after the subindex is written;
//                44808..44811 likewise for read channel 2. An unknown entry reads as exception 02.
//   45312 45313  register window: the address of an internal register, and its value
// Other addresses answer exception 02, writes to read-only registers too; values out of a register's
// range exception 03. A write of several registers is checked whole before any of them changes.
#pragma once

#include "AlarmLog.h"
#include "CaptureEngine.h"
#include "DriveIdentity.h"
#include "DriveRegisters.h"
#include "MotorModel.h"
#include "NonVolatileStore.h"
#include "ObjectDictionary.h"
#include "ParameterTable.h"
#include "RtuSlave.h"

#include <QString>
#include <functional>
#include <map>
#include <optional>

// The commands that keep the drive busy for a while.
enum class DriveCommand
{
    Store,        // register 12
    FactoryReset, // register 250
};

// How such a command ends: its register reads 1 for busyMs, then 0 (Done) or 2 (Failed: nothing is
// stored or restored); NeverDone keeps it at 1 and does nothing.
struct CommandBehaviour
{
    enum Outcome
    {
        Done,
        NeverDone,
        Failed,
    };
    static constexpr int kDefaultBusyMs = 1000;

    Outcome outcome = Done;
    int busyMs = kDefaultBusyMs;
    bool operator==(const CommandBehaviour&) const = default;
};

// "busy [MS]", "never" or "fail [MS]", MS from 0 to 600000 (1000 when left out). Nothing, with the
// reason in `error`, for any other text.
std::optional<CommandBehaviour> ParseCommandBehaviour(const QString& text, QString& error);

class DriveModel final : public RegisterSpace
{
public:
    using ClockFunction = std::function<RtuClock::time_point()>;
    using Reporter = std::function<void(const QString&)>;

    static constexpr uint16_t kChannelCount = 4;
    static constexpr uint16_t kBasePeriodUs = 100;
    static constexpr int kLegacySamplesPerChannel = 200;
    static constexpr int64_t kObjectLookupUs = 5'000;

    // Parameters start at their defaults, overridden by the values held in the store. Warnings
    // (stored values refused, parameters hidden by the drive's own registers, failed stores) go to
    // the reporter.
    DriveModel(const DriveIdentity& identity, const ParameterTable& parameters, NonVolatileStore store,
               uint32_t seed, ClockFunction clock = &RtuClock::now, Reporter reporter = {});

    ModbusException ReadRegisters(uint16_t first, std::span<uint16_t> values) override;
    ModbusException WriteRegisters(uint16_t first, std::span<const uint16_t> values) override;

    // What a single-register read gives; nothing where it answers an exception.
    std::optional<uint16_t> Peek(uint16_t address);
    // A write from the console: like a master's, but without range or read-only checks, so a test
    // can make the drive report anything. False for registers computed by the drive.
    bool Poke(uint16_t address, uint16_t value);
    // Raises an alarm (code 0 is none and is refused): the motor stops.
    bool RaiseAlarm(uint16_t code);
    // How the command ends from its next start on.
    void SetCommandBehaviour(DriveCommand command, CommandBehaviour behaviour);
    // A fault: captures never complete (register 218 keeps reading 1), until it is switched off.
    void SetCaptureNeverCompletes(bool never) { m_captureNeverCompletes = never; }
    // The samples of channel 0 to 3 of the last complete capture; empty before the first.
    const std::vector<int16_t>& CapturedSamples(int channel) const { return m_capture.Channel(channel); }

private:
    struct StoredRegister
    {
        ParameterDef def;          // range and default
        bool writable = true;      // by a master; the console may always write
        bool isParameter = false;  // stored in non-volatile memory, reset to factory defaults
        bool quantityCode = false; // accepts only 0 and the quantity codes
        uint16_t value = 0;
        bool Accepts(uint16_t v) const { return quantityCode ? IsQuantityCode(v) : def.Accepts(v); }
    };
    // A command that keeps the drive busy for a while (store, factory reset).
    struct CommandJob
    {
        CommandBehaviour behaviour; // of the next start
        int64_t busyUntilUs = 0;    // INT64_MAX: never done
        bool failed = false;
        uint16_t Status(int64_t nowUs) const { return nowUs < busyUntilUs ? 1 : failed ? 2 : 0; }
    };
    struct ObjectReadChannel
    {
        uint16_t index = 0;
        uint16_t subindex = 0;
        std::optional<int64_t> lookupAtUs; // the lookup the master asked for, not yet made
        std::optional<uint32_t> value = 0;
    };
    // Where a block read of the legacy capture continues.
    struct LegacyCursor
    {
        bool active = false;
        uint16_t nextAddress = 0;
        int nextOffset = 0;
    };

    int64_t NowUs() const;
    void AddStored(uint16_t address, uint16_t value, int32_t low, int32_t high, bool writable);
    void LoadParameters(const ParameterTable& parameters);
    void Report(const QString& message) const;

    std::optional<uint16_t> ReadOne(uint16_t address, int64_t nowUs, bool throughWindow);
    ModbusException CheckWrite(uint16_t address, uint16_t value) const;
    void ApplyWrite(uint16_t address, uint16_t value, int64_t nowUs);
    void Update(int64_t nowUs);

    // The limits the protection watches hold a running motor to; 0 turns a watch off.
    struct ProtectionLimits
    {
        int64_t positionError = 0; // counts
        double speedRpm = 0;
        double currentMa = 0;
    };
    ProtectionLimits ProtectionFromRegisters() const;
    // The alarm the motor's state calls for while it runs, 0 when it keeps within the limits.
    uint16_t ProtectionAlarm(const ProtectionLimits& limits) const;
    // Raises the alarm and stops whatever moves the motor.
    void Trip(uint16_t code);

    uint16_t StoredValue(uint16_t address, uint16_t fallback) const;
    bool IsLegacyProtocol() const;
    MotionSettings MotionFromRegisters() const;
    CaptureSettings CaptureFromRegisters() const;
    TriggerSettings TriggerFromRegisters() const;
    ServoSettings ServoFromRegisters() const;
    DriveSnapshot Snapshot() const;

    ModbusException ReadAlarmBlock(std::span<uint16_t> values) const;
    ModbusException ReadSamples(uint16_t first, std::span<uint16_t> values) const;
    ModbusException ReadLegacySamples(int offset, uint16_t first, std::span<uint16_t> values);
    std::optional<uint16_t> ReadObjectWindow(uint16_t address, int64_t nowUs);
    void WriteObjectWindow(uint16_t address, uint16_t value, int64_t nowUs);

    // Starts the job as its behaviour says; true when the drive is to carry the command out.
    static bool StartCommand(CommandJob& job, int64_t nowUs);
    bool StoreParameters();
    void RestoreFactoryDefaults();

    ClockFunction m_clock;
    Reporter m_reporter;
    RtuClock::time_point m_epoch;
    NonVolatileStore m_store;
    std::map<uint16_t, StoredRegister> m_stored;
    MotorModel m_motor;
    CaptureEngine m_capture;
    AlarmLog m_alarms;
    ObjectDictionary m_objects;
    CommandJob m_storeJob;
    CommandJob m_resetJob;
    std::array<uint16_t, 4> m_objectWrite{}; // index, subindex, value high, value low
    std::array<ObjectReadChannel, 2> m_objectReads;
    uint16_t m_windowAddress = 0;
    LegacyCursor m_legacyCursor;
    bool m_captureNeverCompletes = false;
};

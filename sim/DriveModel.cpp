/*
 * Simulates a servo drive's register map for a Modbus master. Every read, write or poke first
 * brings the motor model and the capture up to wall-clock time through Update. Stored registers
 * are then served from m_stored, and everything else is computed on demand: commands, positions,
 * capture status, the register and object-dictionary windows, and sample memory. Writes are all
 * checked before any is applied. Applying a command starts or stops the motor, the capture, or the
 * store and reset jobs. Parameters come from the parameter table and the non-volatile store at
 * construction, and the store and reset commands save them back.
 */
#include "DriveModel.h"

#include "TextConvert.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace DriveRegister;

namespace {

constexpr uint16_t kObjectWriteIndex = ObjectWrite;        // 44800
// The write channel is four registers: index, subindex, value high and value low. The read
// channels of four registers each start right after it.
constexpr uint16_t kObjectWriteValueLow = ObjectWrite + 3; // 44803
constexpr uint16_t kObjectReadWindow = ObjectWrite + 4;    // 44804: channels of 4 registers each
// Sample memory ends at the fourth channel's base plus the most samples a channel can hold.
constexpr uint16_t kSampleMemoryEnd =
    SampleMemory::Base + 3 * SampleMemory::ChannelStride + CaptureEngine::kMaxPoints;
constexpr int kSampleBlock = 50; // the samples a master reads per request

void ReportToStderr(const QString& message)
{
    std::fprintf(stderr, "drovaext-sim: %s\n", qPrintable(message));
}

bool IsCommandRegister(uint16_t address)
{
    switch (address) {
    case CurrentTest:
    case TestMove:
    case Store:
    case Alarm:
    case Capture:
    case FactoryReset:
        return true;
    default:
        return false;
    }
}

bool IsObjectWindow(uint16_t address)
{
    return address >= ObjectWrite && address <= ObjectWindowEnd;
}

// The registers the drive serves by itself, beside its stored ones: commands, status, positions,
// windows and sample memory. No parameter can take their place.
bool IsServedByTheDrive(uint16_t address)
{
    return IsCommandRegister(address) || (address >= PositionReadout && address <= (PositionReadout + 3)) ||
           address == CaptureStatus || address == TriggerStatus || address == RegisterWindowAddress ||
           address == RegisterWindowValue || IsObjectWindow(address) ||
           (address >= SampleMemory::Base && address < kSampleMemoryEnd);
}

// The registers of the object-dictionary window that a master writes: the whole write channel and
// the index and subindex of each read channel.
bool IsWritableObjectRegister(uint16_t address)
{
    // Below the first read channel every window register is writable. In each read channel only
    // offsets 0 and 1 (index, subindex) are writable; 2 and 3 hold the value and are only read.
    if (address < kObjectReadWindow)
        return IsObjectWindow(address);
    return IsObjectWindow(address) && (address - kObjectReadWindow) % 4 < 2;
}

uint16_t HighHalf(int64_t value)
{
    // The cast to unsigned first makes a negative value split in two's complement, keeping only
    // its low 32 bits. E.g. -1 gives 0xFFFF in both halves.
    return static_cast<uint16_t>((static_cast<uint64_t>(value) >> 16) & 0xFFFF);
}

uint16_t LowHalf(int64_t value)
{
    return static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFF);
}

} // namespace

DriveModel::DriveModel(const DriveIdentity& identity, const ParameterTable& parameters,
                       NonVolatileStore store, uint32_t seed, ClockFunction clock, Reporter reporter,
                       const PlantSettings& plant)
    : m_clock(std::move(clock)), m_reporter(reporter ? std::move(reporter) : Reporter(ReportToStderr)),
      m_epoch(m_clock()), m_store(std::move(store)), m_motor(seed, plant), m_capture(m_motor)
{
    // The protocol is compared as a signed word, so a code of 32768 or more also counts as legacy.
    const bool legacy = static_cast<int16_t>(identity.protocol) < 300;
    // Read-only: the identity and the shape of the capture memory.
    AddStored(ChannelCount, identity.channels, 0, 0, false);
    AddStored(SamplesPerChannel, identity.samplesPerChannel, 0, 0, false);
    AddStored(ProtocolVersion, identity.protocol, 0, 0, false);
    AddStored(Features, identity.features, 0, 0, false);
    AddStored(FirmwareVersion, identity.firmware, 0, 0, false);
    AddStored(BasePeriod, kBasePeriodUs, 0, 0, false);
    AddStored(DriverCode, identity.driveCode, 0, 0, false);
    // The test move and capture settings, with their ranges.
    AddStored(MoveDwell, 100, 0, 30000, true);
    AddStored(MoveSpeed, 100, 1, 6000, true);
    AddStored(MoveAccel, 10000, 1, 32767, true);
    AddStored(MoveStroke, 1, 1, 1000, true);
    AddStored(MoveDirection, 0, 0, 1, true);
    AddStored(MoveRepeat, 1000, 1, 32767, true);
    AddStored(MoveMode, 0, 0, 1, true);
    AddStored(AutoTune, 0, 0, 1, true);
    // Below protocol 300 the register holds the track time in units of 10 ms (1000 ms here).
    AddStored(SampleInterval, legacy ? 100 : 1, 1, 32767, true);
    AddStored(TriggerMode, 0, 0, 1, true);
    AddStored(TriggerLevel, 0, INT16_MIN, INT16_MAX, true);
    const uint16_t channelDefaults[kChannelCount] = {Quantity::SpeedCommand, Quantity::SpeedFeedback, 0, 0};
    for (uint16_t channel = 0; channel < kChannelCount; ++channel) {
        // Channel codes and the trigger source are marked as quantity codes, so LoadParameters
        // never lets a parameter replace them.
        AddStored(ChannelCode1 + channel, channelDefaults[channel], 0, 0, true);
        m_stored[ChannelCode1 + channel].quantityCode = true;
    }
    AddStored(TriggerSource, 0, 0, 0, true);
    m_stored[TriggerSource].quantityCode = true;
    // Parameters are loaded last, so they can replace the writable settings added above.
    LoadParameters(parameters);
}

void DriveModel::AddStored(uint16_t address, uint16_t value, int32_t low, int32_t high, bool writable)
{
    // operator[] creates the entry or reuses an existing one. isParameter and quantityCode keep
    // whatever they already held.
    StoredRegister& reg = m_stored[address];
    reg.def.address = address;
    reg.def.defaultValue = value;
    reg.def.low = low;
    reg.def.high = high;
    reg.writable = writable;
    reg.value = value;
}

void DriveModel::LoadParameters(const ParameterTable& parameters)
{
    for (const ParameterDef& def : parameters.parameters) {
        // A parameter of the drive type takes the place of a plain setting of the drive (its range and
        // default win), but never of a command, a computed or an identity register.
        const auto existing = m_stored.find(def.address);
        // Only an existing writable register that holds no quantity code can be replaced. Any
        // other existing register, or an address the drive computes itself, hides the parameter.
        const bool replacesSetting =
            existing != m_stored.end() && existing->second.writable && !existing->second.quantityCode;
        if ((existing != m_stored.end() && !replacesSetting) || IsServedByTheDrive(def.address)) {
            Report(QStringLiteral("%1: parameter \"%2\" at %3 is hidden by a register of the drive")
                       .arg(parameters.source, def.name)
                       .arg(def.address));
            continue;
        }
        StoredRegister& reg = m_stored[def.address];
        // The whole definition is taken, so the parameter's range and default override the drive's
        // own; writable is left as it was.
        reg.def = def;
        reg.isParameter = true;
        reg.value = def.defaultValue;
    }
    QStringList warnings;
    // A stored value is applied only to a known parameter and only within its range. Anything else
    // produces a warning and the default stays.
    for (const auto& [address, value] : m_store.Load(warnings)) {
        const auto found = m_stored.find(address);
        if (found == m_stored.end() || !found->second.isParameter)
            warnings << QStringLiteral("%1: %2 is no parameter of this drive; ignored")
                            .arg(m_store.Path())
                            .arg(address);
        else if (!found->second.Accepts(value))
            warnings << QStringLiteral("%1: %2=%3 is out of range; the default stays")
                            .arg(m_store.Path())
                            .arg(address)
                            .arg(value);
        else
            found->second.value = value;
    }
    // Warnings are reported after the whole load, in the order they were found.
    for (const QString& warning : warnings)
        Report(warning);
}

void DriveModel::Report(const QString& message) const
{
    m_reporter(message);
}

int64_t DriveModel::NowUs() const
{
    // The drive's time is the microseconds elapsed since construction, by the injected clock.
    return std::chrono::duration_cast<std::chrono::microseconds>(m_clock() - m_epoch).count();
}

uint16_t DriveModel::StoredValue(uint16_t address, uint16_t fallback) const
{
    const auto found = m_stored.find(address);
    return found == m_stored.end() ? fallback : found->second.value;
}

bool DriveModel::IsLegacyProtocol() const
{
    // The same signed comparison as in the constructor, but against the stored register.
    return static_cast<int16_t>(StoredValue(ProtocolVersion, 0)) < 300;
}

MotionSettings DriveModel::MotionFromRegisters() const
{
    MotionSettings motion;
    motion.speedRpm = static_cast<int16_t>(StoredValue(MoveSpeed, 100));
    motion.accelCentiRevPerS2 = static_cast<int16_t>(StoredValue(MoveAccel, 10000));
    motion.strokeRevolutions = static_cast<int16_t>(StoredValue(MoveStroke, 1));
    motion.dwellMs = static_cast<int16_t>(StoredValue(MoveDwell, 100));
    motion.repeatCount = static_cast<int16_t>(StoredValue(MoveRepeat, 1));
    motion.reverse = StoredValue(MoveDirection, 0) != 0;
    motion.roundTrip = StoredValue(MoveMode, 0) != 0;
    return motion;
}

CaptureSettings DriveModel::CaptureFromRegisters() const
{
    CaptureSettings capture;
    // An interval of 0 is read as 1.
    const int interval = std::max<int>(StoredValue(SampleInterval, 1), 1);
    if (IsLegacyProtocol()) {
        // Two channels of 200 samples over the track time (interval × 10 ms).
        capture.channels = {StoredValue(ChannelCode1, 0), StoredValue(ChannelCode1 + 1, 0), 0, 0};
        capture.points = kLegacySamplesPerChannel;
        // E.g. interval 100 gives 1 000 000 µs spread over 200 samples: 5000 µs per sample, with
        // integer division.
        capture.periodUs = int64_t{interval} * 10'000 / kLegacySamplesPerChannel;
        return capture;
    }
    for (uint16_t channel = 0; channel < kChannelCount; ++channel)
        capture.channels[channel] = StoredValue(ChannelCode1 + channel, 0);
    // Points come from the samples-per-channel register, and CaptureEngine::Start clamps them to
    // 1..2048. The period is base period × interval; e.g. base 50 and interval 4 give 200 µs.
    capture.points = StoredValue(SamplesPerChannel, 0);
    capture.periodUs = int64_t{std::max<uint16_t>(StoredValue(BasePeriod, kBasePeriodUs), 1)} * interval;
    return capture;
}

TriggerSettings DriveModel::TriggerFromRegisters() const
{
    TriggerSettings trigger;
    trigger.source = StoredValue(TriggerSource, 0);
    trigger.falling = StoredValue(TriggerMode, 0) != 0;
    trigger.level = static_cast<int16_t>(StoredValue(TriggerLevel, 0));
    return trigger;
}

ServoSettings DriveModel::ServoFromRegisters() const
{
    const ServoSettings defaults;
    // value reads the word as signed and word as unsigned; e.g. 0xFFFF is -1 through value and
    // 65535 through word.
    const auto value = [this](uint16_t address, int fallback) {
        return int{static_cast<int16_t>(StoredValue(address, static_cast<uint16_t>(fallback)))};
    };
    const auto word = [this](uint16_t address, int fallback) {
        return int{StoredValue(address, static_cast<uint16_t>(fallback))};
    };
    ServoSettings servo;
    servo.positionKp = value(PositionKp, defaults.positionKp);
    servo.speedKp = value(SpeedKp, defaults.speedKp);
    servo.speedKi = value(SpeedKi, defaults.speedKi);
    servo.speedFeedForward = value(SpeedFeedForward, defaults.speedFeedForward);
    servo.torqueFeedForward = value(TorqueFeedForward, defaults.torqueFeedForward);
    servo.inertiaRatio = value(InertiaRatio, defaults.inertiaRatio);
    servo.currentLimit = value(CurrentLimit, defaults.currentLimit);
    servo.ratedCurrentMa = value(RatedCurrent, defaults.ratedCurrentMa);
    servo.currentKp = value(CurrentLoopKp, defaults.currentKp);
    servo.currentKi = value(CurrentLoopKi, defaults.currentKi);
    servo.speedFeedbackFilter = value(SpeedFeedbackFilter, defaults.speedFeedbackFilter);
    servo.torqueCommandFilter = value(TorqueCommandFilter, defaults.torqueCommandFilter);
    servo.notchHz = value(NotchFrequency, defaults.notchHz);
    servo.notchWidth = value(NotchWidth, defaults.notchWidth);
    servo.encoderLines = value(EncoderLines, defaults.encoderLines);
    servo.pulsesPerRevolution = word(PulsesPerRevolution, defaults.pulsesPerRevolution);
    servo.gearNumerator = word(GearNumerator, defaults.gearNumerator);
    servo.gearDenominator = word(GearDenominator, defaults.gearDenominator);
    return servo;
}

DriveSnapshot DriveModel::Snapshot() const
{
    DriveSnapshot drive;
    drive.actualPosition = static_cast<int32_t>(m_motor.PositionFeedback());
    drive.actualVelocity = static_cast<int32_t>(std::lround(m_motor.SpeedFeedbackRpm()));
    drive.moving = m_motor.IsMoving();
    drive.faulted = m_alarms.Current() != 0;
    drive.driveCode = StoredValue(DriverCode, 0);
    drive.firmware = StoredValue(FirmwareVersion, 0);
    return drive;
}

void DriveModel::Update(int64_t nowUs)
{
    // A running capture samples every moment; an armed trigger on a motor at rest sees only it settle.
    if (m_capture.CaptureStatus() != CaptureEngine::Status::Running) {
        m_motor.SkipIdleGap(nowUs);
        m_capture.SkipToModelTime();
    }
    // The trigger settings and limits are read once per update, so every step of one update uses
    // the registers as they stood at its start.
    const TriggerSettings trigger = TriggerFromRegisters();
    const ProtectionLimits limits = ProtectionFromRegisters();
    m_motor.AdvanceTo(nowUs, [this, &trigger, &limits](int64_t tUs) {
        m_capture.Observe(trigger, tUs);
        if (const uint16_t alarm = ProtectionAlarm(limits))
            Trip(alarm);
    });
}

DriveModel::ProtectionLimits DriveModel::ProtectionFromRegisters() const
{
    ProtectionLimits limits;
    // A limit of 0, which is also the result when the register does not exist, turns its watch
    // off.
    limits.positionError = StoredValue(FollowingErrorLimit, 0);
    limits.speedRpm = StoredValue(OverSpeedLimit, 0);
    limits.currentMa = StoredValue(OverCurrentLimit, 0);
    return limits;
}

// The watches look at the motor as long as the bridge is on, so a loop that oscillates or runs away
// after its test stopped still trips; an alarm turns the bridge off and is raised once.
uint16_t DriveModel::ProtectionAlarm(const ProtectionLimits& limits) const
{
    if (!m_motor.IsEnabled())
        return 0;
    // Each value is worked out only when its watch is on: this runs at every step of the model.
    if (limits.currentMa > 0 && m_motor.CurrentMa() > limits.currentMa)
        return DriveAlarm::OverCurrent;
    if (limits.positionError > 0 && std::abs(m_motor.FollowingError()) > limits.positionError)
        return DriveAlarm::FollowingError;
    if (limits.speedRpm > 0 && std::abs(m_motor.SpeedFeedbackRpm()) > limits.speedRpm)
        return DriveAlarm::OverSpeed;
    // A sustained oscillation has no alarm code of its own and is raised as a following error.
    if (m_motor.OscillationSustained())
        return DriveAlarm::FollowingError;
    return 0;
}

void DriveModel::Trip(uint16_t code)
{
    m_alarms.Raise(code);
    m_motor.Disable();
}

void DriveModel::ClearAlarm()
{
    m_alarms.ClearCurrent();
    // Clearing re-enables the bridge even when no alarm was standing.
    m_motor.Enable();
}

// Reading

ModbusException DriveModel::ReadRegisters(uint16_t first, std::span<uint16_t> values)
{
    const int64_t now = NowUs();
    Update(now);
    // The legacy cursor lasts one request only. It is taken and emptied here, and only
    // ReadLegacySamples sets it again.
    const LegacyCursor cursor = std::exchange(m_legacyCursor, {});
    if (values.size() > 1) {
        // A read of several registers at Alarm returns the alarm block: the current alarm, then up
        // to nine earlier ones. A single read gets only the current alarm.
        if (first == Alarm)
            return ReadAlarmBlock(values);
        // Legacy masters read the samples as one stream. A read starting at the sample or capture
        // address begins at offset 0, and a read at the address just after the previous one
        // continues from there. E.g. reading 50 at Capture and then 50 at Capture + 50 gives
        // samples 0..99.
        if (IsLegacyProtocol()) {
            if (first == LegacyCurrentSamples || first == Capture)
                return ReadLegacySamples(0, first, values);
            if (cursor.active && first == cursor.nextAddress)
                return ReadLegacySamples(cursor.nextOffset, first, values);
        }
    }
    // A read that starts in sample memory is served wholly from the channel it starts in.
    if (first >= SampleMemory::Base && first < kSampleMemoryEnd)
        return ReadSamples(first, values);
    for (size_t i = 0; i < values.size(); ++i) {
        // One unreadable register fails the whole read, though the values before it have already
        // been written into the span.
        const std::optional<uint16_t> value = ReadOne(static_cast<uint16_t>(first + i), now, false);
        if (!value)
            return ModbusException::IllegalDataAddress;
        values[i] = *value;
    }
    return ModbusException::None;
}

std::optional<uint16_t> DriveModel::ReadOne(uint16_t address, int64_t nowUs, bool throughWindow)
{
    // Stored registers are looked up first. LoadParameters keeps parameters off the drive's own
    // addresses, so the cases below are never hidden by them.
    if (const auto found = m_stored.find(address); found != m_stored.end())
        return found->second.value;
    if (IsObjectWindow(address))
        return ReadObjectWindow(address, nowUs);
    if (address >= SampleMemory::Base && address < kSampleMemoryEnd) {
        uint16_t sample = 0;
        // A single sample goes through ReadSamples, so it fails the same way on a legacy drive or
        // past the captured points.
        if (ReadSamples(address, std::span(&sample, 1)) != ModbusException::None)
            return std::nullopt;
        return sample;
    }
    switch (address) {
    case CurrentTest:
        return m_motor.IsCurrentTestRunning() ? 1 : 0;
    case TestMove:
        return m_motor.IsMoving() ? 1 : 0;
    case Store:
        return m_storeJob.Status(nowUs);
    case Alarm:
        return m_alarms.Current();
    case Capture:
        return m_capture.IsActive() ? 1 : 0;
    case PositionReadout:
        // Positions are 32-bit values read high word first: the command at +0/+1 and the feedback
        // at +2/+3.
        return HighHalf(m_motor.PositionCommand());
    case PositionReadout + 1:
        return LowHalf(m_motor.PositionCommand());
    case PositionReadout + 2:
        return HighHalf(m_motor.PositionFeedback());
    case (PositionReadout + 3):
        return LowHalf(m_motor.PositionFeedback());
    case CaptureStatus:
        // A drive whose capture never completes keeps reporting it as running.
        if (m_captureNeverCompletes && m_capture.CaptureStatus() == CaptureEngine::Status::Complete)
            return static_cast<uint16_t>(CaptureEngine::Status::Running);
        return static_cast<uint16_t>(m_capture.CaptureStatus());
    case TriggerStatus:
        return static_cast<uint16_t>(m_capture.Trigger());
    case FactoryReset:
        return m_resetJob.Status(nowUs);
    case RegisterWindowAddress:
        return m_windowAddress;
    case RegisterWindowValue:
        // The window shows any register but itself.
        if (throughWindow)
            return std::nullopt;
        return ReadOne(m_windowAddress, nowUs, true);
    default:
        return std::nullopt;
    }
}

ModbusException DriveModel::ReadAlarmBlock(std::span<uint16_t> values) const
{
    // At most the ten words of the block; a shorter read gets its first words.
    if (values.size() > AlarmLog::kBlockWords)
        return ModbusException::IllegalDataAddress;
    const auto block = m_alarms.Block();
    std::copy_n(block.begin(), values.size(), values.begin());
    return ModbusException::None;
}

ModbusException DriveModel::ReadSamples(uint16_t first, std::span<uint16_t> values) const
{
    if (IsLegacyProtocol())
        return ModbusException::IllegalDataAddress;
    const int points = m_capture.Points();
    const auto base = [](int channel) {
        return int{SampleMemory::Base} + channel * int{SampleMemory::ChannelStride};
    };
    // A capture of more than 1024 samples runs past the next channel's base. The blocks a master reads
    // still tell the channels apart: each channel's blocks of 50 start at addresses of their own
    // remainder modulo 50. Any other address belongs to the channel whose base lies just below it.
    int channel = -1;
    // Say the stride is 1024 and a capture has 1500 points. First = 1050 is offset 1050 from
    // channel 0, a multiple of 50 below 1500, so it is channel 0. First = 1024 is offset 24 mod 50
    // for channel 0 but offset 0 for channel 1, so it is channel 1.
    for (int k = 0; k < kChannelCount && channel < 0; ++k) {
        const int offset = first - base(k);
        if (offset >= 0 && offset < points && offset % kSampleBlock == 0)
            channel = k;
    }
    if (channel < 0)
        channel = std::min((first - SampleMemory::Base) / SampleMemory::ChannelStride, kChannelCount - 1);
    const int offset = first - base(channel);
    // The whole requested run must lie within the captured points, or the read fails with no
    // partial data.
    if (offset + static_cast<int>(values.size()) > points)
        return ModbusException::IllegalDataAddress;
    const std::vector<int16_t>& samples = m_capture.Channel(channel);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint16_t>(samples[static_cast<size_t>(offset) + i]);
    return ModbusException::None;
}

ModbusException DriveModel::ReadLegacySamples(int offset, uint16_t first, std::span<uint16_t> values)
{
    // The channels in use among the first two, one after the other.
    std::vector<int> channels;
    // Of the first two channels, those with a quantity code are laid end to end.
    for (int channel = 0; channel < 2; ++channel) {
        if (m_capture.ChannelCode(channel) != 0)
            channels.push_back(channel);
    }
    const int points = m_capture.Points();
    const int total = static_cast<int>(channels.size()) * points;
    const int count = static_cast<int>(values.size());
    // With no channel in use, or no points, the total is 0. Any read then fails here, before
    // points is ever used as a divisor.
    if (offset + count > total)
        return ModbusException::IllegalDataAddress;
    for (int i = 0; i < count; ++i) {
        const int position = offset + i;
        // E.g. with two channels of 200 points, position 250 is the second listed channel, sample
        // 50.
        const int channel = channels[static_cast<size_t>(position / points)];
        values[static_cast<size_t>(i)] =
            static_cast<uint16_t>(m_capture.Channel(channel)[static_cast<size_t>(position % points)]);
    }
    // Records where a continuing read must start: the address just past this one, and the offset
    // it reached.
    m_legacyCursor = {true, static_cast<uint16_t>(first + count), offset + count};
    return ModbusException::None;
}

std::optional<uint16_t> DriveModel::ReadObjectWindow(uint16_t address, int64_t nowUs)
{
    if (address < kObjectReadWindow)
        return m_objectWrite[address - kObjectWriteIndex];
    ObjectReadChannel& channel = m_objectReads[(address - kObjectReadWindow) / 4];
    switch ((address - kObjectReadWindow) % 4) {
    case 0:
        return channel.index;
    case 1:
        return channel.subindex;
    default:
        break;
    }
    // The drive looks the entry up a moment after the subindex arrives; until then the channel still
    // shows the previous value.
    if (channel.lookupAtUs && nowUs >= *channel.lookupAtUs) {
        channel.value = m_objects.Read(channel.index, channel.subindex, Snapshot());
        channel.lookupAtUs.reset();
    }
    // Until a lookup has yielded a value, the value registers fail to read.
    if (!channel.value)
        return std::nullopt;
    // Offset 2 gives the high half and offset 3 the low half.
    return (address - kObjectReadWindow) % 4 == 2 ? HighHalf(*channel.value) : LowHalf(*channel.value);
}

std::optional<uint16_t> DriveModel::Peek(uint16_t address)
{
    uint16_t value = 0;
    // Peek goes through ReadRegisters, so it also advances the model and ends a legacy read
    // stream.
    if (ReadRegisters(address, std::span(&value, 1)) != ModbusException::None)
        return std::nullopt;
    return value;
}

// Writing

ModbusException DriveModel::WriteRegisters(uint16_t first, std::span<const uint16_t> values)
{
    const int64_t now = NowUs();
    Update(now);
    // A write ends a legacy sample stream as well.
    m_legacyCursor = {};
    // All or nothing: every register is checked before the first is changed.
    for (size_t i = 0; i < values.size(); ++i) {
        if (const ModbusException error = CheckWrite(static_cast<uint16_t>(first + i), values[i]);
            error != ModbusException::None)
            return error;
    }
    // Every register in the write is applied with the same time.
    for (size_t i = 0; i < values.size(); ++i)
        ApplyWrite(static_cast<uint16_t>(first + i), values[i], now);
    return ModbusException::None;
}

ModbusException DriveModel::CheckWrite(uint16_t address, uint16_t value) const
{
    if (const auto found = m_stored.find(address); found != m_stored.end()) {
        // A read-only stored register is an illegal address, and a value out of range is an
        // illegal value.
        if (!found->second.writable)
            return ModbusException::IllegalDataAddress;
        return found->second.Accepts(value) ? ModbusException::None : ModbusException::IllegalDataValue;
    }
    if (IsCommandRegister(address)) {
        // Command registers take only 0 and 1.
        if (value > 1)
            return ModbusException::IllegalDataValue;
        // A drive with an alarm standing has its bridge off: it starts no test until the alarm is cleared.
        if (value == 1 && (address == TestMove || address == CurrentTest) && m_alarms.Current() != 0)
            return ModbusException::SlaveDeviceFailure;
        return ModbusException::None;
    }
    // Of the window registers, only the object window's writable ones and the register window's
    // address pass; its value register cannot be written.
    if (IsWritableObjectRegister(address) || address == RegisterWindowAddress)
        return ModbusException::None;
    return ModbusException::IllegalDataAddress;
}

void DriveModel::ApplyWrite(uint16_t address, uint16_t value, int64_t nowUs)
{
    if (const auto found = m_stored.find(address); found != m_stored.end()) {
        found->second.value = value;
        // The value is stored before the capture starts, so TriggerFromRegisters already sees the
        // new source.
        if (address == TriggerSource) {
            // A trigger source arms the capture: the master then only waits for the trigger.
            if (value != 0)
                m_capture.Start(CaptureFromRegisters(), TriggerFromRegisters());
            else
                m_capture.Disarm();
        }
        return;
    }
    if (IsObjectWindow(address)) {
        WriteObjectWindow(address, value, nowUs);
        return;
    }
    switch (address) {
    case CurrentTest:
        if (value == 1) {
            // The response is captured as the test runs, as a capture started with it.
            m_motor.StartCurrentTest(static_cast<int16_t>(StoredValue(TestCurrent, 1000)),
                                     ServoFromRegisters());
            // When a trigger source is set, this arms the capture instead of starting it at once.
            m_capture.Start(CaptureFromRegisters(), TriggerFromRegisters());
        } else {
            m_motor.StopCurrentTest();
        }
        break;
    case TestMove:
        if (value == 1)
            m_motor.StartMotion(MotionFromRegisters(), ServoFromRegisters());
        else
            m_motor.StopMotion();
        break;
    case Store:
        // The save runs only when the behaviour says the command completes. A failing or
        // never-ending command changes nothing but its status.
        if (value == 1 && StartCommand(m_storeJob, nowUs))
            m_storeJob.failed = !StoreParameters();
        break;
    case Alarm:
        // Writing 0 clears the current alarm and turns the bridge back on. Writing 1, the only
        // other value CheckWrite lets through, clears the history.
        if (value == 0)
            ClearAlarm();
        else
            m_alarms.ClearHistory();
        break;
    case Capture:
        if (value == 1)
            m_capture.Start(CaptureFromRegisters(), TriggerFromRegisters());
        else
            m_capture.Stop();
        break;
    case FactoryReset:
        if (value == 1 && StartCommand(m_resetJob, nowUs)) {
            // The defaults are restored and then saved, so a later load yields the defaults too.
            RestoreFactoryDefaults();
            m_resetJob.failed = !StoreParameters();
        }
        break;
    case RegisterWindowAddress:
        m_windowAddress = value;
        break;
    default:
        break;
    }
}

void DriveModel::WriteObjectWindow(uint16_t address, uint16_t value, int64_t nowUs)
{
    if (address < kObjectReadWindow) {
        m_objectWrite[address - kObjectWriteIndex] = value;
        if (address != kObjectWriteValueLow)
            return;
        // The low half completes the value: the entry is written now.
        const uint32_t entry = uint32_t{m_objectWrite[2]} << 16 | m_objectWrite[3];
        // A fault reset written to the control word clears the alarm, provided the dictionary
        // accepted the write.
        if (m_objects.Write(m_objectWrite[0], m_objectWrite[1], entry) &&
            m_objectWrite[0] == ObjectDictionary::kControlWord && ObjectDictionary::IsFaultReset(entry))
            ClearAlarm();
        return;
    }
    ObjectReadChannel& channel = m_objectReads[(address - kObjectReadWindow) / 4];
    if ((address - kObjectReadWindow) % 4 == 0) {
        channel.index = value;
    } else {
        channel.subindex = value;
        // Only a subindex write schedules a lookup; changing the index alone does not.
        channel.lookupAtUs = nowUs + kObjectLookupUs;
    }
}

bool DriveModel::Poke(uint16_t address, uint16_t value)
{
    const int64_t now = NowUs();
    Update(now);
    // Stored registers bypass CheckWrite here, so they take read-only and out-of-range values too;
    // any other address must pass it.
    if (!m_stored.contains(address) && CheckWrite(address, value) != ModbusException::None)
        return false;
    ApplyWrite(address, value, now);
    return true;
}

bool DriveModel::RaiseAlarm(uint16_t code)
{
    // Code 0 means no alarm, so it cannot be raised.
    if (code == 0)
        return false;
    Update(NowUs());
    Trip(code);
    return true;
}

// Non-volatile memory

bool DriveModel::StartCommand(CommandJob& job, int64_t nowUs)
{
    const CommandBehaviour& behaviour = job.behaviour;
    // A command that never finishes stays busy for good; any other is busy for busyMs. Only Done
    // returns true and lets the caller do the work.
    job.busyUntilUs = behaviour.outcome == CommandBehaviour::NeverDone
                          ? INT64_MAX
                          : nowUs + int64_t{behaviour.busyMs} * 1000;
    job.failed = behaviour.outcome == CommandBehaviour::Failed;
    return behaviour.outcome == CommandBehaviour::Done;
}

bool DriveModel::StoreParameters()
{
    RegisterValues values;
    // Only parameters are saved, never the drive's own settings or registers.
    for (const auto& [address, reg] : m_stored) {
        if (reg.isParameter)
            values[address] = reg.value;
    }
    QString error;
    if (m_store.Save(values, error))
        return true;
    Report(QStringLiteral("storing the parameters failed: %1").arg(error));
    return false;
}

void DriveModel::RestoreFactoryDefaults()
{
    for (auto& [address, reg] : m_stored) {
        if (reg.isParameter)
            reg.value = reg.def.defaultValue;
    }
}

void DriveModel::SetCommandBehaviour(DriveCommand command, CommandBehaviour behaviour)
{
    (command == DriveCommand::Store ? m_storeJob : m_resetJob).behaviour = behaviour;
}

std::optional<CommandBehaviour> ParseCommandBehaviour(const QString& text, QString& error)
{
    // Accepted forms are "never", "busy", "busy MS", "fail" and "fail MS". Without MS the default
    // busy time stays. E.g. "fail 200" gives Failed with 200 ms busy, while "never 5" is rejected.
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    CommandBehaviour behaviour;
    const std::optional<int64_t> busyMs =
        words.size() == 2 ? ParseWholeNumber(words[1], 0, 600'000) : std::optional<int64_t>(behaviour.busyMs);
    const QString outcome = words.value(0);
    if (words.size() == 1 && outcome == u"never") {
        behaviour.outcome = CommandBehaviour::NeverDone;
        return behaviour;
    }
    if ((words.size() == 1 || words.size() == 2) && busyMs && (outcome == u"busy" || outcome == u"fail")) {
        behaviour.outcome = outcome == u"busy" ? CommandBehaviour::Done : CommandBehaviour::Failed;
        behaviour.busyMs = static_cast<int>(*busyMs);
        return behaviour;
    }
    error = QStringLiteral("wants busy [MS], never or fail [MS] (MS 0..600000): %1").arg(text);
    return std::nullopt;
}

// The drive's register map: every register number, feature bit and memory layout that the program,
// the simulated drive, the command-line tool, the tests and the benchmarks use. Every register holds a
// 16-bit word; a 32-bit quantity takes two consecutive registers, the high half at the lower address.
#pragma once

#include <cstdint>

namespace DriveRegister {

// Identification, read at connection. The drive code doubles as the link-alive probe.
inline constexpr uint16_t ProtocolVersion = 71; // 0x0047
inline constexpr uint16_t Features = 73;        // 0x0049
inline constexpr uint16_t FirmwareVersion = 74; // 0x004A, hundredths: 123 is version 1.23
inline constexpr uint16_t DriverCode = 253;     // 0x00FD

// Parameter commands: writing 1 starts the command; the register reads 0 once the drive is done.
inline constexpr uint16_t Store = 12;         // 0x000C, parameters to non-volatile memory
inline constexpr uint16_t FactoryReset = 250; // 0x00FA, factory parameters restored
// Packs the EDGE (bit 1), MODE (bit 0) and DIRECTION (bit 2) flags; each has a parameter row.
inline constexpr uint16_t FlagWord = 255; // 0x00FF

// Alarms: 16 holds the current alarm code; writing 0 clears it, 1 clears the history. A block read of
// AlarmBlockCount registers from 16 gives the alarm codes of the history.
inline constexpr uint16_t Alarm = 16; // 0x0010
inline constexpr uint16_t AlarmBlockCount = 10;
inline constexpr uint16_t ClearCurrentAlarm = 0;
inline constexpr uint16_t ClearAlarmHistory = 1;

// Current-loop test.
inline constexpr uint16_t CurrentLoopKp = 0;
inline constexpr uint16_t CurrentLoopKi = 1;
inline constexpr uint16_t CurrentTest = 2;          // 1 starts the test, 0 stops it
inline constexpr uint16_t TestCurrent = 4;          // mA
inline constexpr uint16_t LegacyCurrentSamples = 5; // block read of the response below protocol 300
inline constexpr uint16_t AutoTune = 64;            // current-loop tuning at power-on, 1 on, 0 off

// Motor and control loop parameters (the drive type's parameter table names them), as the drive's
// loops use them.
inline constexpr uint16_t RatedCurrent = 3;         // mA
inline constexpr uint16_t PositionKp = 8;           // 0.1/s
inline constexpr uint16_t EncoderLines = 10;        // lines per revolution
inline constexpr uint16_t PulsesPerRevolution = 14; // 0: the electronic gear decides
inline constexpr uint16_t GearNumerator = 18;
inline constexpr uint16_t SpeedKp = 31;
inline constexpr uint16_t SpeedKi = 32;
inline constexpr uint16_t SpeedFeedForward = 33;    // %
inline constexpr uint16_t TorqueFeedForward = 34;   // %
inline constexpr uint16_t SpeedFeedbackFilter = 36; // 0.1 ms, time constant of the speed feedback's lag
inline constexpr uint16_t TorqueCommandFilter = 37; // 0.01 ms, time constant of the torque command's lag
inline constexpr uint16_t NotchFrequency = 38;      // Hz; LoopUnit::NotchOffHz turns the notch off
inline constexpr uint16_t NotchWidth = 39;          // 0 narrowest; see LoopUnit::NotchQuality
inline constexpr uint16_t MaxSpeed = 40;            // rpm, the speed commands are limited to
inline constexpr uint16_t CurrentLimit = 44;        // % of the rated current
inline constexpr uint16_t InertiaRatio = 49;        // % of the rotor's inertia
inline constexpr uint16_t GearDenominator = 165;

// Protection limits the drive watches while it moves; a limit of 0 turns its watch off.
inline constexpr uint16_t OverCurrentLimit = 200;    // mA, instantaneous winding current
inline constexpr uint16_t FollowingErrorLimit = 201; // counts of position error
inline constexpr uint16_t OverSpeedLimit = 207;      // rpm of actual speed

// Trapezoidal-wave test move.
inline constexpr uint16_t TestMove = 9;       // 1 starts the move sequence, 0 stops it
inline constexpr uint16_t MoveDwell = 21;     // ms between moves
inline constexpr uint16_t MoveSpeed = 22;     // rpm
inline constexpr uint16_t MoveAccel = 24;     // r/s² × 100
inline constexpr uint16_t MoveStroke = 25;    // revolutions
inline constexpr uint16_t MoveDirection = 26; // 0 forward, 1 reverse
inline constexpr uint16_t MoveRepeat = 27;    // moves
inline constexpr uint16_t MoveMode = 28;      // 0 one-way, 1 round trip

// Capture.
inline constexpr uint16_t Capture = 20;              // 1 starts a capture, 0 stops sampling
inline constexpr uint16_t LegacyCaptureSamples = 20; // block read of the last capture below protocol 300
inline constexpr uint16_t ChannelCode1 = 65;         // quantity codes of channels 1 to 4: 65 to 68
inline constexpr uint16_t ChannelCount = 69;         // channels the drive offers
inline constexpr uint16_t SamplesPerChannel = 70;    // N
inline constexpr uint16_t PositionReadout = 183;     // block of 4: position command, position feedback
inline constexpr uint16_t PositionReadoutCount = 4;
inline constexpr uint16_t SampleInterval = 208; // below protocol 300: track time / 10 ms
inline constexpr uint16_t BasePeriod = 209;     // µs
inline constexpr uint16_t CaptureStatus = 218;
inline constexpr uint16_t TriggerSource = 245; // quantity code, 0 = none
inline constexpr uint16_t TriggerMode = 246;
inline constexpr uint16_t TriggerLevel = 247;
inline constexpr uint16_t TriggerStatus = 248;
inline constexpr uint16_t CaptureComplete = 2; // value of CaptureStatus
inline constexpr uint16_t TriggerFired = 2;    // value of TriggerStatus

// Object-dictionary window: one write channel and two read channels of four registers each (index,
// subindex, value high half, value low half).
inline constexpr uint16_t ObjectWrite = 44800; // 0xAF00
inline constexpr uint16_t ObjectRead1 = 44804; // 0xAF04
inline constexpr uint16_t ObjectRead2 = 44808; // 0xAF08
inline constexpr uint16_t ObjectIndexOffset = 0;
inline constexpr uint16_t ObjectSubindexOffset = 1;
inline constexpr uint16_t ObjectValueHighOffset = 2;
inline constexpr uint16_t ObjectValueLowOffset = 3;
inline constexpr uint16_t ObjectWindowEnd = 44811; // last register of the window

// Register window: write an internal register's address, then read its value.
inline constexpr uint16_t RegisterWindowAddress = 45312; // 0xB100
inline constexpr uint16_t RegisterWindowValue = 45313;   // 0xB101

} // namespace DriveRegister

// What one unit of the control loops' registers is worth, as the drive's loops use them.
namespace LoopUnit {
inline constexpr double SpeedKp = 1e-4;             // A of current command per rad/s of speed error
inline constexpr double SpeedKi = 3e-3;             // A per rad of integrated speed error
inline constexpr double PositionKp = 0.1;           // 1/s: rad/s of speed command per rad of error
inline constexpr double SpeedFeedbackFilter = 1e-4; // s
inline constexpr double TorqueCommandFilter = 1e-5; // s
inline constexpr int NotchOffHz = 5000;
// The notch's quality (centre over -3 dB width) at a width setting: wider settings, lower quality.
constexpr double NotchQuality(int width)
{
    return 1.0 / (0.15 * (1 + width));
}
} // namespace LoopUnit

// Sample memory of protocol 300 and above: channel k (0 to 3) from 0x1000 + 0x400·k, read in blocks
// of at most SampleBlockSize samples, block b at SampleBlockSize·b.
namespace SampleMemory {
inline constexpr uint16_t Base = 0x1000;
inline constexpr uint16_t ChannelStride = 0x400;
inline constexpr uint16_t BlockSize = 50;
inline constexpr int Channels = 4;
inline constexpr int MaxSamplesPerChannel = 2048;

constexpr uint16_t BlockAddress(int channel, int block)
{
    return static_cast<uint16_t>(Base + ChannelStride * channel + BlockSize * block);
}
} // namespace SampleMemory

// Bits of the Features register.
namespace DriveFeature {
inline constexpr int32_t TriggerSampling = 0x1;
inline constexpr int32_t ObjectDictionary = 0x2;
inline constexpr int32_t RegisterTool = 0x4;
} // namespace DriveFeature

// Alarm codes the drive raises from its own protection watches.
namespace DriveAlarm {
inline constexpr uint16_t OverCurrent = 1;
inline constexpr uint16_t FollowingError = 4;
inline constexpr uint16_t OverSpeed = 10;
} // namespace DriveAlarm

// Drives reporting a protocol version below this one all speak version 200, which is also how the
// version is stored and looked up in DriverTable.
inline constexpr int16_t ModernProtocolVersion = 300;
inline constexpr int16_t LegacyProtocolVersion = 200;

constexpr int16_t StoredProtocolVersion(int16_t raw)
{
    return raw < ModernProtocolVersion ? LegacyProtocolVersion : raw;
}

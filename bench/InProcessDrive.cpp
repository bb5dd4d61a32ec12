/*
 * Answers a job's register reads and writes from the drive model once Check lets each through.
 * Writing 1 to TestMove counts a move, which may arm cancellation, silence or a one-shot alarm.
 * Time moves only through Sleep and silent accesses, so ElapsedS is model time, not wall time.
 */
#include "InProcessDrive.h"

#include "DriveRegisters.h"

using namespace DriveRegister;

namespace {

// A pause of the in-process drive: the time a reply would take on the line is not modelled.
constexpr auto kTimeoutPause = std::chrono::milliseconds(200);

} // namespace

InProcessDrive::InProcessDrive(const PlantSettings& plant, uint32_t seed)
{
    // The model's clock reads m_now, so each Sleep also moves the model's time on; its messages
    // are thrown away.
    m_model = std::make_unique<DriveModel>(
        DriveIdentity{}, BuiltInParameters(), NonVolatileStore(), seed,
        [this] { return RtuClock::time_point(m_now.time_since_epoch()); }, [](const QString&) {}, plant);
    m_context.station = 1;
    m_context.driverCode = int16_t(DriveIdentity{}.driveCode);
    m_context.features = DriveIdentity{}.features;
    m_context.protocolVersion = int16_t(DriveIdentity{}.protocol);
    m_context.useMode = 1;
}

double InProcessDrive::ElapsedS() const
{
    return std::chrono::duration<double>(m_now - m_epoch).count();
}

LinkStatus InProcessDrive::Stopped() const
{
    if (m_cancelled)
        return LinkStatus::Failure(LinkError::Cancelled, QStringLiteral("cancelled"));
    return LinkStatus::Success();
}

LinkStatus InProcessDrive::Check()
{
    if (m_cancelled)
        return Stopped();
    if (m_silent) {
        // Every access while silent costs kTimeoutPause of model time, as waiting for a missing
        // reply would.
        m_now += kTimeoutPause;
        return LinkStatus::Failure(LinkError::NoAnswer, QStringLiteral("the drive does not answer"));
    }
    return LinkStatus::Success();
}

void InProcessDrive::MoveStarted()
{
    ++m_moves;
    // The checks use >=, so a limit set below the current count takes effect on the next move.
    if (m_cancelAfter && m_moves >= *m_cancelAfter)
        m_cancelled = true;
    if (m_silenceAfter && m_moves >= *m_silenceAfter)
        m_silent = true;
    if (m_alarmAfter && m_moves >= *m_alarmAfter) {
        m_model->RaiseAlarm(m_alarmCode);
        // Reset so the alarm is raised only once; cancel and silence stay set until ClearCancel or
        // Speak.
        m_alarmAfter.reset();
    }
}

RegisterRead InProcessDrive::Read(uint16_t address)
{
    RegisterRead read;
    read.status = Check();
    if (!read.status.Ok())
        return read;
    uint16_t value = 0;
    // Any refusal is reported with code 2, whatever exception the model gave.
    if (m_model->ReadRegisters(address, std::span(&value, 1)) != ModbusException::None)
        read.status = LinkStatus::Failure(LinkError::Exception, QStringLiteral("exception"), 2);
    read.value = value;
    return read;
}

LinkStatus InProcessDrive::Write(uint16_t address, uint16_t value)
{
    if (const LinkStatus status = Check(); !status.Ok())
        return status;
    if (const ModbusException exception = m_model->WriteRegisters(address, std::span(&value, 1));
        exception != ModbusException::None)
        return LinkStatus::Failure(LinkError::Exception, QStringLiteral("exception"), int(exception));
    // A move counts only once the model has accepted the write.
    if (address == TestMove && value == 1)
        MoveStarted();
    return LinkStatus::Success();
}

BlockRead InProcessDrive::ReadBlock(uint16_t first, uint16_t count)
{
    BlockRead read;
    read.status = Check();
    if (!read.status.Ok())
        return read;
    std::vector<uint16_t> words(count);
    if (m_model->ReadRegisters(first, words) != ModbusException::None) {
        read.status = LinkStatus::Failure(LinkError::Exception, QStringLiteral("exception"), 2);
        return read;
    }
    // The reply frame as the link hands it over: station, function, byte count, data, CRC.
    read.frame = {1, 3, uint8_t(2 * count)};
    for (const uint16_t word : words) {
        read.frame.push_back(uint8_t(word >> 8));
        read.frame.push_back(uint8_t(word & 0xFF));
    }
    read.frame.push_back(0);
    read.frame.push_back(0);
    return read;
}

void InProcessDrive::Sleep(std::chrono::milliseconds duration)
{
    // Once cancelled, a pause leaves the clock where it is.
    if (!m_cancelled)
        m_now += duration;
}

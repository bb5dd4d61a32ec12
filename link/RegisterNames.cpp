#include "RegisterNames.h"

#include "DriveRegisters.h"

#include <array>

namespace {

struct MapName
{
    uint16_t address;
    const char* name;
};

// Registers of the map that are no parameter of a drive type's table, or that the tables do not name.
// Parameters (gains, limits, test settings) are named by the connected drive's table instead.
constexpr std::array kMapNames = std::to_array<MapName>({
    {DriveRegister::CurrentTest, "current-loop test"},
    {DriveRegister::LegacyCurrentSamples, "current-loop samples (before protocol 300)"},
    {DriveRegister::TestMove, "test move"},
    {DriveRegister::Store, "store parameters"},
    {DriveRegister::Alarm, "current alarm"},
    {DriveRegister::Capture, "capture"},
    {DriveRegister::ChannelCode1, "channel 1 quantity"},
    {DriveRegister::ChannelCode1 + 1, "channel 2 quantity"},
    {DriveRegister::ChannelCode1 + 2, "channel 3 quantity"},
    {DriveRegister::ChannelCode1 + 3, "channel 4 quantity"},
    {DriveRegister::ChannelCount, "channel count"},
    {DriveRegister::SamplesPerChannel, "samples per channel"},
    {DriveRegister::ProtocolVersion, "protocol version"},
    {DriveRegister::Features, "feature bits"},
    {DriveRegister::FirmwareVersion, "firmware version"},
    {DriveRegister::PositionReadout, "position read-out"},
    {DriveRegister::SampleInterval, "sample interval"},
    {DriveRegister::BasePeriod, "base sampling period"},
    {DriveRegister::CaptureStatus, "capture status"},
    {DriveRegister::TriggerSource, "trigger source"},
    {DriveRegister::TriggerMode, "trigger mode"},
    {DriveRegister::TriggerLevel, "trigger level"},
    {DriveRegister::TriggerStatus, "trigger status"},
    {DriveRegister::FactoryReset, "factory reset"},
    {DriveRegister::DriverCode, "drive code"},
    {DriveRegister::FlagWord, "flag word"},
    {DriveRegister::RegisterWindowAddress, "register window address"},
    {DriveRegister::RegisterWindowValue, "register window value"},
});

QString WindowName(uint16_t address)
{
    using namespace DriveRegister;
    if (address >= ObjectWrite && address <= ObjectWindowEnd) {
        static constexpr std::array kChannels{"object write", "object read 1", "object read 2"};
        static constexpr std::array kFields{"index", "subindex", "value high", "value low"};
        const int offset = address - ObjectWrite;
        return QStringLiteral("%1 %2").arg(QLatin1String(kChannels[size_t(offset / 4)]),
                                           QLatin1String(kFields[size_t(offset % 4)]));
    }
    const int sampleOffset = address - SampleMemory::Base;
    if (sampleOffset >= 0 && sampleOffset < SampleMemory::Channels * SampleMemory::ChannelStride)
        return QStringLiteral("sample memory, channel %1")
            .arg(sampleOffset / SampleMemory::ChannelStride + 1);
    return {};
}

} // namespace

QString RegisterMapName(uint16_t address)
{
    for (const MapName& entry : kMapNames) {
        if (entry.address == address)
            return QLatin1String(entry.name);
    }
    return WindowName(address);
}

RegisterNames::RegisterNames() = default;

void RegisterNames::Add(uint16_t address, const QString& name)
{
    if (!name.isEmpty())
        m_tableNames.insert(address, name);
}

void RegisterNames::ClearTableNames()
{
    m_tableNames.clear();
}

QString RegisterNames::Name(uint16_t address) const
{
    const auto found = m_tableNames.constFind(address);
    return found != m_tableNames.cend() ? *found : RegisterMapName(address);
}

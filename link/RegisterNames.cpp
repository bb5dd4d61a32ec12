/*
 * Turns a register address into a display name in layers. A name added from a parameter table
 * comes first, then a fixed entry of the map, then a name built for the object window or the
 * sample memory, and otherwise empty. Each map name carries a catalogue text id and an English
 * literal. Text uses the catalogue only when that language is asked for and the catalogue returns
 * something. A RegisterNames object keeps one drive's table names, which must be cleared when the
 * table changes.
 */
#include "RegisterNames.h"

#include "CLanguageManager.h"
#include "DriveRegisters.h"

#include <array>

namespace {

struct MapName
{
    uint16_t address;
    TextId text;
    const char* english; // where the catalogue cannot be read (the command-line tool without DATA.db)
};

// Registers of the map that are no parameter of a drive type's table, or that the tables do not name.
// Parameters (gains, limits, test settings) are named by the connected drive's table instead.
constexpr std::array kMapNames = std::to_array<MapName>({
    {DriveRegister::CurrentTest, TextId::RegisterCurrentLoopTest, "current-loop test"},
    {DriveRegister::LegacyCurrentSamples, TextId::RegisterCurrentLoopSamplesLegacy,
     "current-loop samples (before protocol 300)"},
    {DriveRegister::TestMove, TextId::RegisterTestMove, "test move"},
    {DriveRegister::Store, TextId::RegisterStoreParameters, "store parameters"},
    {DriveRegister::Alarm, TextId::RegisterCurrentAlarm, "current alarm"},
    {DriveRegister::Capture, TextId::RegisterCapture, "capture"},
    {DriveRegister::ChannelCode1, TextId::RegisterChannel1Quantity, "channel 1 quantity"},
    {DriveRegister::ChannelCode1 + 1, TextId::RegisterChannel2Quantity, "channel 2 quantity"},
    {DriveRegister::ChannelCode1 + 2, TextId::RegisterChannel3Quantity, "channel 3 quantity"},
    {DriveRegister::ChannelCode1 + 3, TextId::RegisterChannel4Quantity, "channel 4 quantity"},
    {DriveRegister::ChannelCount, TextId::RegisterChannelCount, "channel count"},
    {DriveRegister::SamplesPerChannel, TextId::RegisterSamplesPerChannel, "samples per channel"},
    {DriveRegister::ProtocolVersion, TextId::RegisterProtocolVersion, "protocol version"},
    {DriveRegister::Features, TextId::RegisterFeatureBits, "feature bits"},
    {DriveRegister::FirmwareVersion, TextId::RegisterFirmwareVersion, "firmware version"},
    {DriveRegister::PositionReadout, TextId::RegisterPositionReadOut, "position read-out"},
    {DriveRegister::SampleInterval, TextId::RegisterSampleInterval, "sample interval"},
    {DriveRegister::BasePeriod, TextId::RegisterBaseSamplingPeriod, "base sampling period"},
    {DriveRegister::CaptureStatus, TextId::RegisterCaptureStatus, "capture status"},
    {DriveRegister::TriggerSource, TextId::RegisterTriggerSource, "trigger source"},
    {DriveRegister::TriggerMode, TextId::RegisterTriggerMode, "trigger mode"},
    {DriveRegister::TriggerLevel, TextId::RegisterTriggerLevel, "trigger level"},
    {DriveRegister::TriggerStatus, TextId::RegisterTriggerStatus, "trigger status"},
    {DriveRegister::FactoryReset, TextId::RegisterFactoryReset, "factory reset"},
    {DriveRegister::DriverCode, TextId::RegisterDriveCode, "drive code"},
    {DriveRegister::FlagWord, TextId::RegisterFlagWord, "flag word"},
    {DriveRegister::RegisterWindowAddress, TextId::RegisterRegisterWindowAddress, "register window address"},
    {DriveRegister::RegisterWindowValue, TextId::RegisterRegisterWindowValue, "register window value"},
});

// Half of a composed window name: a channel part and a field part joined by a space, as in "object
// read 1 index".
struct WindowPart
{
    TextId text;
    const char* english;
};

// Indexed by offset / 4, since each channel of the object window spans four consecutive registers.
constexpr std::array<WindowPart, 3> kObjectChannels{{{TextId::RegisterObjectWrite, "object write"},
                                                     {TextId::RegisterObjectRead1, "object read 1"},
                                                     {TextId::RegisterObjectRead2, "object read 2"}}};
// Indexed by offset % 4, in the order of a channel's four registers.
constexpr std::array<WindowPart, 4> kObjectFields{{{TextId::RegisterWindowIndex, "index"},
                                                   {TextId::RegisterWindowSubindex, "subindex"},
                                                   {TextId::RegisterWindowValueHigh, "value high"},
                                                   {TextId::RegisterWindowValueLow, "value low"}}};

// An empty catalogue text (no entry, or no readable catalogue) falls back to the English literal,
// so the result is never empty.
QString Text(TextId text, const char* english, MapNameLanguage language)
{
    const QString catalogued = language == MapNameLanguage::Catalogue ? GetLangText(text) : QString();
    return catalogued.isEmpty() ? QString::fromLatin1(english) : catalogued;
}

QString WindowName(uint16_t address, MapNameLanguage language)
{
    using namespace DriveRegister;
    // The arrays hold three channels of four fields, so indexing stays in range only while
    // ObjectWindowEnd is at most ObjectWrite + 11. For example, ObjectWrite + 5 gives 5 / 4 = 1
    // and 5 % 4 = 1, which is "object read 1 subindex".
    if (address >= ObjectWrite && address <= ObjectWindowEnd) {
        const int offset = address - ObjectWrite;
        const WindowPart& channel = kObjectChannels[size_t(offset / 4)];
        const WindowPart& field = kObjectFields[size_t(offset % 4)];
        return Text(channel.text, channel.english, language) + u' ' +
               Text(field.text, field.english, language);
    }
    // An address below the base gives a negative offset and is rejected, as is one past the last
    // channel.
    const int sampleOffset = address - SampleMemory::Base;
    if (sampleOffset < 0 || sampleOffset >= SampleMemory::Channels * SampleMemory::ChannelStride)
        return {};
    // Channels count from 1: offsets 0 to ChannelStride - 1 are channel 1, and an offset of
    // exactly ChannelStride is channel 2.
    const int channel = sampleOffset / SampleMemory::ChannelStride + 1;
    // The catalogue entry is tested first so that an empty one falls back to the English form
    // below.
    if (language == MapNameLanguage::Catalogue && !GetLangText(TextId::RegisterSampleMemory).isEmpty())
        return FormatLangText(TextId::RegisterSampleMemory, channel);
    return QStringLiteral("sample memory, channel %1").arg(channel);
}

} // namespace

QString RegisterMapName(uint16_t address, MapNameLanguage language)
{
    // Fixed entries are checked before the window ranges, and the first entry with a matching
    // address wins.
    for (const MapName& entry : kMapNames) {
        if (entry.address == address)
            return Text(entry.text, entry.english, language);
    }
    return WindowName(address, language);
}

RegisterNames::RegisterNames(MapNameLanguage language) : m_language(language) {}

// Empty names are dropped so they cannot hide a map name. A second Add for the same address
// replaces the first.
void RegisterNames::Add(uint16_t address, const QString& name)
{
    if (!name.isEmpty())
        m_tableNames.insert(address, name);
}

void RegisterNames::ClearTableNames()
{
    m_tableNames.clear();
}

// Table names are looked up first, then the map in the language chosen at construction.
QString RegisterNames::Name(uint16_t address) const
{
    const auto found = m_tableNames.constFind(address);
    return found != m_tableNames.cend() ? *found : RegisterMapName(address, m_language);
}

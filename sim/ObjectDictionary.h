// A small object dictionary in the manner of a CiA 402 drive, reached through the register window
// 44800..44811: one channel writes an entry, two channels read one each.
#pragma once

#include <cstdint>
#include <optional>

// What the read-only entries report, taken from the drive at the moment of the lookup.
struct DriveSnapshot
{
    int32_t actualPosition = 0; // pulses
    int32_t actualVelocity = 0; // rpm
    bool moving = false;
    bool faulted = false; // an alarm is current
    uint16_t driveCode = 0;
    uint16_t firmware = 0;
};

class ObjectDictionary
{
public:
    static constexpr uint16_t kDeviceType = 0x1000;
    static constexpr uint16_t kIdentity = 0x1018;
    static constexpr uint16_t kControlWord = 0x6040;
    static constexpr uint16_t kStatusWord = 0x6041;
    static constexpr uint16_t kModeOfOperation = 0x6060;
    static constexpr uint16_t kModeDisplay = 0x6061;
    static constexpr uint16_t kActualPosition = 0x6064;
    static constexpr uint16_t kActualVelocity = 0x606C;
    static constexpr uint16_t kTargetPosition = 0x607A;

    // The entry's value as 32 bits (signed entries sign-extended); nothing for an unknown entry.
    std::optional<uint32_t> Read(uint16_t index, uint16_t subindex, const DriveSnapshot& drive) const;
    // Writes a writable entry (narrow entries keep their low bits). False for read-only and unknown
    // entries, which are left unchanged.
    bool Write(uint16_t index, uint16_t subindex, uint32_t value);
    // True when a control word asks to reset a fault (bit 7).
    static bool IsFaultReset(uint32_t controlWord) { return (controlWord & 0x80) != 0; }

private:
    uint16_t StatusWord(const DriveSnapshot& drive) const;

    uint16_t m_controlWord = 0;
    int8_t m_modeOfOperation = 1; // profile position
    int32_t m_targetPosition = 0;
};

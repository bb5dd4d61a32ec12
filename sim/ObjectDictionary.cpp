/*
 * Answers reads and writes of a few CiA 402 style dictionary entries. Writes store the control
 * word, the mode of operation and the target position. Reads combine those stored values with a
 * DriveSnapshot taken from the drive at that moment. The status word is derived from the last
 * control word and from the snapshot's moving and faulted flags.
 */
#include "ObjectDictionary.h"

namespace {

constexpr uint32_t kDeviceTypeValue = 0x00040192; // drive profile 402, stepper
constexpr uint32_t kVendorId = 0x00000D2E;
constexpr uint32_t kSerialNumber = 20240117;

// Status word bits.
constexpr uint16_t kReadyToSwitchOn = 0x0001;
constexpr uint16_t kSwitchedOn = 0x0002;
constexpr uint16_t kOperationEnabled = 0x0004;
constexpr uint16_t kFault = 0x0008;
constexpr uint16_t kVoltageEnabled = 0x0010;
constexpr uint16_t kQuickStopInactive = 0x0020;
constexpr uint16_t kSwitchOnDisabled = 0x0040;
constexpr uint16_t kRemote = 0x0200;
constexpr uint16_t kTargetReached = 0x0400;

} // namespace

uint16_t ObjectDictionary::StatusWord(const DriveSnapshot& drive) const
{
    // Voltage enabled and remote are set in every state, and target reached is set whenever the
    // drive is not moving, whatever the state.
    uint16_t status = kVoltageEnabled | kRemote;
    if (!drive.moving)
        status |= kTargetReached;
    // A current alarm outranks the control word: no state bits are added, only the fault bit.
    if (drive.faulted)
        return status | kFault;
    // The state follows the last control word: enable operation, switch on, shut down, or disabled.
    if ((m_controlWord & 0x000F) == 0x000F)
        return status | kQuickStopInactive | kReadyToSwitchOn | kSwitchedOn | kOperationEnabled;
    if ((m_controlWord & 0x000F) == 0x0007)
        return status | kQuickStopInactive | kReadyToSwitchOn | kSwitchedOn;
    // Only the low three bits count here, so 0x0006 and 0x000E both give ready to switch on, while
    // 0x0000, the value at start, falls through to switch-on disabled.
    if ((m_controlWord & 0x0007) == 0x0006)
        return status | kQuickStopInactive | kReadyToSwitchOn;
    return status | kSwitchOnDisabled;
}

std::optional<uint32_t> ObjectDictionary::Read(uint16_t index, uint16_t subindex,
                                               const DriveSnapshot& drive) const
{
    if (index == kIdentity) {
        switch (subindex) {
        case 0:
            return 4; // number of entries
        case 1:
            return kVendorId;
        case 2:
            return drive.driveCode;
        case 3:
            return drive.firmware;
        case 4:
            return kSerialNumber;
        default:
            return std::nullopt;
        }
    }
    // Apart from the identity entry, every entry holds one value at subindex 0, and any other
    // subindex is unknown.
    if (subindex != 0)
        return std::nullopt;
    switch (index) {
    case kDeviceType:
        return kDeviceTypeValue;
    case kControlWord:
        return m_controlWord;
    case kStatusWord:
        return StatusWord(drive);
    case kModeOfOperation:
    // Both the mode entry and its display report the last mode written; widening the int8 first
    // makes a mode of -1 read as 0xFFFFFFFF.
    case kModeDisplay:
        return static_cast<uint32_t>(int32_t{m_modeOfOperation});
    case kActualPosition:
        // The cast keeps the two's-complement bits, so a position of -5 reads as 0xFFFFFFFB.
        return static_cast<uint32_t>(drive.actualPosition);
    case kActualVelocity:
        return static_cast<uint32_t>(drive.actualVelocity);
    case kTargetPosition:
        return static_cast<uint32_t>(m_targetPosition);
    default:
        return std::nullopt;
    }
}

bool ObjectDictionary::Write(uint16_t index, uint16_t subindex, uint32_t value)
{
    if (subindex != 0)
        return false;
    switch (index) {
    case kControlWord:
        m_controlWord = static_cast<uint16_t>(value);
        return true;
    case kModeOfOperation:
        // Only the low byte is kept: writing 0x1FF stores 0xFF, which reads back as -1.
        m_modeOfOperation = static_cast<int8_t>(value & 0xFF);
        return true;
    case kTargetPosition:
        m_targetPosition = static_cast<int32_t>(value);
        return true;
    // The status word, actual position, actual velocity, device type and identity entries land
    // here, so writes to them return false and change nothing.
    default:
        return false;
    }
}

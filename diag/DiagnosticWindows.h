// The drive's two diagnostic windows, as jobs of the drive session:
// - the object-dictionary window: one channel writes an entry, two channels read one each; a channel
//   is four registers (index, subindex, value high half, value low half);
// - the register window: the address of any internal register is written, then its value read.
// The drive needs a moment after an address is written before the value belongs to it.
#pragma once

#include "DriveJob.h"
#include "LinkStatus.h"

#include <chrono>
#include <cstdint>

// The pause between writing an address and using its value.
inline constexpr std::chrono::milliseconds WindowSettleTime{20};
// The period of the pages' continuous reading.
inline constexpr std::chrono::milliseconds WindowReadInterval{300};

struct ObjectEntry
{
    uint16_t index = 0;
    uint16_t subindex = 0;
};

// The two read channels, which work independently of each other.
enum class ObjectReadChannel
{
    First,
    Second,
};

// A 32-bit entry as read, or why it could not be read.
struct ObjectRead
{
    uint32_t value = 0;
    LinkStatus status;

    bool Ok() const { return status.Ok(); }
    int32_t Signed() const { return static_cast<int32_t>(value); }
};

// Writes the entry's index, then its subindex, waits WindowSettleTime, then the value's high half and
// its low half. It stops at the first write that fails, so that a value never lands in an entry that
// the drive may still have selected from before.
LinkStatus WriteObjectEntry(JobContext& job, ObjectEntry entry, uint32_t value);

// Reads an entry through a read channel: index, subindex, WindowSettleTime, then the high half and the
// low half. The value is read only once the drive has taken both halves of the
// address.
ObjectRead ReadObjectEntry(JobContext& job, ObjectReadChannel channel, ObjectEntry entry);

// Writes the internal register's address, waits WindowSettleTime and reads its value (a signed 16-bit
// number). Nothing is read when the address did not reach the drive.
RegisterRead ReadRegisterThroughWindow(JobContext& job, uint16_t address);

// True when the drive refused an access for an entry or register it does not have (exception 02).
bool IsUnknownAddress(const LinkStatus& status);

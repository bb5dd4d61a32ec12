/*
 * Performs the window accesses as register writes, reads and pauses on a JobContext. An object
 * channel is a base address plus fixed offsets: the entry is selected through its index and
 * subindex offsets, then the value halves are written or read at two more offsets. Each function
 * stops at the first failing access and returns that access's status, so the caller sees the link
 * error that ended it.
 */
#include "DiagnosticWindows.h"

#include "DriveRegisters.h"

using namespace DriveRegister;

namespace {

// The Modbus exception of a request for an address the drive does not have.
constexpr int IllegalDataAddress = 2;

// Writes index and subindex to the channel and gives the drive its moment to select the entry.
LinkStatus SelectObjectEntry(JobContext& job, uint16_t base, ObjectEntry entry)
{
    // Index goes before subindex; a failed index write returns at once, leaving the subindex
    // unwritten.
    if (LinkStatus status = job.Write(base + ObjectIndexOffset, entry.index); !status.Ok())
        return status;
    if (LinkStatus status = job.Write(base + ObjectSubindexOffset, entry.subindex); !status.Ok())
        return status;
    // The pause comes only after both address halves were written successfully.
    job.Sleep(WindowSettleTime);
    return LinkStatus::Success();
}

} // namespace

LinkStatus WriteObjectEntry(JobContext& job, ObjectEntry entry, uint32_t value)
{
    if (LinkStatus status = SelectObjectEntry(job, ObjectWrite, entry); !status.Ok())
        return status;
    // High half first: 0x12345678 writes 0x1234 to the high register, then 0x5678 to the low one.
    if (LinkStatus status = job.Write(ObjectWrite + ObjectValueHighOffset, uint16_t(value >> 16));
        !status.Ok())
        return status;
    return job.Write(ObjectWrite + ObjectValueLowOffset, uint16_t(value & 0xFFFF));
}

ObjectRead ReadObjectEntry(JobContext& job, ObjectReadChannel channel, ObjectEntry entry)
{
    // Any channel other than First uses the second read channel's base.
    const uint16_t base = channel == ObjectReadChannel::First ? ObjectRead1 : ObjectRead2;
    if (LinkStatus status = SelectObjectEntry(job, base, entry); !status.Ok())
        return {0, status};
    const RegisterRead high = job.Read(base + ObjectValueHighOffset);
    if (!high.Ok())
        return {0, high.status};
    const RegisterRead low = job.Read(base + ObjectValueLowOffset);
    if (!low.Ok())
        return {0, low.status};
    // High 0x1234 and low 0x5678 combine to 0x12345678.
    return {uint32_t(high.value) << 16 | low.value, LinkStatus::Success()};
}

RegisterRead ReadRegisterThroughWindow(JobContext& job, uint16_t address)
{
    if (LinkStatus status = job.Write(RegisterWindowAddress, address); !status.Ok())
        return {0, status};
    // The pause is skipped when the address write failed, because that path has already returned.
    job.Sleep(WindowSettleTime);
    return job.Read(RegisterWindowValue);
}

bool IsUnknownAddress(const LinkStatus& status)
{
    // Other exception codes and every non-exception link error give false, so they keep the link's
    // own failure text.
    return status.error == LinkError::Exception && status.exceptionCode == IllegalDataAddress;
}

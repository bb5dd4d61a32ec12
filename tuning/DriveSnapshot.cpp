/*
 * Names the registers a tuning run saves and the ones it only reads, and moves their values
 * through a JobContext. ReadRegisters and WriteConfirmed each stop at the first address that
 * fails; a write counts only once it reads back equal. RestoreSnapshot writes the snapshot only
 * after a confirmed stop of the trapezoidal test move, and returns the stop's failure otherwise.
 */
#include "DriveSnapshot.h"

#include "DriveRegisters.h"
#include "TestRuns.h"

using namespace DriveRegister;

const std::vector<uint16_t>& TunedRegisters()
{
    // Built once on the first call; every call returns a reference to the same vector.
    static const std::vector<uint16_t> registers{SpeedKp,        SpeedKi,    PositionKp,
                                                 NotchFrequency, NotchWidth, TorqueCommandFilter};
    return registers;
}

const std::vector<uint16_t>& SessionRegisters()
{
    // ChannelCode1 and the three addresses after it are listed one by one, so each is read and
    // restored on its own.
    static const std::vector<uint16_t> registers{
        FollowingErrorLimit, OverSpeedLimit,   CurrentLimit,     SpeedFeedForward, MoveDwell, MoveSpeed,
        MoveAccel,           MoveStroke,       MoveDirection,    MoveRepeat,       MoveMode,  ChannelCode1,
        ChannelCode1 + 1,    ChannelCode1 + 2, ChannelCode1 + 3, SampleInterval};
    return registers;
}

const std::vector<uint16_t>& InputRegisters()
{
    static const std::vector<uint16_t> registers{
        RatedCurrent, SpeedFeedbackFilter, BasePeriod,      SamplesPerChannel, PulsesPerRevolution,
        EncoderLines, GearNumerator,       GearDenominator, DriverCode,        FirmwareVersion};
    return registers;
}

std::vector<uint16_t> SnapshotRegisters()
{
    // Tuned registers come first and session registers after, and ReadRegisters reads them in that
    // order.
    std::vector<uint16_t> all = TunedRegisters();
    all.insert(all.end(), SessionRegisters().begin(), SessionRegisters().end());
    return all;
}

RegisterReads ReadRegisters(JobContext& job, const std::vector<uint16_t>& addresses)
{
    RegisterReads reads;
    for (const uint16_t address : addresses) {
        const RegisterRead read = job.Read(address);
        if (!read.Ok()) {
            // values keeps what was read before the failure, so callers must check Ok before
            // trusting it.
            reads.failedAddress = address;
            reads.failure = read.status;
            return reads;
        }
        reads.values[address] = read.value;
    }
    return reads;
}

ConfirmedWrite WriteConfirmed(JobContext& job, const RegisterValues& values)
{
    ConfirmedWrite result;
    for (const auto& [address, value] : values) {
        LinkStatus status = job.Write(address, value);
        RegisterRead read;
        if (status.Ok()) {
            read = job.Read(address);
            status = read.status;
        }
        if (!status.Ok()) {
            result.failedAddress = address;
            result.failure = status;
            return result;
        }
        // Reached only when both the write and the read succeeded; failure stays default, so a set
        // readBack is what tells a mismatch from a link failure.
        if (read.value != value) {
            result.failedAddress = address;
            result.readBack = read.value;
            return result;
        }
    }
    return result;
}

ConfirmedWrite StopMoveConfirmed(JobContext& job)
{
    // The run-test page's confirmed stop of a trapezoidal move, with its retries.
    const StopResult stop = StopTest(job, TestKind::Trapezoid);
    ConfirmedWrite stopped;
    if (!stop.confirmed) {
        stopped.failedAddress = TestMove;
        stopped.failure = stop.failure;
        // The link worked but the stop was not confirmed, so readBack 1 reports it as a mismatch
        // rather than an exchange failure.
        if (stop.failure.Ok())
            stopped.readBack = 1;
    }
    return stopped;
}

ConfirmedWrite RestoreSnapshot(JobContext& job, const RegisterValues& snapshot)
{
    const ConfirmedWrite stopped = StopMoveConfirmed(job);
    if (!stopped.Ok())
        return stopped;
    return WriteConfirmed(job, snapshot);
}

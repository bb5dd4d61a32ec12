// The registers a tuning run changes and the snapshot it takes of them: read once before the first
// change, written back and read back on every way out but an accepted tuning.
#pragma once

#include "DriveJob.h"
#include "LoopModel.h"

#include <optional>
#include <vector>

// The gains and filters a run tunes.
const std::vector<uint16_t>& TunedRegisters();
// What a run sets for its own moves and gives back at its end: the protections tightened to the
// envelope, the speed-loop test settings (position gain, speed feed-forward), and the run-test page's
// move and capture settings. The trigger source is left out: the moves clear it, and writing a source
// back would arm a capture; the run-test page writes it at every start.
const std::vector<uint16_t>& SessionRegisters();
// What a run reads and never writes: the rated current, the speed feedback filter, the capture's
// shape, the pulses per revolution and its gear, the drive's identity.
const std::vector<uint16_t>& InputRegisters();
// Tuned and session registers together: the snapshot.
std::vector<uint16_t> SnapshotRegisters();

// The values of `addresses`, or the first read that failed.
struct RegisterReads
{
    RegisterValues values;
    std::optional<uint16_t> failedAddress;
    LinkStatus failure;

    bool Ok() const { return !failedAddress; }
};
RegisterReads ReadRegisters(JobContext& job, const std::vector<uint16_t>& addresses);

// Each value written and read back, in the order of the addresses; the first that could not be written
// or read back, or reads back otherwise, ends it and is named.
struct ConfirmedWrite
{
    std::optional<uint16_t> failedAddress;
    LinkStatus failure;               // when the exchange failed
    std::optional<uint16_t> readBack; // when it read back another value
    bool Ok() const { return !failedAddress; }
};
ConfirmedWrite WriteConfirmed(JobContext& job, const RegisterValues& values);

// A test move stopped and the stop confirmed: 0 written to register 9 and read back, retried as the
// run-test page retries its stop.
ConfirmedWrite StopMoveConfirmed(JobContext& job);

// The snapshot back in the drive: any move stopped (confirmed), then every register written and read
// back.
ConfirmedWrite RestoreSnapshot(JobContext& job, const RegisterValues& snapshot);

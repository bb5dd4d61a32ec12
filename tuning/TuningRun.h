// The tuning assistant's run, one job of the drive session: the guard and backup of every parameter,
// the snapshot of what it changes, the protections tightened to the envelope, the identification, the
// proposal and its verification with backing off, and the session's settings given back. It leaves
// the drive with the tuned gains, not stored; what happens to them then (accept, roll back) is the
// controller's. A run that fails or is cancelled returns at once: the snapshot is to be restored.
#pragma once

#include "ParameterTransfers.h"
#include "TuningTypes.h"

struct TuningRequest
{
    SafetyEnvelope envelope;
    BackupRequest backup; // the drive type's whole table, for the backup before the first change
};

TuningResult RunTuning(JobContext& job, const TuningRequest& request, const TuningEvents& events);

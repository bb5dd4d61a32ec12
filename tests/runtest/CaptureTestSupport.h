// What the tests of the capture engine, the test runs and the run-test page share: the simulator's own
// samples, captures run and collected, and the drive's requests picked apart.
#pragma once

#include "CaptureJobs.h"
#include "DriveSession.h"
#include "SimDrive.h"

#include <memory>
#include <optional>
#include <vector>

// The simulator's own samples of channel 1 to 4 of its last complete capture.
std::vector<int16_t> SimSamples(SimDrive& sim, int channel);

// What a capture job handed back.
struct CaptureOutcome
{
    std::vector<CapturedSamples> captures;
    std::vector<LinkStatus> failures;
};

// Collects into `outcome`; the callbacks run on the submitter's thread.
CaptureOutput Collect(CaptureOutcome& outcome);
// Runs the capture chosen for the drive as one exclusive job and waits for its end.
CaptureOutcome CaptureNow(DriveSession& session, const SamplingBlock& block, int samplesPerChannel);

// The reads of the simulator's log whose first address lies in [first, end).
std::vector<RequestRecord> ReadsIn(const std::vector<RequestRecord>& requests, uint16_t first, uint16_t end);
// The writes of the log in order, as address and value.
std::vector<std::pair<uint16_t, uint16_t>> Writes(const std::vector<RequestRecord>& requests);
// Where the log shows a stop of the test confirmed: the index of the first answered read of
// `stopRegister` after an answered write of 0 to it. Nothing when the log holds no such pair.
std::optional<size_t> ConfirmedStop(const std::vector<RequestRecord>& requests, uint16_t stopRegister);
// The writes of the log to the register with that value.
size_t WritesOf(const std::vector<RequestRecord>& requests, uint16_t address, uint16_t value);

// The samples of a capture's channel k (0 to 3).
std::vector<int16_t> ChannelOf(const CapturedSamples& capture, int k);

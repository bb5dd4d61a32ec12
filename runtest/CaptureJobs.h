// The capture engine: jobs of the drive session that make the drive take a capture of up to four
// quantities, wait until it reports the capture complete (or its trigger fired), read the samples from
// its sample memory and hand each complete capture to the submitter.
//
// Each capture is read into a buffer of its own and handed over whole, by value, so a cyclic capture
// already filling the next buffer never tears the one being shown. Stopping is cancelling the job:
// its waits end at their next poll, its reads fail at once, and the exclusive jobs of the session run
// one at a time, so two captures never run together.
#pragma once

#include "DriveJob.h"
#include "DriveRegisters.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// What a capture is taken with, as the run-test page gathers it at Start.
struct SamplingBlock
{
    int16_t triggerType = 0;  // quantity code of the trigger source; 0 = no trigger
    int16_t triggerMode = 0;  // 0 rising, 1 falling
    int16_t triggerLevel = 0; // in the source quantity's raw unit
    bool cyclic = false;      // repeat captures until stopped (without trigger)
    std::array<uint16_t, 4> channelCodes{};
    int16_t trackTime = 1000;   // ms: the time span below protocol 300
    int16_t basePeriod = 100;   // µs, register 209
    int16_t sampleInterval = 1; // multiple of the base period, register 208 from protocol 300
};

// One complete capture: channel k (0 to 3) holds samplesPerChannel samples from position
// k · samplesPerChannel; the buffer holds four channels of this capture's length.
struct CapturedSamples
{
    std::vector<int16_t> samples;
    int samplesPerChannel = 0;
    SamplingBlock block; // as the capture was started

    const int16_t* Channel(int k) const { return samples.data() + size_t(k) * size_t(samplesPerChannel); }
};

// What a capture waits for, and how long it still waits on the session's clock.
struct CaptureWait
{
    enum Kind
    {
        Completion, // register 218 reading 2
        Trigger,    // register 248 reading 2
    };
    Kind kind = Completion;
    std::chrono::milliseconds limit{};     // the whole wait
    std::chrono::milliseconds remaining{}; // from this poll on

    bool operator==(const CaptureWait&) const = default;
};

// What a capture hands back. Every function but `watch` runs on the submitter's thread; each may be
// empty.
struct CaptureOutput
{
    // Takes the capture: it is moved out of the job, never copied.
    std::function<void(CapturedSamples)> captured;
    // A read of sample memory failed (the drive refused it or did not answer); the capture has ended.
    std::function<void(const LinkStatus&)> readFailed;
    // At every poll of a wait.
    std::function<void(const CaptureWait&)> waiting{};
    // The wait ran out: no capture was taken (the limit passed, the job neither stopped nor left
    // without an answer).
    std::function<void(const CaptureWait&)> gaveUp{};
    // The samples are being read out of the drive.
    std::function<void()> reading{};
    // Runs on the session's thread at every poll of a wait and before each capture: false ends the
    // capture (the drive has ended the test on its own).
    std::function<bool(JobContext&)> watch{};
};

// The samples of one request: block b of a channel, from sample 50·b.
struct SampleBlock
{
    int first = 0;
    int count = 0;
};

// N samples split into blocks of 50, the last one holding the remainder.
std::vector<SampleBlock> SplitIntoBlocks(int samplesPerChannel);

// How long the completion wait gives the drive beyond the 5 s every wait has: the capture's own
// duration, interval × base period × N µs, in whole milliseconds rounded up. It is computed in 64 bits,
// so a long capture is never cut to a short wait.
std::chrono::milliseconds CompletionAllowance(const SamplingBlock& block, int samplesPerChannel);
// The time span of a capture on the oscilloscope, ms: from protocol 300 interval × base period × N /
// 1000 (64 bits, truncated), below it the track time.
int64_t CaptureTimeSpanMs(const SamplingBlock& block, int samplesPerChannel, bool modernProtocol);

enum class CaptureKind
{
    Legacy,    // below protocol 300: one block read of up to two channels
    Triggered, // waits for the trigger, then reads once
    Block,     // channel by channel in blocks of 50; cyclic when asked
};
CaptureKind ChooseCapture(const DriveContext& drive, const SamplingBlock& block);

// Reads a complete capture out of the drive's sample memory: every channel of `block` with a code,
// block by block and channel by channel within a block. Nothing when the job was stopped or a reply
// came of another length; nothing, with `failure` set, when a read failed.
std::optional<CapturedSamples> ReadCapture(JobContext& job, const SamplingBlock& block, int samplesPerChannel,
                                           LinkStatus& failure);

// Polls register 218 every 100 ms until it reads 2 (true) or allowance + 5 s have passed, the job is
// stopped, the drive stops answering or the output's watch ends the capture (false). Tells the output
// of every poll and of a wait that ran out.
bool WaitCaptureDone(JobContext& job, std::chrono::milliseconds allowance, const CaptureOutput& output = {});
// The same with register 248 and a limit of 20 s.
bool WaitTriggerFired(JobContext& job, const CaptureOutput& output = {});

// The capture chosen by ChooseCapture, to its end.
void RunCapture(JobContext& job, const SamplingBlock& block, int samplesPerChannel,
                const CaptureOutput& output);
// Protocol 300 and above: starts a capture (without trigger), waits, reads every channel with a code
// block by block, hands the capture over, and goes round again while cyclic and not stopped.
void BlockCapture(JobContext& job, const SamplingBlock& block, int samplesPerChannel,
                  const CaptureOutput& output);
// Below protocol 300: 200 samples of channels 1 and 2 in one read of register 20, each active channel
// into its own place; read failures end it silently.
void LegacyCapture(JobContext& job, const SamplingBlock& block, const CaptureOutput& output);
// Waits for the trigger, then BlockCapture once; nothing when the trigger does not come.
void TriggeredCapture(JobContext& job, const SamplingBlock& block, int samplesPerChannel,
                      const CaptureOutput& output);
// The current-loop test's reader, once per start: waits for the capture the test started, then reads
// channel 1 (blocks of 50 from protocol 300, register 5 below it).
void CurrentLoopCapture(JobContext& job, const SamplingBlock& block, int samplesPerChannel,
                        const CaptureOutput& output);

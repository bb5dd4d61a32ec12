// The three tests of the run-test page as register writes: what Start writes, in which order, and the
// capture that follows. The page's panels and the command-line tool build their runs from here, so a
// test starts the same way from both.
#pragma once

#include "CaptureJobs.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// One write of a test's start, with the name the user knows its value by.
struct RegisterWrite
{
    uint16_t address = 0;
    uint16_t value = 0;
    QString field;

    bool operator==(const RegisterWrite&) const = default;
};

// The run-test page's test ids.
enum class TestKind
{
    CurrentLoop = 100,
    Trapezoid = 101,
    Waveform = 102,
};

// The parameters of a trapezoidal test move as the panel's fields give them: whole numbers as typed
// (kept to 16 bits when written), the acceleration in hundredths of r/s².
struct TrapezoidSettings
{
    int32_t speedRpm = 100;
    int32_t dwellMs = 100;
    int32_t repeatCount = 1000;
    int32_t strokeRevolutions = 1;
    int32_t accelCenti = 10000;
    bool reverse = false;
    bool roundTrip = false;
};

// The current-loop test's gains and test current (mA).
struct CurrentLoopSettings
{
    int32_t kp = 1000;
    int32_t ki = 1000;
    int32_t testCurrentMa = 1000;
};

// The x-axis span of a current-loop capture below protocol 300, ms.
inline constexpr int16_t kCurrentLoopTrackTime = 200;

// What Start does: the writes in order (the test's start registers last), then the test's capture.
struct TestRun
{
    TestKind kind = TestKind::Trapezoid;
    std::vector<RegisterWrite> writes;
    SamplingBlock block;
    int samplesPerChannel = 200;
};

struct TestRunOutput : CaptureOutput
{
    // A write of the start failed (the drive refused the value, or did not answer): the test was not
    // started, nothing after that write was written.
    std::function<void(const RegisterWrite& write, const LinkStatus& failure)> startFailed;
};

// The quantity codes of channels 1 to 4, registers 65 to 68.
std::vector<RegisterWrite> ChannelCodeWrites(const std::array<uint16_t, 4>& codes);
// The time base, register 208: from protocol 300 the sample interval, below it the track time / 10.
RegisterWrite TimeBaseWrite(const SamplingBlock& block, bool modernProtocol);

// The test's own writes after the channel codes. `block` holds the trigger and the time base.
std::vector<RegisterWrite> TrapezoidWrites(const TrapezoidSettings& settings, const SamplingBlock& block,
                                           bool modernProtocol);
std::vector<RegisterWrite> CurrentLoopWrites(const CurrentLoopSettings& settings, const SamplingBlock& block,
                                             bool modernProtocol);
std::vector<RegisterWrite> WaveformWrites(const SamplingBlock& block, bool modernProtocol);

// The register whose 0 stops the test: 2, 9, or 20 for waveform sampling. It reads 1 while the test
// runs.
uint16_t StopRegister(TestKind test);

// Attempts of a stop, 200 ms apart: as many as the consecutive timeouts after which a job gives up.
inline constexpr int kStopAttempts = ConsecutiveTimeoutLimit;
inline constexpr std::chrono::milliseconds kStopRetryInterval{200};

struct StopResult
{
    bool confirmed = false; // the stop register read back 0
    LinkStatus failure;     // without confirmation: the last failure, or Success when it read back 1
};
// Writes 0 to the test's stop register and reads it back, until the read-back gives 0 or kStopAttempts
// attempts 200 ms apart have failed; ends early when the job is cancelled or the drive does not answer.
StopResult StopTest(JobContext& job, TestKind test);

// The first test whose register (9, 2 and 20, in that order) reads 1; nothing when none does.
std::optional<TestKind> FindRunningTest(JobContext& job);

// Writes the run's registers in order and, when every write succeeded, runs its capture. A write that
// fails stops the run there (false); a run that was cancelled ends without a word.
bool RunTest(JobContext& job, const TestRun& run, const TestRunOutput& output);

/*
 * Turns the run-test page's settings into ordered register writes and runs a test on a job. Each
 * builder returns writes in the order RunTest sends them, and RunTest stops at the first failed
 * write before any capture starts. StopTest and FindRunningTest both use StopRegister: for each
 * test, that register reads 1 while it runs and a 0 written there stops it.
 */
#include "TestRuns.h"

#include "CLanguageManager.h"
#include "DriveRegisters.h"

using namespace DriveRegister;

namespace {

// The cast cuts the value to 16 bits, so an int32 of -1 is written as 65535 and 70000 as 4464.
RegisterWrite Write(uint16_t address, int32_t value, const QString& field)
{
    return {address, uint16_t(value), field};
}

RegisterWrite Write(uint16_t address, int32_t value, TextId field)
{
    return Write(address, value, GetLangText(field));
}

// The trigger registers: with a source, its code, mode and level; without one the source is cleared
// when `clearWithoutSource` is set and nothing is written otherwise.
void AppendTriggerWrites(std::vector<RegisterWrite>& writes, const SamplingBlock& block,
                         bool clearWithoutSource)
{
    // Only a positive source code counts as a trigger; zero or a negative code takes the
    // clear-or-skip branch.
    if (block.triggerType > 0) {
        writes.push_back(Write(TriggerSource, block.triggerType, TextId::TriggerTypeLabel));
        writes.push_back(Write(TriggerMode, block.triggerMode, TextId::TriggerModeLabel));
        writes.push_back(Write(TriggerLevel, block.triggerLevel, TextId::TriggerLevelLabel));
    } else if (clearWithoutSource) {
        writes.push_back(Write(TriggerSource, 0, TextId::TriggerTypeLabel));
    }
}

} // namespace

std::vector<RegisterWrite> ChannelCodeWrites(const std::array<uint16_t, 4>& codes)
{
    std::vector<RegisterWrite> writes;
    // Channel k+1's code goes to ChannelCode1 + k, so the four writes land on consecutive
    // registers in channel order.
    for (uint16_t k = 0; k < codes.size(); ++k)
        writes.push_back(Write(ChannelCode1 + k, codes[k],
                               GetLangText(TextId::ChannelCheckPrefix) + QString::number(k + 1)));
    return writes;
}

RegisterWrite TimeBaseWrite(const SamplingBlock& block, bool modernProtocol)
{
    // Both branches write the same register; the track time uses integer division, so 205 becomes
    // 20.
    if (modernProtocol)
        return Write(SampleInterval, block.sampleInterval, TextId::SampleIntervalLabel);
    return Write(SampleInterval, block.trackTime / 10, TextId::TrackTimeLabel);
}

std::vector<RegisterWrite> TrapezoidWrites(const TrapezoidSettings& settings, const SamplingBlock& block,
                                           bool modernProtocol)
{
    std::vector<RegisterWrite> writes{
        Write(MoveSpeed, settings.speedRpm, TextId::TWaveSpeedLabel),
        Write(MoveDwell, settings.dwellMs, TextId::TWaveDwellLabel),
        Write(MoveRepeat, settings.repeatCount, TextId::TWaveRepeatCountLabel),
        Write(MoveStroke, settings.strokeRevolutions, TextId::TWaveStrokeLabel),
        Write(MoveAccel, settings.accelCenti, TextId::TWaveAccelerationLabel),
        TimeBaseWrite(block, false),
        Write(MoveDirection, settings.reverse ? 1 : 0, TextId::TWaveDirectionGroup),
        Write(MoveMode, settings.roundTrip ? 1 : 0, TextId::TWaveModeGroup),
    };
    // On the modern protocol SampleInterval is written a second time, now with the sample
    // interval, after the track-time value; the trigger and the two start writes come after both.
    if (modernProtocol)
        writes.push_back(TimeBaseWrite(block, true));
    AppendTriggerWrites(writes, block, true);
    // Capture is set before TestMove, and both come last, so every setting is written before the
    // test is started.
    writes.push_back(Write(Capture, 1, TextId::TWaveTestButton));
    writes.push_back(Write(TestMove, 1, TextId::TWaveTestButton));
    return writes;
}

std::vector<RegisterWrite> CurrentLoopWrites(const CurrentLoopSettings& settings, const SamplingBlock& block,
                                             bool modernProtocol)
{
    std::vector<RegisterWrite> writes;
    // The current-loop start has no track-time write, and its trigger is left as it is rather than
    // cleared when no source is chosen.
    if (modernProtocol)
        writes.push_back(TimeBaseWrite(block, true));
    writes.push_back(Write(CurrentLoopKp, settings.kp, QStringLiteral("KP")));
    writes.push_back(Write(CurrentLoopKi, settings.ki, QStringLiteral("KI")));
    writes.push_back(Write(TestCurrent, settings.testCurrentMa, TextId::TestCurrentLabel));
    AppendTriggerWrites(writes, block, false);
    writes.push_back(Write(CurrentTest, 1, TextId::CurrentLoopTestButton));
    return writes;
}

std::vector<RegisterWrite> WaveformWrites(const SamplingBlock& block, bool modernProtocol)
{
    std::vector<RegisterWrite> writes{TimeBaseWrite(block, modernProtocol)};
    AppendTriggerWrites(writes, block, true);
    return writes;
}

uint16_t StopRegister(TestKind test)
{
    // Waveform sampling has no register of its own and uses Capture; a value outside the three
    // also ends at Capture.
    switch (test) {
    case TestKind::CurrentLoop:
        return CurrentTest;
    case TestKind::Trapezoid:
        return TestMove;
    case TestKind::Waveform:
        break;
    }
    return Capture;
}

StopResult StopTest(JobContext& job, TestKind test)
{
    const uint16_t stopRegister = StopRegister(test);
    StopResult result;
    for (int attempt = 0; attempt < kStopAttempts && job.Stopped().Ok(); ++attempt) {
        if (attempt > 0) {
            // Attempts after the first wait kStopRetryInterval and check the job again, so a
            // cancel during the wait ends the stop without another write.
            job.Sleep(kStopRetryInterval);
            if (!job.Stopped().Ok())
                break;
        }
        result.failure = job.Write(stopRegister, 0);
        // A failed write keeps its status in result.failure and moves on to the next attempt
        // without a read-back.
        if (!result.failure.Ok())
            continue;
        const RegisterRead readBack = job.Read(stopRegister);
        // A read-back of 1 leaves failure at the read's success status, which tells a refused stop
        // apart from a silent drive.
        result.failure = readBack.status;
        if (readBack.Ok() && readBack.value == 0) {
            result.confirmed = true;
            break;
        }
    }
    // When the job stopped before any confirmation and no link failure was recorded, the job's own
    // status is reported instead.
    if (!result.confirmed && result.failure.Ok() && !job.Stopped().Ok())
        result.failure = job.Stopped();
    return result;
}

std::optional<TestKind> FindRunningTest(JobContext& job)
{
    // The order decides the answer when more than one register reads 1; a failed read counts as
    // not running.
    for (const TestKind test : {TestKind::Trapezoid, TestKind::CurrentLoop, TestKind::Waveform}) {
        const RegisterRead read = job.Read(StopRegister(test));
        if (read.Ok() && read.value == 1)
            return test;
    }
    return std::nullopt;
}

bool RunTest(JobContext& job, const TestRun& run, const TestRunOutput& output)
{
    for (const RegisterWrite& write : run.writes) {
        const LinkStatus status = job.Write(write.address, write.value);
        if (status.Ok())
            continue;
        // The callback is posted only when it is set and the job was not cancelled; write and
        // status are captured by value, so the posted call never refers to the loop's variables.
        if (!job.IsCancelled() && output.startFailed)
            job.Post([startFailed = output.startFailed, write, status] { startFailed(write, status); });
        return false;
    }
    if (run.kind == TestKind::CurrentLoop)
        CurrentLoopCapture(job, run.block, run.samplesPerChannel, output);
    else
        RunCapture(job, run.block, run.samplesPerChannel, output);
    return true;
}

/*
 * Runs the assistant's test moves and measures what they captured. MoveRunner::MarkStart must come
 * first: it records the feedback position from which Run measures each move's offset, so that
 * every move heads back towards that point. Run writes the capture channels and a trapezoidal
 * move, waits for the capture, reads it, waits for the move to end, stops it, rests and reads the
 * alarm. Any failed exchange ends it early, with that failure in the result. FiguresOf turns a
 * capture into step figures through the same scope hand-over and readout measurement the run-test
 * page uses.
 */
#include "StepMoves.h"

#include "DriveRegisters.h"
#include "DriveSnapshot.h"
#include "Quantities.h"
#include "ScopeHandOver.h"
#include "ScopeReadout.h"
#include "TestRuns.h"

#include <algorithm>
#include <cmath>

using namespace DriveRegister;
using namespace std::chrono_literals;

namespace {

// The pause between reads of the test move register while WaitMoveEnd waits for it to fall to 0.
constexpr auto kMoveEndPoll = 20ms;
// A move gets this long beyond its own duration to end.
constexpr auto kMoveEndGrace = 3000ms;
// The axis rests this long after a move before the next.
constexpr auto kRest = 100ms;

// Gives the slot (0 to 3) of the first capture channel carrying the code, or none when no slot
// does.
std::optional<int> ChannelOfCode(const CapturedSamples& capture, uint16_t code)
{
    for (int k = 0; k < 4; ++k) {
        if (capture.block.channelCodes[size_t(k)] == code)
            return k;
    }
    return std::nullopt;
}

} // namespace

std::array<uint16_t, 4> TestMoveChannels()
{
    // Channels are found again by their codes, not by slot, so this order only fixes which slot
    // each quantity lands in.
    return {Quantity::SpeedCommand, Quantity::SpeedFeedback, Quantity::QCurrent, Quantity::PositionError};
}

StepFigures FiguresOf(const CapturedSamples& capture, int basePeriodUs)
{
    // Every figure keeps its default when there is no speed feedback channel or there are fewer
    // than two samples.
    StepFigures figures;
    const int n = capture.samplesPerChannel;
    const std::optional<int> feedback = ChannelOfCode(capture, Quantity::SpeedFeedback);
    if (n < 2 || !feedback)
        return figures;
    // The copy carries the base period passed in, because the time span handed over to the scope
    // is worked out from it.
    SamplingBlock block = capture.block;
    block.basePeriod = int16_t(basePeriodUs);
    // Handed to the scope's channels as the run-test page hands it to its view, and measured by the
    // readout's own function over the whole capture.
    ScopeChannels channels;
    HandOverCapture(channels, capture, {true, true, true, true}, CaptureTimeSpanMs(block, n, true));
    if (const std::optional<StepResponse> step = MeasureChannel(channels, *feedback + 1, 0, n - 1)) {
        figures.overshootPct = step->overshoot;
        figures.riseMs = step->riseTime;
        figures.settlingMs = step->settlingTime;
    }
    // The following error is the largest raw sample magnitude, unscaled: a worst sample of −120
    // gives 120 pulses. Without the channel it keeps its default.
    if (const std::optional<int> error = ChannelOfCode(capture, Quantity::PositionError)) {
        const int16_t* samples = capture.Channel(*error);
        for (int i = 0; i < n; ++i)
            figures.followingErrorPulses =
                std::max(figures.followingErrorPulses, std::fabs(double(samples[i])));
    }
    return figures;
}

MoveRunner::MoveRunner(JobContext& job, double travelRevolutions, double pulsesPerRevolution,
                       int samplesPerChannel, int basePeriodUs)
    : m_job(job), m_travelPulses(travelRevolutions * pulsesPerRevolution),
      m_pulsesPerRevolution(pulsesPerRevolution), m_samplesPerChannel(samplesPerChannel),
      m_basePeriodUs(basePeriodUs)
{}

// Reads the position block and returns words 2 and 3, the feedback position, joined high half
// first and sign-extended through int32. A failed read, or one shorter than the block, sets
// failure and returns none.
std::optional<int64_t> MoveRunner::ReadPosition(LinkStatus& failure)
{
    const BlockRead read = m_job.ReadBlock(PositionReadout, PositionReadoutCount);
    if (!read.Ok() || read.WordCount() < PositionReadoutCount) {
        failure = read.Ok() ? LinkStatus::Failure(LinkError::BadReply, QStringLiteral("short position reply"))
                            : read.status;
        return std::nullopt;
    }
    // Command, then feedback: two signed 32-bit values, high half first.
    return int32_t(uint32_t(read.Word(2)) << 16 | read.Word(3));
}

// On a failed read m_start keeps its earlier value and the failure is returned.
LinkStatus MoveRunner::MarkStart()
{
    LinkStatus failure;
    if (const std::optional<int64_t> position = ReadPosition(failure))
        m_start = *position;
    return failure;
}

// Returns true as soon as the register reads 0. A failed read sets failure and returns false;
// running out of time also returns false but leaves failure untouched, and Run turns that into a
// timeout.
bool MoveRunner::WaitMoveEnd(std::chrono::milliseconds limit, LinkStatus& failure)
{
    const SessionClock::TimePoint deadline = m_job.Now() + limit;
    while (m_job.Now() < deadline) {
        const RegisterRead read = m_job.Read(TestMove);
        if (!read.Ok()) {
            failure = read.status;
            return false;
        }
        if (read.value == 0)
            return true;
        m_job.Sleep(kMoveEndPoll);
    }
    return false;
}

MoveResult MoveRunner::Run(const MovePlan& plan)
{
    MoveResult result;
    const std::optional<int64_t> position = ReadPosition(result.failure);
    if (!position)
        return result;
    // Back towards the start; the move must end inside the window.
    const double offset = double(*position - m_start);
    const bool reverse = offset > 0;
    const double end = offset + (reverse ? -1 : 1) * plan.strokeRevolutions * m_pulsesPerRevolution;
    if (std::fabs(end) > m_travelPulses) {
        result.refusal = QStringLiteral("a move of %1 revolutions would leave the travel window")
                             .arg(plan.strokeRevolutions);
        return result;
    }
    SamplingBlock block;
    block.channelCodes = TestMoveChannels();
    block.sampleInterval = int16_t(plan.interval);
    block.basePeriod = int16_t(m_basePeriodUs);
    const TrapezoidSettings settings{plan.speedRpm,   0,       1,    plan.strokeRevolutions,
                                     plan.accelCenti, reverse, false};
    std::vector<RegisterWrite> writes = ChannelCodeWrites(block.channelCodes);
    const std::vector<RegisterWrite> move = TrapezoidWrites(settings, block, true);
    writes.insert(writes.end(), move.begin(), move.end());
    // Channel codes go first, then the move's writes. The first write that fails ends the run, and
    // the move is not counted.
    for (const RegisterWrite& write : writes) {
        result.failure = m_job.Write(write.address, write.value);
        if (!result.failure.Ok())
            return result;
    }
    // Counted once all writes have gone through, whether or not the capture then completes.
    ++m_moves;
    // When the capture does not complete, a stopped job reports its own status, such as a
    // cancellation, in place of a timeout.
    if (!WaitCaptureDone(m_job, CompletionAllowance(block, m_samplesPerChannel))) {
        result.failure =
            m_job.Stopped().Ok()
                ? LinkStatus::Failure(LinkError::Timeout, QStringLiteral("the capture did not complete"))
                : m_job.Stopped();
        return result;
    }
    result.capture = ReadCapture(m_job, block, m_samplesPerChannel, result.failure);
    // Cruise time of the stroke plus the time of one ramp. For example, 1 revolution at 300 rpm
    // takes 0.2 s, and reaching 5 r/s at 327.67 r/s² adds about 0.015 s, so the limit is 215 ms
    // plus the 3 s grace.
    const double seconds =
        plan.strokeRevolutions * 60.0 / plan.speedRpm + plan.speedRpm / 60.0 / (plan.accelCenti / 100.0);
    const auto limit = std::chrono::milliseconds(int64_t(seconds * 1000)) + kMoveEndGrace;
    if (!result.failure.Ok())
        return result;
    if (!WaitMoveEnd(limit, result.failure)) {
        // A move still running past its own length is no test move any more: the run ends, and the
        // snapshot's restore stops it first.
        if (result.failure.Ok())
            result.failure =
                LinkStatus::Failure(LinkError::Timeout, QStringLiteral("the test move did not end"));
        return result;
    }
    // The move is stopped, and the stop confirmed, before the rest and the alarm read.
    if (const ConfirmedWrite stopped = StopMoveConfirmed(m_job); !stopped.Ok()) {
        result.failure = stopped.failure;
        return result;
    }
    m_job.Sleep(kRest);
    const RegisterRead alarm = m_job.Read(Alarm);
    // The alarm read's status becomes the result's failure. A failed read leaves the alarm at 0.
    result.failure = alarm.status;
    result.alarm = alarm.Ok() ? alarm.value : 0;
    // Figures are measured only when a capture was read.
    if (result.capture)
        result.figures = FiguresOf(*result.capture, m_basePeriodUs);
    return result;
}

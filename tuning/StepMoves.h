// The assistant's test moves: a trapezoidal move one way, captured at the interval asked for (speed
// command, speed feedback, q current and position error), inside the travel window, each move counted.
// A move goes back towards where the axis stood at the start, so that repeated moves stay in the
// window, and is refused when it would leave it.
#pragma once

#include "CaptureJobs.h"
#include "TuningTypes.h"

#include <optional>

// The move and the capture's time base.
struct MovePlan
{
    int speedRpm = 300;
    int accelCenti = 32767; // r/s² × 100
    int strokeRevolutions = 1;
    int interval = 1; // multiple of the base period
};

struct MoveResult
{
    std::optional<CapturedSamples> capture;
    StepFigures figures;
    uint16_t alarm = 0; // the drive's alarm after the move
    LinkStatus failure; // an exchange that failed (Cancelled when the run was)
    QString refusal;    // why the move was not made
    bool Moved() const { return refusal.isEmpty() && failure.Ok(); }
};

// The figures of a captured speed step, as the scope's readout measures them: the speed feedback
// against the speed command's final value over the whole capture, and the largest position error.
StepFigures FiguresOf(const CapturedSamples& capture, int basePeriodUs);

// The channels every test move captures.
std::array<uint16_t, 4> TestMoveChannels();

class MoveRunner
{
public:
    MoveRunner(JobContext& job, double travelRevolutions, double pulsesPerRevolution, int samplesPerChannel,
               int basePeriodUs);

    // Reads where the axis stands: the centre of the travel window.
    LinkStatus MarkStart();
    // One move as planned, its capture read and measured; waits until the move has ended.
    MoveResult Run(const MovePlan& plan);
    int Moves() const { return m_moves; }

private:
    std::optional<int64_t> ReadPosition(LinkStatus& failure);
    // Waits until register 9 reads 0, at most `limit`; false when it never does.
    bool WaitMoveEnd(std::chrono::milliseconds limit, LinkStatus& failure);

    JobContext& m_job;
    double m_travelPulses;
    double m_pulsesPerRevolution;
    int m_samplesPerChannel;
    int m_basePeriodUs;
    int64_t m_start = 0;
    int m_moves = 0;
};

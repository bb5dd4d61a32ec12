// Identification of the speed loop's plant from the drive's own captures of a speed step: the speed
// command, the speed feedback and the q current. The gain (torque constant over the inertia) and the
// Coulomb friction come from the acceleration against the current, the lumped delay from the closed
// loop's response simulated against the one measured, and a resonance from the current's ringing.
#pragma once

#include "CaptureJobs.h"
#include "LoopModel.h"

#include <vector>

// A capture of a speed step in physical units.
struct SpeedStepSamples
{
    double periodS = 0;
    std::vector<double> command;  // rad/s
    std::vector<double> feedback; // rad/s, as the drive filters it
    std::vector<double> current;  // A, q axis
};

// The speed command, speed feedback and q current of a capture, found by their quantity codes; empty
// vectors for a quantity the capture does not hold.
SpeedStepSamples SpeedStepFrom(const CapturedSamples& capture, int basePeriodUs);

// The plant behind the loop that ran the capture.
PlantEstimate FitPlant(const SpeedStepSamples& step, const LoopSettings& loop);
// Each figure the median of the fits (the resonance the median of those that found one, when most did).
PlantEstimate MedianPlant(const std::vector<PlantEstimate>& fits);
// The frequency (Hz) at which the current rings clearly above its noise once the command has reached
// its speed, between 50 Hz and 1.5 kHz; 0 when it does not.
double ResonanceOf(const SpeedStepSamples& step);
// The frequency (Hz) of a limit cycle in the capture: the current swung beyond half its limit one way
// and the other at least four times in a row, as before a drive trips on it; 0 when there is none.
double LimitCycleOf(const SpeedStepSamples& step, double limitA);

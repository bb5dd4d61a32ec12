// The figures a tuning session judges a step response by, measured on the samples between the two
// cursors of the oscilloscope. The window is taken to start at the step: its first sample is the value
// before the step, and the mean of its last tenth is the value the response settles to.
#pragma once

#include <optional>
#include <span>

struct StepResponse
{
    double initial = 0; // first sample
    double final = 0;   // mean of the last tenth of the window
    double peak = 0;    // the extreme in the direction of the step (the maximum when there is no step)
    double mean = 0;
    // From the first reach of 10 % of the step to the first reach of 90 %, ms; nothing without a step
    // or when 90 % is never reached.
    std::optional<double> riseTime;
    // How far the response goes beyond the final value, in % of the step (0 when it never does);
    // nothing without a step.
    std::optional<double> overshoot;
    // From the window's start until the response enters ±2 % of the step around the final value and
    // stays there, ms; nothing without a step or when it is still outside at the end.
    std::optional<double> settlingTime;
};

// Measures the samples of a window taken every msPerSample; nothing for an empty window. A step smaller
// than a millionth of the largest magnitude in the window counts as no step.
std::optional<StepResponse> MeasureStep(std::span<const double> samples, double msPerSample);

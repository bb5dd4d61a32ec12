// The figures a tuning session judges a step response by, measured on a window of samples that is
// taken to start at the step: rise time, overshoot and settling time against a reference value. The
// reference is the command's final value when the command that drove the response was captured too
// (the response is measured against what it was asked to reach), otherwise the mean of the window's
// last tenth, where the response is taken to have settled. A window whose step is no larger than five
// times its noise has no step and gives no figures.
#pragma once

#include <optional>
#include <span>

struct StepResponse
{
    enum class Reference
    {
        Command,     // the command's final value
        SettledMean, // the mean of the last tenth of the window
    };

    double initial = 0; // before the step: the mean of the leading samples within the noise of the first
    double final = 0;   // the reference value
    Reference reference = Reference::SettledMean;
    double peak = 0; // the extreme in the direction of the step (the maximum when there is no step)
    double mean = 0;
    double noise = 0; // standard deviation of the sample-to-sample noise, from the second differences
    bool hasStep = false;
    // From the first reach of 10 % of the step to the first reach of 90 %, ms; nothing without a step
    // or when 90 % is never reached.
    std::optional<double> riseTime;
    // How far the response goes beyond the reference, in % of the step (0 when it never does); nothing
    // without a step.
    std::optional<double> overshoot;
    // From the window's start until the response enters ±2 % of the step around the reference and
    // stays there, ms; nothing without a step or when it is still outside at the end.
    std::optional<double> settlingTime;
};

// How much larger than the noise a step must be to count.
inline constexpr double kStepNoiseRatio = 5;
// The band around the reference a response settles into, as a share of the step.
inline constexpr double kSettlingBand = 0.02;

// Measures the samples of a window taken every msPerSample against the command's final value when
// given, else against the settled mean; nothing for an empty window.
std::optional<StepResponse> MeasureStep(std::span<const double> samples, double msPerSample,
                                        std::optional<double> commandFinal = std::nullopt);

// From the window's start until the samples enter `band` (a share of the step) around the response's
// reference and stay there, ms; nothing when still outside at the end.
std::optional<double> SettlingTime(std::span<const double> samples, const StepResponse& response,
                                   double msPerSample, double band = kSettlingBand);

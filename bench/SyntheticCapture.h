// A capture of four quantities as a tuning session sees them, computed rather than sampled: a speed
// command stepping up and back down, the speed feedback answering as a lightly damped second-order
// loop with a little noise, the q-axis current pushing through each step and the bus voltage sagging
// under it. The benchmark and the demonstration program hand it to the oscilloscope as the run-test
// page hands over a finished capture.
#pragma once

#include "CaptureJobs.h"
#include "Cscope.h"
#include "Quantities.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <utility>

namespace synthetic {

inline constexpr std::array<uint16_t, 4> kCodes{Quantity::SpeedCommand, Quantity::SpeedFeedback,
                                                Quantity::QCurrent, Quantity::BusVoltage};

// A capture of the four channels, `points` samples each, over `spanMs`.
inline CapturedSamples Capture(int points, double spanMs, uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 1);
    const double damping = 0.35;
    const double natural = 2 * std::numbers::pi * 0.04; // rad/ms: 40 Hz
    const double damped = natural * std::sqrt(1 - damping * damping);
    // The unit step response of the speed loop, t ms after the step.
    const auto response = [&](double t) {
        if (t < 0)
            return 0.0;
        return 1 - std::exp(-damping * natural * t) / std::sqrt(1 - damping * damping) *
                       std::sin(damped * t + std::acos(damping));
    };
    const double up = spanMs * 0.1;
    const double down = spanMs * 0.6;
    CapturedSamples capture;
    capture.samplesPerChannel = points;
    capture.block.channelCodes = kCodes;
    capture.samples.resize(4 * size_t(points));
    const auto sample = [&](int channel, int i) -> int16_t& {
        return capture.samples[size_t(channel) * size_t(points) + size_t(i)];
    };
    for (int i = 0; i < points; ++i) {
        const double t = spanMs * i / points;
        const double command = (t >= up ? 1500.0 : 0.0) - (t >= down ? 1500.0 : 0.0);
        const double feedback = 1500 * (response(t - up) - response(t - down)) + 4 * noise(random);
        const double current =
            900 * (std::exp(-(t - up) / 6) * (t >= up) - std::exp(-(t - down) / 6) * (t >= down)) +
            120 * feedback / 1500 + 8 * noise(random);
        const double bus = 480 - std::fabs(current) / 60 + noise(random);
        sample(0, i) = int16_t(command);
        sample(1, i) = int16_t(std::lround(feedback));
        sample(2, i) = int16_t(std::lround(current));
        sample(3, i) = int16_t(std::lround(bus));
    }
    return capture;
}

// Hands the capture to the scope as the run-test page hands over a finished one, every box checked.
inline void HandOver(Cscope& scope, CapturedSamples capture, int64_t spanMs)
{
    scope.HandOver(std::move(capture), {true, true, true, true}, spanMs);
}

} // namespace synthetic

// A capture of four quantities as a tuning session sees them, computed rather than sampled: a speed
// command stepping up and back down, the speed feedback answering as a lightly damped second-order
// loop with a little noise, the q-axis current pushing through each step and the bus voltage sagging
// under it. The benchmark and the demonstration program hand it to the oscilloscope as the run-test
// page hands over a finished capture.
#pragma once

#include "Cscope.h"
#include "Quantities.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace synthetic {

inline constexpr std::array<uint16_t, 4> kCodes{Quantity::SpeedCommand, Quantity::SpeedFeedback,
                                                Quantity::QCurrent, Quantity::BusVoltage};

// Samples of the four channels, `points` each, over `spanMs`.
inline std::array<std::vector<float>, 4> Capture(int points, double spanMs, uint32_t seed)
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
    std::array<std::vector<float>, 4> channels;
    for (int i = 0; i < points; ++i) {
        const double t = spanMs * i / points;
        const double command = (t >= up ? 1500.0 : 0.0) - (t >= down ? 1500.0 : 0.0);
        const double feedback = 1500 * (response(t - up) - response(t - down)) + 4 * noise(random);
        const double current =
            900 * (std::exp(-(t - up) / 6) * (t >= up) - std::exp(-(t - down) / 6) * (t >= down)) +
            120 * feedback / 1500 + 8 * noise(random);
        const double bus = 480 - std::fabs(current) / 60 + noise(random);
        channels[0].push_back(float(command));
        channels[1].push_back(float(std::round(feedback)));
        channels[2].push_back(float(std::round(current)));
        channels[3].push_back(float(std::round(bus)));
    }
    return channels;
}

// Hands the capture to the scope as the run-test page hands over a finished one.
inline void HandOver(Cscope& scope, const std::array<std::vector<float>, 4>& channels, int64_t spanMs)
{
    const int points = int(channels[0].size());
    for (int channel = 1; channel <= 4; ++channel) {
        scope.SetChannelCode(channel, kCodes[size_t(channel - 1)]);
        scope.SetChannelRange(channel, -5, 5);
    }
    scope.SetIndexRange(0, points);
    scope.SetPointCount(uint16_t(points));
    scope.SetTimeRange(0, spanMs);
    scope.ClearTraces();
    for (int channel = 1; channel <= 4; ++channel) {
        scope.SetChannelVisible(channel, true);
        const std::vector<float>& samples = channels[size_t(channel - 1)];
        for (int i = 0; i < points; ++i)
            scope.AddPoint(channel, i, samples[size_t(i)]);
    }
}

} // namespace synthetic

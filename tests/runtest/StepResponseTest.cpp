// The step-response figures against first- and second-order responses whose rise, overshoot and
// settling are known or found here on a fine grid.
#include "StepResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace {

using Response = std::function<double(double)>; // unit step response at t ms

// A step from `from` to `to` sampled every msPerSample over the window.
std::vector<double> Sampled(const Response& response, double from, double to, double msPerSample,
                            double windowMs)
{
    std::vector<double> samples;
    for (int i = 0; i * msPerSample <= windowMs + 1e-9; ++i)
        samples.push_back(from + (to - from) * response(i * msPerSample));
    return samples;
}

Response FirstOrder(double tauMs)
{
    return [tauMs](double t) { return 1 - std::exp(-t / tauMs); };
}

Response SecondOrder(double damping, double naturalHz)
{
    const double wn = 2 * std::numbers::pi * naturalHz / 1000; // rad/ms
    const double wd = wn * std::sqrt(1 - damping * damping);
    const double phase = std::acos(damping);
    return [=](double t) {
        return 1 - std::exp(-damping * wn * t) / std::sqrt(1 - damping * damping) * std::sin(wd * t + phase);
    };
}

// The figures of a unit response found on a fine grid: first reach of 10 % and 90 %, the peak and the
// last time outside ±2 %.
struct Expected
{
    double rise;
    double overshoot;
    double settling;
};

Expected Scan(const Response& response, double windowMs)
{
    constexpr double kFine = 1e-3;
    double t10 = -1;
    double t90 = -1;
    double peak = 0;
    double lastOutside = 0;
    for (int i = 0; i * kFine <= windowMs; ++i) {
        const double t = i * kFine;
        const double y = response(t);
        if (t10 < 0 && y >= 0.1)
            t10 = t;
        if (t90 < 0 && y >= 0.9)
            t90 = t;
        peak = std::max(peak, y);
        if (std::fabs(y - 1) > 0.02)
            lastOutside = t;
    }
    return {t90 - t10, (peak - 1) * 100, lastOutside};
}

TEST(StepResponse, FirstOrderRisesInTauLnNineAndSettlesInTauLnFifty)
{
    const double tau = 5;
    const double ms = 0.1;
    for (const auto& [from, to] :
         {std::pair{0.0, 1000.0}, std::pair{500.0, 100.0}, std::pair{-20.0, 380.0}}) {
        const std::vector<double> samples = Sampled(FirstOrder(tau), from, to, ms, 20 * tau);
        const std::optional<StepResponse> step = MeasureStep(samples, ms);
        ASSERT_TRUE(step);
        SCOPED_TRACE(to);
        EXPECT_DOUBLE_EQ(step->initial, from);
        EXPECT_NEAR(step->final, to, std::fabs(to - from) * 1e-6);
        ASSERT_TRUE(step->riseTime && step->overshoot && step->settlingTime);
        EXPECT_NEAR(*step->riseTime, tau * std::log(9.0), ms / 10);
        EXPECT_NEAR(*step->overshoot, 0, 1e-3); // the last samples still creep above the final mean
        EXPECT_NEAR(*step->settlingTime, tau * std::log(50.0), ms / 10);
        EXPECT_NEAR(step->peak, to, std::fabs(to - from) * 1e-6);
    }
}

TEST(StepResponse, SecondOrderOvershootAndSettlingMatchTheResponse)
{
    const double ms = 0.05;
    const double window = 600; // long enough for the lightest damping to die out below 10^-4
    for (const double damping : {0.15, 0.3, 0.5, 0.7}) {
        SCOPED_TRACE(damping);
        const Response response = SecondOrder(damping, 20);
        const Expected expected = Scan(response, window);
        // The textbook overshoot of a second-order system.
        ASSERT_NEAR(expected.overshoot,
                    100 * std::exp(-damping * std::numbers::pi / std::sqrt(1 - damping * damping)), 0.01);
        for (const auto& [from, to] : {std::pair{0.0, 200.0}, std::pair{300.0, -100.0}}) {
            const std::optional<StepResponse> step = MeasureStep(Sampled(response, from, to, ms, window), ms);
            ASSERT_TRUE(step && step->riseTime && step->overshoot && step->settlingTime);
            EXPECT_NEAR(*step->riseTime, expected.rise, ms / 5);
            EXPECT_NEAR(*step->overshoot, expected.overshoot, 0.05);
            EXPECT_NEAR(*step->settlingTime, expected.settling, ms);
            EXPECT_NEAR(step->peak, from + (to - from) * (1 + expected.overshoot / 100),
                        std::fabs(to - from) * 1e-3);
        }
    }
}

// Overshoot against the command's final value: a response of 8.4 % overshoot whose window ends while
// it still rings above the command. Taken against the mean of the last tenth, the same samples give a
// smaller figure, because that mean lies above the command.
TEST(StepResponse, AgainstTheCommandTheOvershootIsTheResponsesOwn)
{
    const double damping = 0.619; // 8.4 % overshoot
    const double ms = 0.1;
    const std::vector<double> samples = Sampled(SecondOrder(damping, 20), 0, 150, ms, 40);
    const std::optional<StepResponse> command = MeasureStep(samples, ms, 150.0);
    ASSERT_TRUE(command && command->overshoot);
    EXPECT_EQ(command->reference, StepResponse::Reference::Command);
    EXPECT_NEAR(*command->overshoot, 8.4, 0.1);
    const std::optional<StepResponse> mean = MeasureStep(samples, ms);
    ASSERT_TRUE(mean && mean->overshoot);
    EXPECT_EQ(mean->reference, StepResponse::Reference::SettledMean);
    EXPECT_LT(*mean->overshoot, 7.5);
}

// Noise without a step is no step, whatever the reference: no figures at all. A step of eight times
// the noise is one.
TEST(StepResponse, AStepWithinFiveTimesTheNoiseIsNone)
{
    std::vector<double> noise;
    uint32_t state = 12345;
    for (int i = 0; i < 500; ++i) {
        state = state * 1664525u + 1013904223u; // a fixed sequence, uniform in ±5
        noise.push_back(1000 + double(state >> 8) / double(1u << 24) * 10 - 5);
    }
    for (const std::optional<double> command : {std::optional<double>(), std::optional<double>(1001.0)}) {
        const std::optional<StepResponse> step = MeasureStep(noise, 1, command);
        ASSERT_TRUE(step);
        EXPECT_FALSE(step->hasStep);
        EXPECT_FALSE(step->riseTime);
        EXPECT_FALSE(step->overshoot);
        EXPECT_FALSE(step->settlingTime);
        EXPECT_NEAR(step->noise, 10 / std::sqrt(12.0), 0.7); // the deviation of a uniform ±5
    }
    std::vector<double> stepped = noise;
    for (size_t i = 100; i < stepped.size(); ++i)
        stepped[i] += 8 * 10 / std::sqrt(12.0);
    const std::optional<StepResponse> step = MeasureStep(stepped, 1);
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->hasStep);
}

TEST(StepResponse, NoStepGivesOnlyPeakAndMean)
{
    const std::optional<StepResponse> step =
        MeasureStep(std::vector<double>{4, 6, 5, 3, 5, 4, 6, 5, 4, 4}, 1);
    ASSERT_TRUE(step);
    EXPECT_FALSE(step->hasStep);
    EXPECT_FALSE(step->riseTime);
    EXPECT_FALSE(step->overshoot);
    EXPECT_FALSE(step->settlingTime);
    EXPECT_EQ(step->peak, 6);
    EXPECT_DOUBLE_EQ(step->mean, 4.6);
}

TEST(StepResponse, AResponseStillMovingAtTheEndHasNotSettled)
{
    std::vector<double> ramp;
    for (int i = 0; i <= 100; ++i)
        ramp.push_back(i);
    const std::optional<StepResponse> step = MeasureStep(ramp, 0.5);
    ASSERT_TRUE(step && step->riseTime);
    EXPECT_FALSE(step->settlingTime);
    // final: the mean of the last ten samples, 95.5; 10 % and 90 % of it are reached at 9.55 and 85.95.
    EXPECT_NEAR(*step->riseTime, (85.95 - 9.55) * 0.5, 1e-9);
}

TEST(StepResponse, EmptyWindowMeasuresNothing)
{
    EXPECT_FALSE(MeasureStep({}, 1));
}

} // namespace

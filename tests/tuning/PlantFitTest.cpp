// The identification against captures of known plants: synthetic ones from the loop model itself with
// a known gain, friction and delay, and the simulated drive's own, whose inertia, friction and
// resonance are set, all in-process.
#include "PlantFit.h"
#include "DriveModelFixture.h"
#include "DriveRegisters.h"
#include "Quantities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace std::chrono_literals;
using namespace DriveRegister;

constexpr double kTwoPi = 2 * std::numbers::pi;

// A speed step of 600 rpm at 200 r/s², 500 samples of 100 µs.
std::vector<double> StepCommand(double periodS = 1e-4)
{
    std::vector<double> command;
    for (int i = 0; i < 500; ++i)
        command.push_back(std::min(600 * kTwoPi / 60, 200 * kTwoPi * i * periodS));
    return command;
}

LoopSettings TestLoop()
{
    LoopSettings loop;
    loop.speedKp = 0.15;
    loop.speedKi = 1.5;
    loop.speedFeedForward = 1;
    loop.speedFilterS = 5e-4;
    loop.torqueFilterS = 5e-4;
    loop.currentLimitA = 3;
    return loop;
}

// The gain, friction and delay come back from a capture the model made with them, its current
// measured with noise of ±10 mA and its speed in whole rpm, as the drive samples them: the gain within
// 10 %, the friction within a fifth (and 20 mA), the delay within 0.15 ms.
TEST(PlantFit, FindsTheGainFrictionAndDelayOfAKnownPlant)
{
    struct Case
    {
        double gain;
        double coulombA;
        double delayS;
    };
    const Case cases[] = {{2500, 0.1, 0.4e-3}, {800, 0.3, 0.8e-3}, {240, 0.05, 1.5e-3}};
    uint32_t noise = 99;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        const PlantEstimate truth{c.gain, c.coulombA, c.delayS, 0, 0};
        SpeedStepSamples step;
        step.periodS = 1e-4;
        step.command = StepCommand();
        const SimulatedResponse response = SimulateLoop(truth, TestLoop(), step.command, step.periodS, 1e-5);
        for (size_t i = 0; i < response.speed.size(); ++i) {
            noise = noise * 1664525u + 1013904223u;
            step.feedback.push_back(std::round(response.speed[i] * 60 / kTwoPi) * kTwoPi / 60);
            step.current.push_back(response.current[i] +
                                   (double(noise >> 8) / double(1u << 24) - 0.5) * 0.02);
        }
        const PlantEstimate fit = FitPlant(step, TestLoop());
        EXPECT_NEAR(fit.gain, c.gain, 0.1 * c.gain);
        EXPECT_NEAR(fit.coulombA, c.coulombA, 0.2 * c.coulombA + 0.02);
        EXPECT_NEAR(fit.delayS, c.delayS, 0.15e-3);
        EXPECT_EQ(fit.resonanceHz, 0) << "no ringing where there is none";
    }
}

class SimulatedCapture : public SimDriveModel
{
protected:
    // A speed step on the speed loop alone, as the assistant's moves run it.
    SpeedStepSamples Step(int speedKp, int speedKi, int accelCenti = 20000)
    {
        WriteBlock(SpeedKp, {uint16_t(speedKp), uint16_t(speedKi), 100});
        Write(PositionKp, 0);
        WriteBlock(MoveDwell, {0, 600});
        WriteBlock(MoveAccel, {uint16_t(accelCenti), 20, 0, 1, 0});
        WriteBlock(ChannelCode1, {Quantity::SpeedCommand, Quantity::SpeedFeedback, Quantity::QCurrent, 0});
        Write(SampleInterval, 2);
        Write(Capture, 1);
        Write(TestMove, 1);
        now += 100ms;
        CapturedSamples capture;
        capture.samplesPerChannel = 500;
        capture.block.channelCodes = {Quantity::SpeedCommand, Quantity::SpeedFeedback, Quantity::QCurrent, 0};
        capture.block.sampleInterval = 2;
        capture.samples.resize(4 * 500); // four channels of 500
        for (int k = 0; k < 3; ++k) {
            for (int b = 0; b < 10; ++b) {
                const std::vector<uint16_t> block = ReadBlock(SampleMemory::BlockAddress(k, b), 50);
                std::copy(block.begin(), block.end(), capture.samples.begin() + k * 500 + b * 50);
            }
        }
        Write(TestMove, 0);
        now += 2s;
        return SpeedStepFrom(capture, 100);
    }

    LoopSettings Loop()
    {
        RegisterValues registers;
        for (uint16_t address : {SpeedKp, SpeedKi, PositionKp, SpeedFeedForward, SpeedFeedbackFilter,
                                 TorqueCommandFilter, NotchFrequency, NotchWidth, RatedCurrent, CurrentLimit})
            registers[address] = Read(address);
        return LoopSettings::FromRegisters(registers);
    }
};

// The simulated drive's plant: torque constant 0.15 N m/A over the rotor's 3·10⁻⁵ kg m² and the load,
// Coulomb friction 0.015 N m (0.1 A) times the friction factor.
TEST_F(SimulatedCapture, TheSimulatedMachinesGainAndFrictionComeBack)
{
    struct Case
    {
        double inertiaRatio;
        double friction;
    };
    for (const Case c : {Case{1, 1}, Case{5, 3}, Case{20, 1}}) {
        SCOPED_TRACE(c.inertiaRatio);
        PlantSettings plant;
        plant.load.inertiaRatio = c.inertiaRatio;
        plant.load.friction = c.friction;
        drive = MakeModel({}, BuiltInParameters(), {}, plant);
        const SpeedStepSamples step = Step(800, 100, c.inertiaRatio > 10 ? 5000 : 20000);
        const PlantEstimate fit = FitPlant(step, Loop());
        const double gain = 0.15 / (3e-5 * (1 + c.inertiaRatio));
        EXPECT_NEAR(fit.gain, gain, 0.08 * gain);
        EXPECT_NEAR(fit.coulombA, 0.1 * c.friction, 0.03 * c.friction + 0.02);
        // The drive's own lags beyond its two filters: one loop period and its current loop.
        EXPECT_GT(fit.delayS, 0.1e-3);
        EXPECT_LT(fit.delayS, 1.2e-3);
    }
}

// A second loop period of computation delay shows as a longer delay.
TEST_F(SimulatedCapture, ALongerComputationDelayIsFound)
{
    const SpeedStepSamples oneStep = Step(800, 100);
    const PlantEstimate one = FitPlant(oneStep, Loop());
    PlantSettings slower;
    slower.loopDelaySamples = 2;
    drive = MakeModel({}, BuiltInParameters(), {}, slower);
    const SpeedStepSamples twoStep = Step(800, 100);
    const PlantEstimate two = FitPlant(twoStep, Loop());
    EXPECT_NEAR(two.delayS - one.delayS, 0.1e-3, 0.08e-3);
}

// The resonant load rings at a gain that excites it (and trips a little later); the rigid one at that
// gain does not ring.
TEST_F(SimulatedCapture, AResonanceIsFoundWhereTheCurrentRings)
{
    drive = MakeModel({}, BuiltInParameters(), {}, {.load = *LoadPreset(QStringLiteral("resonant"))});
    const double resonance = ResonanceOf(Step(1600, 100));
    EXPECT_NEAR(resonance, 270, 40);
    drive = MakeModel({}, BuiltInParameters(), {}, {.load = *LoadPreset(QStringLiteral("medium"))});
    EXPECT_EQ(ResonanceOf(Step(1600, 100)), 0);
}

TEST(PlantFit, TheMedianOfThreeFitsTakesEachFigureApart)
{
    const PlantEstimate median =
        MedianPlant({{1000, 0.1, 5e-4, 0, 0}, {1200, 0.3, 3e-4, 260, 0}, {900, 0.2, 4e-4, 280, 0}});
    EXPECT_EQ(median.gain, 1000);
    EXPECT_EQ(median.coulombA, 0.2);
    EXPECT_EQ(median.delayS, 4e-4);
    EXPECT_EQ(median.resonanceHz, 270) << "two of three found one";
    EXPECT_EQ(MedianPlant({{1000, 0.1, 5e-4, 0, 0}, {1, 1, 1, 0, 0}, {1, 1, 1, 300, 0}}).resonanceHz, 0);
}

} // namespace

// The simulated motor's dynamics as a tuning engineer meets them: the speed loop's gain against its
// delays and filters, a load on a compliant coupling and the notch that calms it, the current limit,
// and the protections that keep watching when a test has stopped.
#include "DriveModelFixture.h"
#include "Quantities.h"
#include "StepResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace std::chrono_literals;
using namespace DriveRegister;

// A speed step of the speed loop alone (no position gain, the whole speed fed forward), captured at
// 100 µs a sample: speed command, speed feedback and q current.
struct SpeedStepCapture
{
    std::vector<double> command;
    std::vector<double> feedback;
    std::vector<double> current;
    uint16_t alarm = 0;

    std::optional<StepResponse> Response() const
    {
        return MeasureStep(feedback, 0.1 * interval, command.back());
    }
    int interval = 1;
};

class SimMotor : public SimDriveModel
{
protected:
    std::vector<double> Samples(int channel, int count)
    {
        std::vector<double> samples;
        for (int first = 0; first < count; first += SampleMemory::BlockSize) {
            const auto n = uint16_t(std::min<int>(SampleMemory::BlockSize, count - first));
            for (uint16_t v :
                 ReadBlock(SampleMemory::BlockAddress(channel, first / SampleMemory::BlockSize), n))
                samples.push_back(int16_t(v));
        }
        return samples;
    }

    // Speed loop gains written, then a step to `rpm` at the highest acceleration the register takes,
    // over `stroke` revolutions.
    SpeedStepCapture SpeedStep(int kp, int ki, int rpm = 150, int interval = 1, int stroke = 1)
    {
        EXPECT_EQ(WriteBlock(SpeedKp, {uint16_t(kp), uint16_t(ki), 100}), ModbusException::None);
        EXPECT_EQ(Write(PositionKp, 0), ModbusException::None);
        EXPECT_EQ(WriteBlock(MoveDwell, {100, uint16_t(rpm)}), ModbusException::None);
        EXPECT_EQ(WriteBlock(MoveAccel, {32767, uint16_t(stroke), 0, 1, 0}), ModbusException::None);
        EXPECT_EQ(WriteBlock(ChannelCode1,
                             {Quantity::SpeedCommand, Quantity::SpeedFeedback, Quantity::QCurrent, 0}),
                  ModbusException::None);
        EXPECT_EQ(Write(SampleInterval, uint16_t(interval)), ModbusException::None);
        EXPECT_EQ(Write(Capture, 1), ModbusException::None);
        EXPECT_EQ(Write(TestMove, 1), ModbusException::None);
        now += std::chrono::microseconds(500 * 100 * interval);
        SpeedStepCapture capture;
        capture.interval = interval;
        EXPECT_EQ(Read(CaptureStatus), 2);
        capture.command = Samples(0, 500);
        capture.feedback = Samples(1, 500);
        capture.current = Samples(2, 500);
        now += 1s;
        capture.alarm = Read(Alarm);
        return capture;
    }

    bool AtRest()
    {
        const int32_t before = Read32(PositionReadout + 2);
        now += 200ms;
        return std::abs(Read32(PositionReadout + 2) - before) <= 1;
    }
};

// The samples' swing about their running mean over ±2 ms: what rings above some hundred hertz.
std::vector<double> Swing(std::span<const double> samples)
{
    constexpr size_t kSpan = 20;
    std::vector<double> swing;
    for (size_t i = kSpan; i + kSpan < samples.size(); ++i) {
        double mean = 0;
        for (size_t j = i - kSpan; j <= i + kSpan; ++j)
            mean += samples[j];
        swing.push_back(samples[i] - mean / double(2 * kSpan + 1));
    }
    return swing;
}

double PeakToPeak(std::span<const double> samples)
{
    const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
    return *high - *low;
}

// The strongest frequency of a swing between 100 Hz and 1 kHz.
double RingingHz(std::span<const double> swing, double msPerSample)
{
    double strongest = 0;
    double frequency = 0;
    for (double hz = 100; hz <= 1000; hz += 5) {
        double re = 0;
        double im = 0;
        for (size_t i = 0; i < swing.size(); ++i) {
            const double phase = 2 * std::numbers::pi * hz * double(i) * msPerSample / 1000;
            re += swing[i] * std::cos(phase);
            im += swing[i] * std::sin(phase);
        }
        if (std::hypot(re, im) > strongest) {
            strongest = std::hypot(re, im);
            frequency = hz;
        }
    }
    return frequency;
}

// A sweep of the speed loop's gain on the default motor: too little gain is sluggish, enough is well
// damped, more rings against the loop's delays and filters, and too much sets up an oscillation from
// one current limit to the other, which the drive trips on.
TEST_F(SimMotor, ASpeedGainSweepGoesFromSluggishThroughDampedAndRingingToAnAlarm)
{
    struct Case
    {
        int kp;
        const char* character;
        double minRiseMs;
        double maxRiseMs;
        double minOvershoot;
        double maxOvershoot;
        uint16_t alarm;
    };
    const Case cases[] = {
        {200, "sluggish", 15, 1e9, 0, 10, 0},
        {1600, "well damped", 0, 8, 0, 6, 0},
        {4000, "ringing", 0, 8, 12, 60, 0},
        {9600, "tripping", 0, 0, 0, 0, DriveAlarm::FollowingError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        drive = MakeModel();
        const SpeedStepCapture capture = SpeedStep(c.kp, 100);
        EXPECT_EQ(capture.alarm, c.alarm);
        if (c.alarm != 0) {
            EXPECT_EQ(Read(TestMove), 0);
            EXPECT_TRUE(AtRest()) << "the motor coasts to rest with the bridge off";
            continue;
        }
        const std::optional<StepResponse> step = capture.Response();
        ASSERT_TRUE(step && step->hasStep && step->overshoot);
        const double rise = step->riseTime.value_or(1e9);
        EXPECT_GE(rise, c.minRiseMs);
        EXPECT_LE(rise, c.maxRiseMs);
        EXPECT_GE(*step->overshoot, c.minOvershoot);
        EXPECT_LE(*step->overshoot, c.maxOvershoot);
    }
}

// The resonant load rings near its resonance at a moderate gain and goes unstable at a higher one,
// unless the notch takes the resonance out of the loop.
TEST_F(SimMotor, TheResonantLoadRingsNearItsResonanceAndTheNotchCalmsIt)
{
    const PlantSettings resonant{.load = *LoadPreset(QStringLiteral("resonant"))};
    drive = MakeModel({}, BuiltInParameters(), {}, resonant);
    const SpeedStepCapture ringing = SpeedStep(1400, 100);
    EXPECT_EQ(ringing.alarm, 0);
    // Once the speed is reached, the current swings near the coupling's resonance (the loop's own
    // stiffness raises it a little).
    const std::vector<double> cruise = Swing({ringing.current.begin() + 150, ringing.current.end()});
    EXPECT_NEAR(RingingHz(cruise, 0.1), 270, 40);

    drive = MakeModel({}, BuiltInParameters(), {}, resonant);
    EXPECT_EQ(SpeedStep(2400, 100).alarm, DriveAlarm::FollowingError);
    EXPECT_TRUE(AtRest());

    drive = MakeModel({}, BuiltInParameters(), {}, resonant);
    ASSERT_EQ(WriteBlock(NotchFrequency, {250, 2}), ModbusException::None);
    const SpeedStepCapture notched = SpeedStep(2400, 100);
    EXPECT_EQ(notched.alarm, 0);
    EXPECT_LT(PeakToPeak(Swing({notched.current.begin() + 150, notched.current.end()})), 300);
}

// Conditional integration: while the current stands at its limit, the speed loop's integrator takes
// no more error, so a move the current cannot keep up with ends without a large overshoot.
TEST_F(SimMotor, AtTheCurrentLimitTheIntegratorDoesNotWindUp)
{
    drive = MakeModel({}, BuiltInParameters(), {}, {.load = *LoadPreset(QStringLiteral("heavy"))});
    const SpeedStepCapture capture = SpeedStep(3200, 3000, 600, 4, 20);
    const double highest = *std::max_element(capture.current.begin(), capture.current.end());
    EXPECT_GT(highest, 2900) << "the acceleration asks for more than the current limit";
    EXPECT_LT(highest, 3150) << "the current loop's overshoot over the limit stays small";
    const std::optional<StepResponse> step = capture.Response();
    ASSERT_TRUE(step && step->overshoot);
    EXPECT_LT(*step->overshoot, 15);
}

// A heavy load on a loop of next to no proportional and much integral gain swings from one current
// limit to the other at some tens of hertz. Stopped before the drive has seen enough of it, it goes
// on swinging about the held position, and the watch, still on, trips; run on, its speed passes an
// over-speed limit set just above the move's. Either alarm turns the bridge off and the motor coasts
// to rest.
TEST_F(SimMotor, TheProtectionsKeepWatchingAfterAStopAndAlarmsBringTheMotorToRest)
{
    struct Case
    {
        const char* watch;
        uint16_t overSpeedLimit;
        std::optional<std::chrono::milliseconds> stopAfter;
        uint16_t alarm;
    };
    const Case cases[] = {
        {"oscillation after the stop", 3300, 100ms, DriveAlarm::FollowingError},
        {"speed beyond the limit", 640, std::nullopt, DriveAlarm::OverSpeed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.watch);
        drive = MakeModel({}, BuiltInParameters(), {}, {.load = *LoadPreset(QStringLiteral("heavy"))});
        ASSERT_EQ(Write(OverSpeedLimit, c.overSpeedLimit), ModbusException::None);
        ASSERT_EQ(WriteBlock(SpeedKp, {50, 30000}), ModbusException::None);
        ASSERT_EQ(WriteBlock(MoveDwell, {100, 600}), ModbusException::None);
        ASSERT_EQ(WriteBlock(MoveAccel, {5000, 20, 0, 1, 0}), ModbusException::None);
        ASSERT_EQ(Write(TestMove, 1), ModbusException::None);
        if (c.stopAfter) {
            now += *c.stopAfter;
            ASSERT_EQ(Write(TestMove, 0), ModbusException::None);
            EXPECT_EQ(Read(Alarm), 0);
        }
        now += 2s;
        EXPECT_EQ(Read(Alarm), c.alarm);
        EXPECT_EQ(Read(TestMove), 0);
        EXPECT_TRUE(AtRest());
    }
}

TEST_F(SimMotor, NoTestStartsWhileAnAlarmStandsAndClearingItHoldsThePosition)
{
    ASSERT_TRUE(drive->RaiseAlarm(9));
    EXPECT_EQ(Write(TestMove, 1), ModbusException::SlaveDeviceFailure);
    EXPECT_EQ(Write(CurrentTest, 1), ModbusException::SlaveDeviceFailure);
    EXPECT_EQ(Write(TestMove, 0), ModbusException::None) << "a stop is always taken";
    ASSERT_EQ(Write(Alarm, 0), ModbusException::None);
    ASSERT_EQ(Write(TestMove, 1), ModbusException::None);
    EXPECT_EQ(Read(TestMove), 1);
}

TEST(SimLoadPresets, NameTheirMachines)
{
    EXPECT_EQ(LoadPreset(QStringLiteral("light")), LoadSettings{});
    EXPECT_EQ(LoadPreset(QStringLiteral("heavy"))->inertiaRatio, 20);
    EXPECT_GT(LoadPreset(QStringLiteral("resonant"))->resonanceHz, 0);
    EXPECT_FALSE(LoadPreset(QStringLiteral("Heavy")));
    EXPECT_EQ(LoadPresetNames(), QStringLiteral("light, medium, heavy, resonant"));
}

} // namespace

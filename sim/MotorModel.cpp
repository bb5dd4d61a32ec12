/*
 * Advances the motor, its load and the drive's loops in fixed 50 µs steps, and derives every
 * quantity the drive reads from that state. AdvanceTo calls Step once per step. Step moves the
 * winding and rotor under the voltage the current loop chose earlier, runs the position and speed
 * loops on multiples of the loop period, and then runs the current loop. WatchEncoder records when
 * each count edge was crossed, and MeasuredRawSpeed uses those edges at each loop sample. The
 * command comes from CommandAt, which builds the trapezoid from MoveProfile or, after a stop, from
 * StoppingProfile.
 */
#include "MotorModel.h"

#include "DriveRegisters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// One model step in seconds: 50 / 1e6 = 5e-5 s.
constexpr double kStepS = MotorModel::kStepUs / 1e6;

// The 60 mm closed-loop motor's winding on a 48 V supply (its rotor is in Mechanics).
constexpr double kTorqueConstant = 0.15; // N m/A, and V s/rad of back-EMF
constexpr double kResistance = 0.8;      // Ω
constexpr double kInductance = 2e-3;     // H
constexpr double kBusVolts = 48;
// 0.95 × 48 = 45.6 V, the bound on both the current loop's integrator and its output.
constexpr double kMaxVolts = 0.95 * kBusVolts; // the bridge's usable share
constexpr int kPolePairs = 50;
constexpr double kBusDeciVolts = 480;     // 48.0 V supply, as the bus voltage quantity counts
// At 2 A the bus sample drops from 480 to 470, that is, from 48.0 V to 47.0 V.
constexpr double kDeciVoltsPerAmpere = 5; // supply sag under load

// What one unit of a current-loop register is worth.
constexpr double kCurrentKpUnit = 3e-3; // V/A
constexpr double kCurrentKiUnit = 4.0;  // V/(A s)

// The acceleration quantity is the filtered speed's difference, filtered again.
constexpr double kAccelFilterS = 2e-3;

// The current test's step comes this long after its start, so that a capture started with it shows
// the current before the step.
constexpr int64_t kCurrentStepDelayUs = 1000;
// A motor at rest only settles: a long gap is stepped for its last second alone.
constexpr int64_t kIdleSettleUs = 1'000'000;

int16_t Saturate16(double value)
{
    // Rounds to the nearest integer before clamping, so 40000.4 gives 32767 and -0.6 gives -1.
    return static_cast<int16_t>(std::clamp(std::lround(value), long{INT16_MIN}, long{INT16_MAX}));
}

// The low 16 bits of a pulse count, as the drive's 16-bit capture channels hold positions.
int16_t Wrap16(int64_t value)
{
    // Keeps only the low 16 bits, so 70000 pulses read as 4464.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFF));
}

double RevolutionsPerSecondToRpm(double velocity)
{
    return velocity * 60.0;
}

double RadiansPerSecondToRpm(double speed)
{
    // 2π rad/s is one revolution per second, which is 60 rpm.
    return speed * 60.0 / kTwoPi;
}

// A pure bit mixer, so equal inputs always give equal outputs and the noise repeats exactly from
// run to run.
uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace

MotorModel::MotorModel(uint32_t seed, const PlantSettings& plant)
    : m_seed(seed), m_plant(plant), m_mechanics(plant.load)
{
    // Rounds the period down to a whole number of steps, with one step as the minimum: 130 becomes
    // 100, and 30 or any negative value becomes 50.
    m_plant.loopPeriodUs = int(std::max<int64_t>(plant.loopPeriodUs - plant.loopPeriodUs % kStepUs, kStepUs));
    m_plant.loopDelaySamples = std::clamp(plant.loopDelaySamples, 0, 2);
    m_loopPeriodS = m_plant.loopPeriodUs / 1e6;
    // The acceleration filter is stepped once per loop period, not once per model step.
    m_accelFilter.Configure(kAccelFilterS, m_loopPeriodS);
    m_computationDelay.Configure(m_plant.loopDelaySamples);
    // The loops run with the default ServoSettings until a move or a current test passes the
    // register values.
    ConfigureLoops({});
}

MotorModel::Loops MotorModel::LoopsFrom(const ServoSettings& servo) const
{
    Loops loops;
    loops.positionKp = servo.positionKp * LoopUnit::PositionKp;
    loops.speedKp = servo.speedKp * LoopUnit::SpeedKp;
    loops.speedKi = servo.speedKi * LoopUnit::SpeedKi;
    loops.speedFeedForward = servo.speedFeedForward / 100.0;
    loops.torqueFeedForward = servo.torqueFeedForward / 100.0;
    // An inertiaRatio of 100 % doubles the rotor's inertia, giving 6e-5 kg m².
    loops.estimatedInertia = Mechanics::kRotorInertia * (1 + std::max(servo.inertiaRatio, 0) / 100.0);
    loops.currentLimit =
        std::max(servo.ratedCurrentMa, 0) / 1000.0 * std::clamp(servo.currentLimit, 0, 100) / 100.0;
    loops.currentKp = servo.currentKp * kCurrentKpUnit;
    loops.currentKi = servo.currentKi * kCurrentKiUnit;
    loops.countsPerRevolution = 4 * std::max(servo.encoderLines, 1);
    // Zero or negative means the electronic gear decides: 4000 counts × denominator 1 / numerator
    // 2 gives 2000 pulses per revolution.
    loops.pulsesPerRevolution = servo.pulsesPerRevolution > 0
                                    ? servo.pulsesPerRevolution
                                    : double(loops.countsPerRevolution) * std::max(servo.gearDenominator, 1) /
                                          std::max(servo.gearNumerator, 1);
    return loops;
}

void MotorModel::ConfigureLoops(const ServoSettings& servo)
{
    m_loops = LoopsFrom(servo);
    m_speedFilter.Configure(servo.speedFeedbackFilter * LoopUnit::SpeedFeedbackFilter, m_loopPeriodS);
    m_torqueFilter.Configure(servo.torqueCommandFilter * LoopUnit::TorqueCommandFilter, m_loopPeriodS);
    // The last argument is true once notchHz reaches LoopUnit::NotchOffHz.
    m_notch.Configure(servo.notchHz, LoopUnit::NotchQuality(servo.notchWidth), m_loopPeriodS,
                      servo.notchHz >= LoopUnit::NotchOffHz);
}

void MotorModel::ResetLoopState()
{
    // The speed and acceleration filters are not reset here, so the measured speed carries
    // straight through a disable or an enable.
    m_speedIntegral = 0;
    m_currentCommand = 0;
    m_currentIntegral = 0;
    m_torqueFilter.Reset();
    m_notch.Reset();
    m_computationDelay.Reset();
    m_oscillation.Reset();
}

// --- Time ----------------------------------------------------------------------------------------------

void MotorModel::SkipIdleGap(int64_t tUs)
{
    // Aims one second before tUs after rounding down to a step: tUs = 5,000,030 gives 4,000,000.
    // The model's time only ever moves forward, and the skipped span is never integrated.
    const int64_t settleFrom = tUs - tUs % kStepUs - kIdleSettleUs;
    if (!IsMoving() && !m_currentTest && CommandAtRest() && m_oscillation.Quiet(m_nowUs) &&
        settleFrom > m_nowUs)
        m_nowUs = settleFrom;
}

void MotorModel::AdvanceTo(int64_t tUs, const std::function<void(int64_t)>& afterStep)
{
    // Advancing from 0 to 175 runs steps at 50, 100 and 150, and afterStep sees each of those
    // times.
    const int64_t target = tUs - tUs % kStepUs;
    while (m_nowUs < target) {
        m_nowUs += kStepUs;
        Step();
        if (afterStep)
            afterStep(m_nowUs);
    }
}

// The winding and the rotor move under the voltage decided a step ago; then the drive measures and
// decides the voltage of the step after next.
void MotorModel::Step()
{
    MoveRotor();
    // With a 100 µs loop period this is every other model step. MoveRotor runs first so that the
    // loops sample a rotor that has already moved.
    if (m_nowUs % m_plant.loopPeriodUs == 0)
        RunSpeedAndPositionLoops();
    RunCurrentLoop();
}

void MotorModel::MoveRotor()
{
    // The winding, solved exactly over the step: it stays stable at any inductance.
    const double decay = std::exp(-kResistance * kStepS / kInductance);
    const double backEmf = m_currentTest ? 0 : kTorqueConstant * m_mechanics.MotorSpeed();
    // This is the exact first-order response over one step: decay = exp(-0.02) ≈ 0.980, and the
    // current approaches (V − back-EMF)/R. During the test the back-EMF is taken as zero because
    // the rotor is held.
    m_current = m_current * decay + (m_appliedVolts - backEmf) / kResistance * (1 - decay);
    if (m_currentTest)
        return; // the test aligns the rotor: the current makes no torque
    const double before = m_mechanics.MotorAngle();
    // 3 A gives 0.15 × 3 = 0.45 N m.
    m_mechanics.Step(kTorqueConstant * m_current, kStepS);
    WatchEncoder(before);
}

void MotorModel::WatchEncoder(double angleBefore)
{
    const double countAngle = kTwoPi / m_loops.countsPerRevolution;
    const double after = m_mechanics.MotorAngle();
    // floor makes negative angles count down, so half a count below zero reads as -1.
    const auto count = static_cast<int64_t>(std::floor(after / countAngle));
    if (count == m_edgeCount)
        return;
    // The edge last crossed: the lower boundary of the new count going forward, the upper going back.
    const double edge = (count > m_edgeCount ? double(count) : double(count + 1)) * countAngle;
    const double share =
        after != angleBefore ? std::clamp((edge - angleBefore) / (after - angleBefore), 0.0, 1.0) : 1.0;
    m_edgeCount = count;
    // With now = 1000 µs and share = 0.4, the edge time is 1000 − 50 × 0.6 = 970 µs.
    m_edgeTimeS = (double(m_nowUs) - double(kStepUs) * (1 - share)) / 1e6;
}

double MotorModel::MeasuredRawSpeed()
{
    const double countAngle = kTwoPi / m_loops.countsPerRevolution;
    if (m_edgeCount != m_sampledEdgeCount && m_edgeTimeS > m_sampledEdgeTimeS) {
        m_rawSpeed =
            double(m_edgeCount - m_sampledEdgeCount) * countAngle / (m_edgeTimeS - m_sampledEdgeTimeS);
        m_sampledEdgeCount = m_edgeCount;
        m_sampledEdgeTimeS = m_edgeTimeS;
    } else {
        const double sinceEdge = double(m_nowUs) / 1e6 - m_sampledEdgeTimeS;
        if (sinceEdge > 0)
            m_rawSpeed = std::copysign(std::min(std::fabs(m_rawSpeed), countAngle / sinceEdge), m_rawSpeed);
    }
    return m_rawSpeed;
}

void MotorModel::RunSpeedAndPositionLoops()
{
    const int cpr = m_loops.countsPerRevolution;
    const auto counts = static_cast<int64_t>(std::floor(m_mechanics.MotorAngle() / kTwoPi * cpr));
    // This count is kept for Enable and for the phase currents between samples.
    m_counts = counts;
    const double previousSpeed = m_measuredSpeed;
    m_measuredSpeed = m_speedFilter.Step(MeasuredRawSpeed());
    // The acceleration is the difference of two filtered speeds over one loop period, passed
    // through a filter again.
    m_measuredAccel = m_accelFilter.Step((m_measuredSpeed - previousSpeed) / m_loopPeriodS);

    if (!m_enabled) {
        // The command follows the coasting motor, so that enabling again holds it where it stands.
        m_restPosition = double(counts) / cpr;
        m_currentCommand = 0;
        return;
    }
    if (m_currentTest) {
        // The test current skips the filters, the notch, the limit and the computation delay, and
        // stays 0 until the step time.
        m_currentCommand = m_nowUs >= m_currentTest->stepUs ? m_currentTest->targetA : 0;
        return;
    }
    const Kinematics command = CommandAt(m_nowUs);
    // A command of 1.0 revolution against 3996 counts at 4000 counts per revolution is an error of
    // 4 counts, about 6.28e-3 rad.
    const double positionError = (command.position * cpr - double(counts)) * kTwoPi / cpr; // rad
    const double speedCommand =
        m_loops.speedFeedForward * command.velocity * kTwoPi + m_loops.positionKp * positionError;
    const double feedForward =
        m_loops.torqueFeedForward * m_loops.estimatedInertia * command.accel * kTwoPi / kTorqueConstant;
    const double output = SpeedLoopOutput(speedCommand - m_measuredSpeed, feedForward);
    const double limit = m_loops.currentLimit;
    // The oscillation watch sees the speed loop's output before the torque filter and the notch
    // change it.
    m_oscillation.Observe(output, limit, m_nowUs);
    // The clamp comes after both filters, so neither the torque filter's lag nor the notch can
    // push the command past the limit.
    const double shaped = std::clamp(m_notch.Step(m_torqueFilter.Step(output)), -limit, limit);
    m_currentCommand = m_computationDelay.Step(shaped);
}

double MotorModel::SpeedLoopOutput(double speedError, double feedForward)
{
    const double limit = m_loops.currentLimit;
    const double proportional = m_loops.speedKp * speedError;
    const double candidate = m_speedIntegral + m_loops.speedKi * speedError * m_loopPeriodS;
    const double unclamped = proportional + candidate + feedForward;
    // Conditional integration: at a limit, the integrator takes no error that pushes further into it.
    const bool windsUp = (unclamped > limit && speedError > 0) || (unclamped < -limit && speedError < 0);
    if (!windsUp)
        m_speedIntegral = std::clamp(candidate, -limit, limit);
    return std::clamp(proportional + m_speedIntegral + feedForward, -limit, limit);
}

void MotorModel::RunCurrentLoop()
{
    if (!m_enabled) {
        // The bridge is off and shorts the winding: no voltage, and nothing integrated.
        m_currentIntegral = 0;
        m_appliedVolts = 0;
        m_nextVolts = 0;
        return;
    }
    const double error = m_currentCommand - m_current;
    // The integral is held within ±45.6 V, so it cannot build up more voltage than the bridge can
    // give.
    m_currentIntegral =
        std::clamp(m_currentIntegral + m_loops.currentKi * error * kStepS, -kMaxVolts, kMaxVolts);
    // The voltage chosen in the previous step is applied now, and MoveRotor uses it during the
    // next step. This is the one-step delay between deciding a voltage and applying it.
    m_appliedVolts = m_nextVolts;
    m_nextVolts = std::clamp(m_loops.currentKp * error + m_currentIntegral, -kMaxVolts, kMaxVolts);
}

// --- Commands ------------------------------------------------------------------------------------------

void MotorModel::StartMotion(const MotionSettings& settings, const ServoSettings& servo)
{
    if (!m_enabled)
        return;
    // A new sequence starts from wherever the command is now, even partway through a stopping
    // ramp.
    m_restPosition = CommandAt(m_nowUs).position;
    ConfigureLoops(servo);
    Motion motion;
    motion.settings = settings;
    motion.startUs = m_nowUs;
    motion.basePosition = m_restPosition;
    motion.distance = double(std::max(settings.strokeRevolutions, 1));
    motion.accel = std::max(settings.accelCentiRevPerS2, 1) / 100.0;
    const double speed = std::max(settings.speedRpm, 1) / 60.0;
    // A stroke too short to reach the speed makes a triangle.
    motion.topSpeed = std::min(speed, std::sqrt(motion.accel * motion.distance));
    motion.accelTime = motion.topSpeed / motion.accel;
    const double rampDistance = motion.topSpeed * motion.accelTime; // both ramps together
    motion.cruiseTime = (motion.distance - rampDistance) / motion.topSpeed;
    motion.moveTime = 2 * motion.accelTime + motion.cruiseTime;
    motion.period = motion.moveTime + std::max(settings.dwellMs, 0) / 1000.0;
    m_motion = motion;
}

void MotorModel::StopMotion()
{
    // Only the first stop counts, so stopping again does not restart the deceleration.
    if (m_motion && !m_motion->stopUs)
        m_motion->stopUs = m_nowUs;
}

bool MotorModel::IsMoving() const
{
    if (!m_motion || m_motion->stopUs)
        return false;
    const double elapsed = double(m_nowUs - m_motion->startUs) / 1e6;
    const int repeats = std::max(m_motion->settings.repeatCount, 1);
    // The dwell after the last move is not counted: 1000 repeats of the move above run for 999 ×
    // 0.717 + 0.617 ≈ 716 s.
    return elapsed < (repeats - 1) * m_motion->period + m_motion->moveTime;
}

bool MotorModel::CommandAtRest() const
{
    // A command still on its stopping ramp has nonzero velocity, so it is not at rest even though
    // IsMoving is false.
    return !IsMoving() && CommandAt(m_nowUs).velocity == 0;
}

void MotorModel::StartCurrentTest(int testCurrentMa, const ServoSettings& servo)
{
    if (!m_enabled)
        return;
    ConfigureLoops(servo);
    m_currentTest = CurrentTest{testCurrentMa / 1000.0, m_nowUs + kCurrentStepDelayUs};
    // The speed integral is left unchanged here and is cleared only when the test stops.
    m_currentCommand = 0;
    m_currentIntegral = 0;
}

void MotorModel::StopCurrentTest()
{
    if (!m_currentTest)
        return;
    m_currentTest.reset();
    // The rotor holds where the test found it.
    m_speedIntegral = 0;
}

void MotorModel::Disable()
{
    StopCurrentTest();
    m_motion.reset();
    m_enabled = false;
    ResetLoopState();
}

void MotorModel::Enable()
{
    if (m_enabled)
        return;
    m_enabled = true;
    // Uses the count from the last loop sample, which kept sampling while the motor was disabled.
    m_restPosition = double(m_counts) / m_loops.countsPerRevolution;
    ResetLoopState();
}

// --- The command profile -------------------------------------------------------------------------------

MotorModel::Kinematics MotorModel::MoveProfile(double tau) const
{
    const Motion& m = *m_motion;
    if (tau >= m.moveTime)
        return {m.distance, 0, 0};
    // tau is the time in seconds since this move began. The returned position is in revolutions
    // from the move's own start.
    if (tau < m.accelTime)
        return {0.5 * m.accel * tau * tau, m.accel * tau, m.accel};
    // This is one ramp's distance, half of the rampDistance that StartMotion computes for both
    // ramps.
    const double rampDistance = 0.5 * m.topSpeed * m.accelTime;
    if (tau < m.accelTime + m.cruiseTime)
        return {rampDistance + m.topSpeed * (tau - m.accelTime), m.topSpeed, 0};
    const double left = m.moveTime - tau;
    // Deceleration mirrors the first ramp: with left = 16.7 ms the speed is 100 × 0.0167 ≈ 1.67
    // r/s.
    return {m.distance - 0.5 * m.accel * left * left, m.accel * left, -m.accel};
}

MotorModel::Kinematics MotorModel::CommandAt(int64_t tUs) const
{
    if (!m_motion || tUs < m_motion->startUs)
        return {m_restPosition, 0, 0};
    const Motion& m = *m_motion;
    if (m.stopUs && tUs > *m.stopUs)
        return StoppingProfile(tUs);
    const double elapsed = double(tUs - m.startUs) / 1e6;
    const int repeats = std::max(m.settings.repeatCount, 1);
    // After the last move the index stays on that move, and its profile holds the end position.
    const int64_t move = std::min<int64_t>(static_cast<int64_t>(elapsed / m.period), repeats - 1);
    const double tau = elapsed - double(move) * m.period;

    const double firstDirection = m.settings.reverse ? -1.0 : 1.0;
    const bool backwards = m.settings.roundTrip && move % 2 == 1;
    const double direction = backwards ? -firstDirection : firstDirection;
    // On a round trip, odd moves run back from distance to 0. Otherwise move 3 of 1 revolution
    // each starts 3 revolutions out.
    const double moveStart =
        m.settings.roundTrip ? (backwards ? m.distance : 0.0) : double(move) * m.distance;

    Kinematics k = MoveProfile(tau);
    k.position = m.basePosition + firstDirection * moveStart + direction * k.position;
    k.velocity *= direction;
    k.accel *= direction;
    return k;
}

MotorModel::Kinematics MotorModel::StoppingProfile(int64_t tUs) const
{
    const Motion& m = *m_motion;
    // Evaluating at stopUs itself takes the normal branch because of the strict > check, so this
    // call cannot recurse again.
    const Kinematics atStop = CommandAt(*m.stopUs);
    const double speed = std::fabs(atStop.velocity);
    const double sign = atStop.velocity >= 0 ? 1.0 : -1.0;
    // 1.667 r/s at 100 r/s² stops in 16.7 ms. Because t is capped there, the position stays frozen
    // from then on.
    const double stopTime = speed / m.accel;
    const double t = std::min(double(tUs - *m.stopUs) / 1e6, stopTime);
    Kinematics k;
    k.position = atStop.position + sign * (speed * t - 0.5 * m.accel * t * t);
    k.velocity = sign * (speed - m.accel * t);
    k.accel = t < stopTime ? -sign * m.accel : 0;
    if (t >= stopTime)
        k.velocity = 0;
    return k;
}

// --- What the drive reads ------------------------------------------------------------------------------

int64_t MotorModel::PositionCommand() const
{
    return std::llround(CommandAt(m_nowUs).position * m_loops.pulsesPerRevolution);
}

int64_t MotorModel::PositionFeedback() const
{
    const auto counts = std::floor(m_mechanics.MotorAngle() / kTwoPi * m_loops.countsPerRevolution);
    // The feedback is quantized to whole counts first: 3 counts at 2000 pulses per 4000 counts is
    // 1.5, which rounds to 2 pulses.
    return std::llround(counts * m_loops.pulsesPerRevolution / m_loops.countsPerRevolution);
}

double MotorModel::SpeedFeedbackRpm() const
{
    return RadiansPerSecondToRpm(m_measuredSpeed);
}

double MotorModel::CurrentMa() const
{
    return std::fabs(m_current) * 1000;
}

double MotorModel::Noise(uint16_t code) const
{
    // Depends only on the seed, the quantity code and the model time, so the same quantity sampled
    // at the same time gives the same noise.
    const uint64_t hash = Mix(Mix(m_seed ^ (uint64_t{code} << 40)) ^ static_cast<uint64_t>(m_nowUs));
    return double(hash >> 11) * (2.0 / 9007199254740992.0) - 1.0; // 53 random bits to -1 .. 1
}

// A phase's current from the q current: the winding's field leads the rotor's electrical angle by a
// quarter turn; phase B lags phase A by a quarter turn.
double MotorModel::PhaseCurrentA(double electricalShift) const
{
    // Uses the count from the last loop sample: 50 pole pairs make 50 electrical turns per
    // mechanical turn.
    const double electricalAngle = kPolePairs * double(m_counts) * kTwoPi / m_loops.countsPerRevolution;
    return -m_current * std::sin(electricalAngle - electricalShift);
}

int16_t MotorModel::Sample(uint16_t quantityCode) const
{
    const double noise = Noise(quantityCode);
    const Kinematics command = CommandAt(m_nowUs);
    switch (quantityCode) {
    case Quantity::PositionError:
        return Saturate16(double(FollowingError()));
    case Quantity::SpeedFeedback:
        return Saturate16(SpeedFeedbackRpm());
    case Quantity::PositionFeedback:
        return Wrap16(PositionFeedback());
    case Quantity::SpeedCommand:
        return Saturate16(RevolutionsPerSecondToRpm(command.velocity));
    case Quantity::PositionCommand:
        return Wrap16(PositionCommand());
    case Quantity::QCurrent:
        return Saturate16(m_current * 1000 + 10 * noise);
    case Quantity::TotalCurrent:
        return Saturate16(CurrentMa() + 10 * noise);
    case Quantity::BusVoltage:
        // Given in tenths of a volt, so a value of 480 means 48.0 V.
        return Saturate16(kBusDeciVolts - kDeciVoltsPerAmpere * CurrentMa() / 1000 + 2 * noise);
    case Quantity::AccelCommand:
        return Saturate16(command.accel);
    case Quantity::AccelFeedback:
        // The measured acceleration is in rad/s², so dividing by 2π gives r/s², the unit of the
        // acceleration command.
        return Saturate16(m_measuredAccel / kTwoPi + 3 * noise);
    case Quantity::PhaseACurrent:
        // The current-loop test drives phase A alone.
        if (m_currentTest)
            return Saturate16(m_current * 1000 + 10 * noise);
        return Saturate16(PhaseCurrentA(0) * 1000 + 10 * noise);
    case Quantity::PhaseBCurrent:
        if (m_currentTest)
            return Saturate16(10 * noise);
        return Saturate16(PhaseCurrentA(std::numbers::pi / 2) * 1000 + 10 * noise);
    default:
        // Code 0 and any unknown code read as 0.
        return 0;
    }
}

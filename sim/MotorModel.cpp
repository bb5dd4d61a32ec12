#include "MotorModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kStepS = MotorModel::kStepUs / 1e6;
constexpr double kControlPeriodS = MotorModel::kControlPeriodUs / 1e6;

// A 60 mm closed-loop motor on a 48 V supply.
constexpr double kRotorInertia = 3e-5;     // kg m²
constexpr double kTorqueConstant = 0.15;   // N m/A, and V s/rad of back-EMF
constexpr double kResistance = 0.8;        // Ω
constexpr double kInductance = 2e-3;       // H
constexpr double kViscousFriction = 4e-5;  // N m s/rad
constexpr double kCoulombFriction = 0.015; // N m
constexpr double kBusVolts = 48;
constexpr double kMaxVolts = 0.95 * kBusVolts; // the bridge's usable share
constexpr int kPolePairs = 50;
constexpr double kBusDeciVolts = 480;     // 48.0 V supply, as the bus voltage quantity counts
constexpr double kDeciVoltsPerAmpere = 5; // supply sag under load

// What one unit of a register's gain is worth.
constexpr double kSpeedKpUnit = 2.5e-5; // A per rad/s
constexpr double kSpeedKiUnit = 0.08;   // A per rad
constexpr double kCurrentKpUnit = 3e-3; // V/A
constexpr double kCurrentKiUnit = 4.0;  // V/(A s)

// The encoder speed is low-pass filtered before the speed loop (0.4 ms), the acceleration more (2 ms).
constexpr double kSpeedFilterShare = kControlPeriodS / (4e-4 + kControlPeriodS);
constexpr double kAccelFilterShare = kControlPeriodS / (2e-3 + kControlPeriodS);

// The current test's step comes this long after its start, so that a capture started with it shows
// the current before the step.
constexpr int64_t kCurrentStepDelayUs = 1000;
// Without a move or a test, the model only settles: a long gap is stepped for its last second alone.
constexpr int64_t kIdleSettleUs = 1'000'000;

int16_t Saturate16(double value)
{
    return static_cast<int16_t>(std::clamp(std::lround(value), long{INT16_MIN}, long{INT16_MAX}));
}

// The low 16 bits of a pulse count, as the drive's 16-bit capture channels hold positions.
int16_t Wrap16(int64_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFF));
}

double RevolutionsPerSecondToRpm(double velocity)
{
    return velocity * 60.0;
}

double RadiansPerSecondToRpm(double speed)
{
    return speed * 60.0 / kTwoPi;
}

uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace

MotorModel::MotorModel(uint32_t seed) : m_seed(seed), m_loops(LoopsFrom({})) {}

MotorModel::Loops MotorModel::LoopsFrom(const ServoSettings& servo)
{
    Loops loops;
    loops.positionKp = servo.positionKp / 10.0;
    loops.speedKp = servo.speedKp * kSpeedKpUnit;
    loops.speedKi = servo.speedKi * kSpeedKiUnit;
    loops.speedFeedForward = servo.speedFeedForward / 100.0;
    loops.torqueFeedForward = servo.torqueFeedForward / 100.0;
    loops.inertia = kRotorInertia * (1 + std::max(servo.inertiaRatio, 0) / 100.0);
    loops.currentLimit =
        std::max(servo.ratedCurrentMa, 0) / 1000.0 * std::clamp(servo.currentLimit, 0, 100) / 100.0;
    loops.currentKp = servo.currentKp * kCurrentKpUnit;
    loops.currentKi = servo.currentKi * kCurrentKiUnit;
    loops.countsPerRevolution = 4 * std::max(servo.encoderLines, 1);
    loops.pulsesPerRevolution = servo.pulsesPerRevolution > 0
                                    ? servo.pulsesPerRevolution
                                    : double(loops.countsPerRevolution) * std::max(servo.gearDenominator, 1) /
                                          std::max(servo.gearNumerator, 1);
    return loops;
}

// --- Time ----------------------------------------------------------------------------------------------

void MotorModel::SkipIdleGap(int64_t tUs)
{
    const int64_t settleFrom = tUs - tUs % kStepUs - kIdleSettleUs;
    if (!IsMoving() && !m_currentTest && settleFrom > m_nowUs)
        m_nowUs = settleFrom;
}

void MotorModel::AdvanceTo(int64_t tUs, const std::function<void(int64_t)>& afterStep)
{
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
    if (m_nowUs % kControlPeriodUs == 0)
        RunSpeedAndPositionLoops();
    RunCurrentLoop();
}

void MotorModel::MoveRotor()
{
    // The winding, solved exactly over the step: it stays stable at any inductance.
    const double decay = std::exp(-kResistance * kStepS / kInductance);
    const double backEmf = m_currentTest ? 0 : kTorqueConstant * m_speed;
    m_current = m_current * decay + (m_appliedVolts - backEmf) / kResistance * (1 - decay);
    if (m_currentTest)
        return; // the test aligns the rotor: the current makes no torque

    const double torque = kTorqueConstant * m_current;
    if (m_speed == 0 && std::fabs(torque) <= kCoulombFriction)
        return; // static friction holds
    const double friction = std::copysign(kCoulombFriction, m_speed != 0 ? m_speed : torque);
    double speed = m_speed + (torque - kViscousFriction * m_speed - friction) / m_loops.inertia * kStepS;
    // Friction stops the rotor; it never turns it round.
    if (m_speed != 0 && (speed > 0) != (m_speed > 0) && std::fabs(torque) <= kCoulombFriction)
        speed = 0;
    m_angle += 0.5 * (m_speed + speed) * kStepS;
    m_speed = speed;
}

void MotorModel::RunSpeedAndPositionLoops()
{
    const int cpr = m_loops.countsPerRevolution;
    const auto counts = static_cast<int64_t>(std::floor(m_angle / kTwoPi * cpr));
    const double rawSpeed = double(counts - m_counts) * kTwoPi / cpr / kControlPeriodS;
    m_counts = counts;
    const double previousSpeed = m_measuredSpeed;
    m_measuredSpeed += (rawSpeed - m_measuredSpeed) * kSpeedFilterShare;
    m_measuredAccel +=
        ((m_measuredSpeed - previousSpeed) / kControlPeriodS - m_measuredAccel) * kAccelFilterShare;

    if (m_currentTest) {
        m_currentCommand = m_nowUs >= m_currentTest->stepUs ? m_currentTest->targetA : 0;
        return;
    }
    const Kinematics command = CommandAt(m_nowUs);
    const double positionError = (command.position * cpr - double(counts)) * kTwoPi / cpr; // rad
    const double speedCommand =
        m_loops.speedFeedForward * command.velocity * kTwoPi + m_loops.positionKp * positionError;
    const double speedError = speedCommand - m_measuredSpeed;
    const double limit = m_loops.currentLimit;
    m_speedIntegral =
        std::clamp(m_speedIntegral + m_loops.speedKi * speedError * kControlPeriodS, -limit, limit);
    const double feedForward =
        m_loops.torqueFeedForward * m_loops.inertia * command.accel * kTwoPi / kTorqueConstant;
    m_currentCommand =
        std::clamp(m_loops.speedKp * speedError + m_speedIntegral + feedForward, -limit, limit);
}

void MotorModel::RunCurrentLoop()
{
    const double error = m_currentCommand - m_current;
    m_currentIntegral =
        std::clamp(m_currentIntegral + m_loops.currentKi * error * kStepS, -kMaxVolts, kMaxVolts);
    m_appliedVolts = m_nextVolts;
    m_nextVolts = std::clamp(m_loops.currentKp * error + m_currentIntegral, -kMaxVolts, kMaxVolts);
}

// --- Commands ------------------------------------------------------------------------------------------

void MotorModel::StartMotion(const MotionSettings& settings, const ServoSettings& servo)
{
    m_restPosition = CommandAt(m_nowUs).position;
    m_loops = LoopsFrom(servo);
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
    if (m_motion && !m_motion->stopUs)
        m_motion->stopUs = m_nowUs;
}

bool MotorModel::IsMoving() const
{
    if (!m_motion || m_motion->stopUs)
        return false;
    const double elapsed = double(m_nowUs - m_motion->startUs) / 1e6;
    const int repeats = std::max(m_motion->settings.repeatCount, 1);
    return elapsed < (repeats - 1) * m_motion->period + m_motion->moveTime;
}

void MotorModel::StartCurrentTest(int testCurrentMa, const ServoSettings& servo)
{
    m_loops = LoopsFrom(servo);
    m_currentTest = CurrentTest{testCurrentMa / 1000.0, m_nowUs + kCurrentStepDelayUs};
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

// --- The command profile -------------------------------------------------------------------------------

MotorModel::Kinematics MotorModel::MoveProfile(double tau) const
{
    const Motion& m = *m_motion;
    if (tau >= m.moveTime)
        return {m.distance, 0, 0};
    if (tau < m.accelTime)
        return {0.5 * m.accel * tau * tau, m.accel * tau, m.accel};
    const double rampDistance = 0.5 * m.topSpeed * m.accelTime;
    if (tau < m.accelTime + m.cruiseTime)
        return {rampDistance + m.topSpeed * (tau - m.accelTime), m.topSpeed, 0};
    const double left = m.moveTime - tau;
    return {m.distance - 0.5 * m.accel * left * left, m.accel * left, -m.accel};
}

MotorModel::Kinematics MotorModel::CommandAt(int64_t tUs) const
{
    if (!m_motion || tUs < m_motion->startUs)
        return {m_restPosition, 0, 0};
    const Motion& m = *m_motion;
    const bool stopped = m.stopUs && tUs >= *m.stopUs;
    const int64_t until = stopped ? *m.stopUs : tUs;
    const double elapsed = double(until - m.startUs) / 1e6;
    const int repeats = std::max(m.settings.repeatCount, 1);
    const int64_t move = std::min<int64_t>(static_cast<int64_t>(elapsed / m.period), repeats - 1);
    const double tau = elapsed - double(move) * m.period;

    const double firstDirection = m.settings.reverse ? -1.0 : 1.0;
    const bool backwards = m.settings.roundTrip && move % 2 == 1;
    const double direction = backwards ? -firstDirection : firstDirection;
    const double moveStart =
        m.settings.roundTrip ? (backwards ? m.distance : 0.0) : double(move) * m.distance;

    Kinematics k = MoveProfile(tau);
    k.position = m.basePosition + firstDirection * moveStart + direction * k.position;
    k.velocity *= direction;
    k.accel *= direction;
    if (stopped) {
        k.velocity = 0;
        k.accel = 0;
    }
    return k;
}

// --- What the drive reads ------------------------------------------------------------------------------

int64_t MotorModel::PositionCommand() const
{
    return std::llround(CommandAt(m_nowUs).position * m_loops.pulsesPerRevolution);
}

int64_t MotorModel::PositionFeedback() const
{
    const auto counts = std::floor(m_angle / kTwoPi * m_loops.countsPerRevolution);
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
    const uint64_t hash = Mix(Mix(m_seed ^ (uint64_t{code} << 40)) ^ static_cast<uint64_t>(m_nowUs));
    return double(hash >> 11) * (2.0 / 9007199254740992.0) - 1.0; // 53 random bits to -1 .. 1
}

// A phase's current from the q current: the winding's field leads the rotor's electrical angle by a
// quarter turn; phase B lags phase A by a quarter turn.
double MotorModel::PhaseCurrentA(double electricalShift) const
{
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
        return Saturate16(kBusDeciVolts - kDeciVoltsPerAmpere * CurrentMa() / 1000 + 2 * noise);
    case Quantity::AccelCommand:
        return Saturate16(command.accel);
    case Quantity::AccelFeedback:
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
        return 0;
    }
}

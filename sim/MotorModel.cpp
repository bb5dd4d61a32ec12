#include "MotorModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kHoldingCurrentMa = 300; // magnetising current of the closed-loop stepper at rest
constexpr double kMaPerRevPerS2 = 6;      // q current per unit of acceleration
constexpr double kFrictionMa = 250;       // q current to keep turning
constexpr double kMaPerRpm = 0.4;         // speed-dependent losses
constexpr double kBusDeciVolts = 480;     // 48.0 V supply
constexpr double kDeciVoltsPerAmpere = 5; // supply sag under load
constexpr int kPolePairs = 50;            // 1.8° stepper

double PulsesPerSecondToRpm(double velocity)
{
    return velocity * 60.0 / MotorModel::kPulsesPerRevolution;
}

double PulsesPerS2ToRevPerS2(double accel)
{
    return accel / MotorModel::kPulsesPerRevolution;
}

int16_t Saturate16(double value)
{
    return static_cast<int16_t>(std::clamp(std::lround(value), long{INT16_MIN}, long{INT16_MAX}));
}

// The low 16 bits of a pulse count, as the drive's 16-bit capture channels hold positions.
int16_t Wrap16(int64_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFF));
}

uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace

void MotorModel::StartMotion(const MotionSettings& settings, int64_t nowUs)
{
    m_restPosition = CommandAt(nowUs).position;
    Motion motion;
    motion.settings = settings;
    motion.startUs = nowUs;
    motion.basePosition = m_restPosition;
    motion.distance = double(std::max(settings.strokeRevolutions, 1)) * kPulsesPerRevolution;
    motion.accel = std::max(settings.accelCentiRevPerS2, 1) / 100.0 * kPulsesPerRevolution;
    const double speed = std::max(settings.speedRpm, 1) / 60.0 * kPulsesPerRevolution;
    // A stroke too short to reach the speed makes a triangle.
    motion.topSpeed = std::min(speed, std::sqrt(motion.accel * motion.distance));
    motion.accelTime = motion.topSpeed / motion.accel;
    const double rampDistance = motion.topSpeed * motion.accelTime; // both ramps together
    motion.cruiseTime = (motion.distance - rampDistance) / motion.topSpeed;
    motion.moveTime = 2 * motion.accelTime + motion.cruiseTime;
    motion.period = motion.moveTime + std::max(settings.dwellMs, 0) / 1000.0;
    m_motion = motion;
}

void MotorModel::StopMotion(int64_t nowUs)
{
    if (m_motion && !m_motion->stopUs && nowUs >= m_motion->startUs)
        m_motion->stopUs = nowUs;
}

bool MotorModel::IsMoving(int64_t nowUs) const
{
    if (!m_motion || m_motion->stopUs)
        return false;
    const double elapsed = (nowUs - m_motion->startUs) / 1e6;
    const int repeats = std::max(m_motion->settings.repeatCount, 1);
    return elapsed < (repeats - 1) * m_motion->period + m_motion->moveTime;
}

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
    const double elapsed = (until - m.startUs) / 1e6;
    const int repeats = std::max(m.settings.repeatCount, 1);
    const int64_t move = std::min<int64_t>(static_cast<int64_t>(elapsed / m.period), repeats - 1);
    const double tau = elapsed - move * m.period;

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

void MotorModel::StartCurrentTest(int testCurrentMa, int kp, int ki, int64_t nowUs)
{
    // Higher proportional gain makes a faster loop; more integral gain against it, more overshoot.
    const double p = std::max(kp, 1);
    const double i = std::max(ki, 1);
    CurrentTest test;
    test.targetMa = testCurrentMa;
    test.damping = std::clamp(0.8 * std::sqrt(p / i), 0.2, 0.95);
    test.naturalFrequency = std::clamp(2 * std::numbers::pi * 150 * std::sqrt(p / 1000),
                                       2 * std::numbers::pi * 20, 2 * std::numbers::pi * 2000);
    test.startUs = nowUs;
    m_currentTest = test;
}

void MotorModel::StopCurrentTest()
{
    m_currentTest.reset();
}

double MotorModel::CurrentTestResponse(int64_t tUs) const
{
    const CurrentTest& test = *m_currentTest;
    if (tUs < test.startUs)
        return 0;
    const double t = (tUs - test.startUs) / 1e6;
    const double zeta = test.damping;
    const double wn = test.naturalFrequency;
    const double wd = wn * std::sqrt(1 - zeta * zeta);
    const double decay = std::exp(-zeta * wn * t);
    return test.targetMa *
           (1 - decay * (std::cos(wd * t) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(wd * t)));
}

int64_t MotorModel::PositionCommand(int64_t tUs) const
{
    return std::llround(CommandAt(tUs).position);
}

int64_t MotorModel::PositionFeedback(int64_t tUs) const
{
    return std::llround(CommandAt(tUs - kFeedbackLagUs).position);
}

int32_t MotorModel::SpeedFeedbackRpm(int64_t tUs) const
{
    return static_cast<int32_t>(std::lround(PulsesPerSecondToRpm(CommandAt(tUs - kFeedbackLagUs).velocity)));
}

double MotorModel::Noise(uint16_t code, int64_t tUs) const
{
    const uint64_t hash = Mix(Mix(m_seed ^ (uint64_t{code} << 40)) ^ static_cast<uint64_t>(tUs));
    return (hash >> 11) * (2.0 / 9007199254740992.0) - 1.0; // 53 random bits to -1 .. 1
}

double MotorModel::QCurrentMa(int64_t tUs) const
{
    if (m_currentTest)
        return CurrentTestResponse(tUs);
    const Kinematics k = CommandAt(tUs - kFeedbackLagUs);
    const double rpm = PulsesPerSecondToRpm(k.velocity);
    double current = kMaPerRevPerS2 * PulsesPerS2ToRevPerS2(k.accel) + kMaPerRpm * rpm;
    if (std::abs(rpm) > 0.01)
        current += std::copysign(kFrictionMa, rpm);
    return current;
}

double MotorModel::TotalCurrentMa(int64_t tUs) const
{
    if (m_currentTest)
        return std::abs(CurrentTestResponse(tUs));
    return std::hypot(QCurrentMa(tUs), kHoldingCurrentMa);
}

double MotorModel::ElectricalAngle(int64_t tUs) const
{
    return 2 * std::numbers::pi * kPolePairs * double(PositionFeedback(tUs)) / kPulsesPerRevolution;
}

int16_t MotorModel::Sample(uint16_t quantityCode, int64_t tUs) const
{
    const double noise = Noise(quantityCode, tUs);
    switch (quantityCode) {
    case Quantity::PositionError:
        return Saturate16(double(PositionCommand(tUs) - PositionFeedback(tUs)) + std::round(noise));
    case Quantity::SpeedFeedback:
        return Saturate16(SpeedFeedbackRpm(tUs) + 2 * noise);
    case Quantity::PositionFeedback:
        return Wrap16(PositionFeedback(tUs));
    case Quantity::SpeedCommand:
        return Saturate16(PulsesPerSecondToRpm(CommandAt(tUs).velocity));
    case Quantity::PositionCommand:
        return Wrap16(PositionCommand(tUs));
    case Quantity::QCurrent:
        return Saturate16(QCurrentMa(tUs) + 15 * noise);
    case Quantity::TotalCurrent:
        return Saturate16(TotalCurrentMa(tUs) + 15 * noise);
    case Quantity::BusVoltage:
        return Saturate16(kBusDeciVolts - kDeciVoltsPerAmpere * TotalCurrentMa(tUs) / 1000 + 2 * noise);
    case Quantity::AccelCommand:
        return Saturate16(PulsesPerS2ToRevPerS2(CommandAt(tUs).accel));
    case Quantity::AccelFeedback:
        return Saturate16(PulsesPerS2ToRevPerS2(CommandAt(tUs - kFeedbackLagUs).accel) + 3 * noise);
    case Quantity::PhaseACurrent:
        // The current-loop test drives phase A alone with a steady test current.
        if (m_currentTest)
            return Saturate16(CurrentTestResponse(tUs) + 10 * noise);
        return Saturate16(TotalCurrentMa(tUs) * std::cos(ElectricalAngle(tUs)) + 10 * noise);
    case Quantity::PhaseBCurrent:
        if (m_currentTest)
            return Saturate16(10 * noise);
        return Saturate16(TotalCurrentMa(tUs) * std::sin(ElectricalAngle(tUs)) + 10 * noise);
    default:
        return 0;
    }
}

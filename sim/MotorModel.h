// A plausible closed-loop stepper under test: trapezoidal test moves, the current-loop step test,
// and the thirteen quantities the drive can sample. Everything is a function of time (microseconds
// on the model's clock), so a capture can be computed for any moment and reads are repeatable;
// noise comes from a hash of the seed, the quantity and the time.
#pragma once

#include "Quantities.h"

#include <cstdint>
#include <optional>

// The settings of a trapezoidal test move sequence, as the drive's registers hold them.
struct MotionSettings
{
    int speedRpm = 100;
    int accelCentiRevPerS2 = 10000; // r/s² × 100
    int strokeRevolutions = 1;
    int dwellMs = 100;
    int repeatCount = 1000;
    bool reverse = false;   // first move in the negative direction
    bool roundTrip = false; // moves alternate direction; otherwise each move goes the same way
};

class MotorModel
{
public:
    static constexpr int kPulsesPerRevolution = 10000;
    static constexpr int64_t kFeedbackLagUs = 2000;

    explicit MotorModel(uint32_t seed) : m_seed(seed) {}

    void StartMotion(const MotionSettings& settings, int64_t nowUs);
    // Holds the position where it stands.
    void StopMotion(int64_t nowUs);
    // True from the start of a sequence until its last move has ended or it is stopped.
    bool IsMoving(int64_t nowUs) const;

    // Phase A is driven towards the test current with the current loop's gains.
    void StartCurrentTest(int testCurrentMa, int kp, int ki, int64_t nowUs);
    void StopCurrentTest();
    bool IsCurrentTestRunning() const { return m_currentTest.has_value(); }

    int64_t PositionCommand(int64_t tUs) const; // pulses
    int64_t PositionFeedback(int64_t tUs) const;
    int32_t SpeedFeedbackRpm(int64_t tUs) const;
    // The raw 16-bit sample of a quantity at a moment; 0 for code 0 and unknown codes.
    int16_t Sample(uint16_t quantityCode, int64_t tUs) const;

private:
    struct Kinematics
    {
        double position = 0; // pulses
        double velocity = 0; // pulses/s
        double accel = 0;    // pulses/s²
    };
    struct Motion
    {
        MotionSettings settings;
        int64_t startUs = 0;
        std::optional<int64_t> stopUs;
        double basePosition = 0; // pulses where the sequence began
        double distance = 0;     // pulses per move
        double topSpeed = 0;     // pulses/s, reached or not
        double accel = 0;        // pulses/s²
        double accelTime = 0;    // s
        double cruiseTime = 0;   // s
        double moveTime = 0;     // s
        double period = 0;       // s, move and dwell
    };
    struct CurrentTest
    {
        double targetMa = 0;
        double damping = 0;
        double naturalFrequency = 0; // rad/s
        int64_t startUs = 0;
    };

    Kinematics CommandAt(int64_t tUs) const;
    Kinematics MoveProfile(double tau) const;
    double CurrentTestResponse(int64_t tUs) const;
    double Noise(uint16_t code, int64_t tUs) const; // -1 .. 1
    double QCurrentMa(int64_t tUs) const;
    double TotalCurrentMa(int64_t tUs) const;
    double ElectricalAngle(int64_t tUs) const;

    uint32_t m_seed;
    double m_restPosition = 0;
    std::optional<Motion> m_motion;
    std::optional<CurrentTest> m_currentTest;
};

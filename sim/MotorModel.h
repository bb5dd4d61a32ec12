// The motor under test, its load and the drive's three control loops, stepped at a fixed rate
// (MODEL.md in this folder has the equations, units and defaults). A position loop (proportional, with
// speed and torque feed-forward) feeds a speed loop (PI on the encoder's filtered speed, its integrator
// held while the output is at the current limit), whose current command passes the torque command
// filter and the notch and reaches the current loop one or two loop periods later. The current loop
// (PI on the q current) drives the winding's voltage within the bus's reach, a step later. The rotor
// turns its load through a rigid or a compliant coupling against friction, and is seen only through an
// encoder of whole counts, whose speed the drive measures by the M/T method (the counts between two edges
// over the time between them). Trapezoidal test moves and the current-loop step test drive it; the
// thirteen quantities the drive can sample are read from its state.
//
// The gains and filters come from the drive's registers when a move or the current test starts, so
// that a value written between runs changes the next run. When a move is stopped the command comes to
// rest at the move's deceleration, and the loops hold it there; a drive that is disabled (an alarm)
// turns its bridge off, which shorts the winding: the motor coasts to rest, braked by its back-EMF.
// The model is a deterministic function of its commands and their times; measurement noise comes from
// a hash of the seed, the quantity and the time.
#pragma once

#include "DriveFilters.h"
#include "LoadModel.h"
#include "Mechanics.h"
#include "Quantities.h"

#include <cstdint>
#include <functional>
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

// The control and motor settings the loops run with, in the units of the drive's registers.
struct ServoSettings
{
    int positionKp = 400;           // 0.1/s: speed command per unit of position error
    int speedKp = 800;              // speed loop
    int speedKi = 100;              // speed loop
    int speedFeedForward = 30;      // % of the commanded speed added to the speed command
    int torqueFeedForward = 0;      // % of the current the commanded acceleration needs
    int inertiaRatio = 100;         // % load inertia of the rotor's: the drive's estimate, for feed-forward
    int currentLimit = 100;         // % of the rated current
    int ratedCurrentMa = 3000;      // mA
    int currentKp = 1000;           // current loop
    int currentKi = 300;            // current loop
    int speedFeedbackFilter = 5;    // 0.1 ms
    int torqueCommandFilter = 50;   // 0.01 ms
    int notchHz = 5000;             // 5000: off
    int notchWidth = 2;             // 0..20
    int encoderLines = 1000;        // lines per revolution; four counts each
    int pulsesPerRevolution = 4000; // command pulses per revolution; 0: from the electronic gear
    int gearNumerator = 1;          // encoder counts = pulses × numerator / denominator
    int gearDenominator = 1;
};

// What the drive and the machine are, beyond the registers: the load, and how fast the speed loop runs.
struct PlantSettings
{
    LoadSettings load;
    int loopPeriodUs = 100;   // a multiple of MotorModel::kStepUs
    int loopDelaySamples = 1; // computation delay of the speed loop's output, in loop periods (1 or 2)
};

class MotorModel
{
public:
    // The model's step; the speed and position loops run every loopPeriodUs.
    static constexpr int64_t kStepUs = 50;

    explicit MotorModel(uint32_t seed, const PlantSettings& plant = {});

    // Moves the model to tUs (rounded down to a step), calling `afterStep` with the time of each step.
    void AdvanceTo(int64_t tUs, const std::function<void(int64_t)>& afterStep);
    // A motor held at rest by quiet loops only settles, so when nothing samples it either, a long gap
    // up to tUs need not be stepped but for its last second: this moves the model's time there.
    void SkipIdleGap(int64_t tUs);
    int64_t NowUs() const { return m_nowUs; }

    // The commands take effect at the model's time: advance it first.
    void StartMotion(const MotionSettings& motion, const ServoSettings& servo);
    // The command comes to rest at the move's deceleration; the loops hold it there.
    void StopMotion();
    // From the start of a sequence until its last move has ended or it is stopped.
    bool IsMoving() const;

    // Drives phase A towards the test current with the current loop's gains, the rotor held; the step
    // comes one millisecond after the start.
    void StartCurrentTest(int testCurrentMa, const ServoSettings& servo);
    void StopCurrentTest();
    bool IsCurrentTestRunning() const { return m_currentTest.has_value(); }

    // An alarm turns the bridge off: no move, no test, the motor coasts. Enabling again holds the
    // position where the motor stands.
    void Disable();
    void Enable();
    bool IsEnabled() const { return m_enabled; }
    // The speed loop has driven its current command from limit to limit, over and over, lately.
    bool OscillationSustained() const { return m_oscillation.Sustained(); }

    int64_t PositionCommand() const;  // pulses
    int64_t PositionFeedback() const; // pulses, as the encoder sees the rotor
    // Position command minus feedback, pulses.
    int64_t FollowingError() const { return PositionCommand() - PositionFeedback(); }
    double SpeedFeedbackRpm() const; // as the speed loop sees it: filtered encoder speed
    double CurrentMa() const;        // magnitude of the winding current
    // The raw 16-bit sample of a quantity now; 0 for code 0 and unknown codes.
    int16_t Sample(uint16_t quantityCode) const;

private:
    struct Motion
    {
        MotionSettings settings;
        int64_t startUs = 0;
        std::optional<int64_t> stopUs;
        double basePosition = 0; // revolutions where the sequence began
        double distance = 0;     // revolutions per move
        double topSpeed = 0;     // r/s, reached or not
        double accel = 0;        // r/s²
        double accelTime = 0;    // s
        double cruiseTime = 0;   // s
        double moveTime = 0;     // s
        double period = 0;       // s, move and dwell
    };
    // The commanded motion at a moment: revolutions, r/s, r/s².
    struct Kinematics
    {
        double position = 0;
        double velocity = 0;
        double accel = 0;
    };
    struct CurrentTest
    {
        double targetA = 0;
        int64_t stepUs = 0;
    };
    // The gains in physical units, made from ServoSettings.
    struct Loops
    {
        double positionKp = 0;       // 1/s
        double speedKp = 0;          // A per rad/s
        double speedKi = 0;          // A per rad
        double speedFeedForward = 0; // share
        double torqueFeedForward = 0;
        double estimatedInertia = 0; // kg m², the drive's estimate
        double currentLimit = 0;     // A
        double currentKp = 0;        // V/A
        double currentKi = 0;        // V/(A s)
        int countsPerRevolution = 0;
        double pulsesPerRevolution = 0;
    };

    void Step();
    void RunSpeedAndPositionLoops();
    // The speed loop's current command for that speed error, the integrator held at the limit.
    double SpeedLoopOutput(double speedError, double feedForward);
    void RunCurrentLoop();
    void MoveRotor();
    // Notes the time of the last count edge the rotor passed in this step.
    void WatchEncoder(double angleBefore);
    // The speed from the counts between the last two loop samples' edges over the time between those
    // edges (M/T); without a new edge, no more than one count over the time since the last one.
    double MeasuredRawSpeed();
    void ConfigureLoops(const ServoSettings& servo);
    void ResetLoopState();
    Kinematics CommandAt(int64_t tUs) const;
    Kinematics MoveProfile(double tau) const;
    // The commanded motion after a stop: down to rest from where the stop found it.
    Kinematics StoppingProfile(int64_t tUs) const;
    bool CommandAtRest() const;
    double Noise(uint16_t code) const; // -1 .. 1
    double PhaseCurrentA(double electricalShift) const;
    Loops LoopsFrom(const ServoSettings& servo) const;

    uint32_t m_seed;
    PlantSettings m_plant;
    double m_loopPeriodS = 1e-4;
    int64_t m_nowUs = 0;
    Loops m_loops;
    std::optional<Motion> m_motion;
    std::optional<CurrentTest> m_currentTest;
    double m_restPosition = 0; // revolutions the command holds without a motion
    bool m_enabled = true;

    Mechanics m_mechanics;
    // Winding.
    double m_current = 0;      // A, q axis (phase A during the current test)
    double m_appliedVolts = 0; // V, on the winding during this step
    double m_nextVolts = 0;    // V, decided for the next step
    // The encoder: its count at the last loop sample, and its last edge (count and time), from which
    // the speed is measured by the M/T method.
    int64_t m_counts = 0;
    int64_t m_edgeCount = 0;
    double m_edgeTimeS = 0;
    int64_t m_sampledEdgeCount = 0; // the last edge as the previous loop sample saw it
    double m_sampledEdgeTimeS = 0;
    double m_rawSpeed = 0; // rad/s, before the speed feedback filter
    // Loop state.
    double m_measuredSpeed = 0;   // rad/s, filtered
    double m_measuredAccel = 0;   // rad/s², filtered
    double m_speedIntegral = 0;   // A
    double m_currentCommand = 0;  // A, as the current loop receives it
    double m_currentIntegral = 0; // V
    FirstOrderLag m_speedFilter;
    FirstOrderLag m_accelFilter;
    FirstOrderLag m_torqueFilter;
    NotchFilter m_notch;
    SampleDelay m_computationDelay;
    OscillationWatch m_oscillation;
};

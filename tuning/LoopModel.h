// The speed loop as the tuning assistant models it: the drive's loops in physical units (from the
// registers and their units in LoopUnit), a plant of one inertia against Coulomb friction behind a
// lumped delay, and two views of the loop made of them: the response to a move's speed command,
// stepped in time like the drive, and the open loop's frequency response with its phase margin and
// sensitivity peak.
//
//     L(s) = (Kp + Ki/s) · T(s) · N(s) · e^(−sτ) · F(s) · b/s
//
// with T the torque command filter, N the notch, τ the lumped delay (computation, current loop,
// sampling), F the speed feedback filter and b the torque constant over the inertia (rad/s² per A).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// A register and its value, as the drive holds them.
using RegisterValues = std::map<uint16_t, uint16_t>;

// What the drive's loops run with, in physical units.
struct LoopSettings
{
    double speedKp = 0;          // A per rad/s
    double speedKi = 0;          // A per rad
    double positionKp = 0;       // 1/s
    double speedFeedForward = 0; // share of the commanded speed
    double speedFilterS = 0;     // time constant of the speed feedback's lag
    double torqueFilterS = 0;    // time constant of the torque command's lag
    double notchHz = 0;          // 0: no notch
    double notchQuality = 0;
    double currentLimitA = 0;

    // From the loop registers (31, 32, 8, 33, 36, 37, 38, 39, 3, 44); a register missing keeps its field.
    static LoopSettings FromRegisters(const RegisterValues& registers);
};

// The mechanics and the drive's hidden lags, as identified.
struct PlantEstimate
{
    double gain = 0;        // rad/s² per A: torque constant over the inertia
    double coulombA = 0;    // Coulomb friction, as the current that holds it
    double delayS = 0;      // the lumped delay from the speed measurement to the torque
    double resonanceHz = 0; // 0: none found
    double fitError = 0;    // rms of the simulated speed against the measured, rad/s
};

// The open loop's figures at a design.
struct LoopMargins
{
    double crossoverRadS = 0;   // where |L| falls through 1; 0 when it never does
    double phaseMarginDeg = 0;  // 180° + the phase of L there
    double sensitivityPeak = 0; // max |1 / (1 + L)|
    double phaseCrossoverRadS =
        0; // where the phase of L first reaches -180°: where a rigid loop would oscillate
};

LoopMargins SpeedLoopMargins(const PlantEstimate& plant, const LoopSettings& loop);
// |L(jω)|: how strongly the loop as modelled feeds back at that frequency.
double OpenLoopGain(const PlantEstimate& plant, const LoopSettings& loop, double omegaRadS);

// What the loop would give to a speed command: the speed feedback (rad/s, as the drive filters it)
// and the current (A), one sample for each of the command's.
struct SimulatedResponse
{
    std::vector<double> speed;
    std::vector<double> current;
};

// The response to the speed command `reference` (rad/s, one sample every periodS), stepped every stepS.
// The position loop follows the position the command integrates to.
SimulatedResponse SimulateLoop(const PlantEstimate& plant, const LoopSettings& loop,
                               const std::vector<double>& reference, double periodS, double stepS);
// Its speed feedback alone.
std::vector<double> SimulateSpeed(const PlantEstimate& plant, const LoopSettings& loop,
                                  const std::vector<double>& reference, double periodS, double stepS);

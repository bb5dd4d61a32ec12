// The rules that turn an identified plant into gains, each with what it aims at:
//   - the speed loop's KP and KI, among the crossovers at which the phase margin is at least
//     kTargetPhaseMarginDeg and the sensitivity peak at most kTargetSensitivityPeak, with the integral
//     corner a quarter of the crossover or one of its halvings down to a sixty-fourth: those whose predicted
//     response to the test move settles soonest into kPredictedSettlingBand without overshooting more than
//     kTargetOvershootPct, the lower gain where two settle alike, and no lower crossover than the
//     loop's own when its margins are good; where none meets all of it, the gains are held;
//   - where the plant rings, a notch at its frequency and the torque command filter's corner at 1.5
//     times it, before any gain is raised; and, since the model knows the resonance's frequency but not
//     its height, the loop's gain across it (±20 %) kept below 1 / kResonancePeak, the height a
//     resonance of a load on a shaft coupling may reach;
//   - the position loop's KP a quarter of the speed loop's crossover.
// The margins asked of a result, kRequiredPhaseMarginDeg and kRequiredSensitivityPeak, are looser
// than the targets, which leave room for what the model does not know.
#pragma once

#include "LoopModel.h"
#include "StepResponse.h"

#include <QString>

#include <optional>
#include <vector>

inline constexpr double kTargetPhaseMarginDeg = 50;
inline constexpr double kTargetSensitivityPeak = 1.8;
inline constexpr double kTargetOvershootPct = 7;
inline constexpr double kPredictedSettlingBand = 0.01; // half the readout's band
inline constexpr double kRequiredPhaseMarginDeg = 45;
inline constexpr double kRequiredSensitivityPeak = 2.0;
inline constexpr double kIntegralCornerShares[] = {0.25, 0.125, 0.0625, 0.03125,
                                                   0.015625}; // of the crossover
inline constexpr double kPositionBandwidthShare = 0.25;       // of the speed loop's crossover
inline constexpr double kTorqueFilterOverResonance = 1.5;
inline constexpr int kNotchWidth = 4;
inline constexpr double kResonancePeak = 30;

// One value proposed, the rule that gave it and the figure the rule started from.
struct ProposedValue
{
    uint16_t address = 0;
    uint16_t value = 0;
    QString rule;
    QString figure;
};

// Why the speed loop's crossover is where it is.
enum class CrossoverLimit
{
    Margins,       // a higher one would miss the phase margin or the sensitivity peak
    RegisterRange, // the gain register's highest value
    BandwidthCap,  // the cap asked for (a back-off after a verification)
    Held,          // no crossover meets the margins: the gains stay as they are
};

// The test move a proposal is predicted on: its speed command, one sample every periodS.
struct TestMoveCommand
{
    std::vector<double> speed; // rad/s
    double periodS = 0;
};

struct SpeedProposal
{
    std::vector<ProposedValue> values; // filters first, then the gains
    RegisterValues registers;          // the loop registers with the proposal in place
    LoopSettings loop;
    LoopMargins margins;
    CrossoverLimit limit = CrossoverLimit::Margins;
    std::vector<double> predicted; // the speed feedback the model expects on the test move, rad/s

    // The rule that chose the speed loop's KP, or held it.
    QString Rule() const;
};

// The speed loop's proposal for the plant on the test move, the other loop registers as `current`
// holds them; the crossover is kept below capRadS when given.
SpeedProposal ProposeSpeedLoop(const PlantEstimate& plant, const RegisterValues& current,
                               const TestMoveCommand& move, std::optional<double> capRadS = std::nullopt);

// A stage on the way to `target`: its gains scaled down to the crossover given, the integral corner
// keeping its share of the crossover, so that the gains are raised in steps that are each verified.
SpeedProposal StageOf(const PlantEstimate& plant, const SpeedProposal& target, const TestMoveCommand& move,
                      double crossoverRadS);

// The figures of a response to the test move, as the scope's readout measures them.
std::optional<StepResponse> PredictedFigures(const std::vector<double>& predicted,
                                             const TestMoveCommand& move);

// The position loop's KP for a speed loop of that crossover.
ProposedValue ProposePositionKp(double speedCrossoverRadS);

// Whether the margins meet what a tuned loop must have.
bool MeetsRequiredMargins(const LoopMargins& margins);

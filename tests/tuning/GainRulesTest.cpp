// The loop model's margins against margins worked out by hand, and the gain rules against them.
#include "GainRules.h"
#include "DriveRegisters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace DriveRegister;

constexpr double kPi = std::numbers::pi;

LoopSettings Proportional(double kp)
{
    LoopSettings loop;
    loop.speedKp = kp;
    loop.currentLimitA = 3;
    return loop;
}

// L(s) = Kp · b / s crosses over at Kp·b with 90° of phase margin; a delay τ takes ωc·τ from it, a lag
// of time constant T takes atan(ωc·T) and lowers the crossover to where Kp·b / ω / √(1 + (ωT)²) = 1.
// The sensitivity peak of a loop with phase margin φ and no other bend is at least 1 / (2 sin(φ/2)).
TEST(LoopMargins, MatchMarginsWorkedOutByHand)
{
    const PlantEstimate plant{1000, 0, 0, 0, 0};
    LoopMargins margins = SpeedLoopMargins(plant, Proportional(1));
    EXPECT_NEAR(margins.crossoverRadS, 1000, 5);
    EXPECT_NEAR(margins.phaseMarginDeg, 90, 0.5);
    EXPECT_NEAR(margins.sensitivityPeak, 1, 0.05);

    const PlantEstimate delayed{1000, 0, 0.5e-3, 0, 0};
    margins = SpeedLoopMargins(delayed, Proportional(1));
    EXPECT_NEAR(margins.phaseMarginDeg, 90 - 1000 * 0.5e-3 * 180 / kPi, 0.5);
    EXPECT_GE(margins.sensitivityPeak, 1 / (2 * std::sin(margins.phaseMarginDeg * kPi / 360)) - 0.01);
    EXPECT_NEAR(margins.phaseCrossoverRadS, kPi / 2 / 0.5e-3, 0.02 * kPi / 2 / 0.5e-3);

    LoopSettings lagged = Proportional(1);
    lagged.torqueFilterS = 1e-3;
    margins = SpeedLoopMargins(plant, lagged);
    // ω √(1 + ω²T²) = 1000 at T = 1 ms: ω² = (√5 − 1) / 2 · 10⁶.
    const double crossover = std::sqrt((std::sqrt(5.0) - 1) / 2) * 1000;
    EXPECT_NEAR(margins.crossoverRadS, crossover, 5);
    EXPECT_NEAR(margins.phaseMarginDeg, 90 - std::atan(crossover * 1e-3) * 180 / kPi, 0.5);

    // A PI corner at a quarter of the crossover takes atan(1/4) more.
    LoopSettings integral = Proportional(1);
    integral.speedKi = 250;
    margins = SpeedLoopMargins(plant, integral);
    EXPECT_NEAR(margins.phaseMarginDeg, 90 - std::atan(250 / margins.crossoverRadS) * 180 / kPi, 0.5);
}

RegisterValues DriveRegisters()
{
    return {{SpeedKp, 800},          {SpeedKi, 100},           {PositionKp, 0},
            {SpeedFeedForward, 100}, {SpeedFeedbackFilter, 5}, {TorqueCommandFilter, 50},
            {NotchFrequency, 5000},  {NotchWidth, 2},          {RatedCurrent, 3000},
            {CurrentLimit, 100}};
}

TestMoveCommand Move()
{
    TestMoveCommand move;
    move.periodS = 4e-4;
    for (int i = 0; i < 1000; ++i)
        move.speed.push_back(std::min(20 * kPi, 400 * 2 * kPi * i * move.periodS));
    return move;
}

TEST(GainRules, TheProposalMeetsTheMarginsItStates)
{
    for (const double gain : {2500.0, 830.0, 240.0}) {
        SCOPED_TRACE(gain);
        const PlantEstimate plant{gain, 0.1, 0.4e-3, 0, 0};
        const SpeedProposal proposal = ProposeSpeedLoop(plant, DriveRegisters(), Move());
        ASSERT_NE(proposal.limit, CrossoverLimit::Held);
        // The margins again, from the registers the proposal would write.
        const LoopMargins margins = SpeedLoopMargins(plant, LoopSettings::FromRegisters(proposal.registers));
        EXPECT_GE(margins.phaseMarginDeg, kTargetPhaseMarginDeg);
        EXPECT_LE(margins.sensitivityPeak, kTargetSensitivityPeak);
        EXPECT_TRUE(MeetsRequiredMargins(margins));
        const std::optional<StepResponse> predicted = PredictedFigures(proposal.predicted, Move());
        ASSERT_TRUE(predicted && predicted->overshoot);
        EXPECT_LE(*predicted->overshoot, kTargetOvershootPct);
        EXPECT_GT(proposal.margins.crossoverRadS,
                  SpeedLoopMargins(plant, LoopSettings::FromRegisters(DriveRegisters())).crossoverRadS)
            << "a faster loop than the factory's";
        ASSERT_EQ(proposal.values.size(), 2u) << "no filters without a resonance";
        EXPECT_EQ(proposal.values[0].address, SpeedKp);
        EXPECT_FALSE(proposal.values[0].rule.isEmpty());
        EXPECT_FALSE(proposal.values[0].figure.isEmpty());
    }
}

TEST(GainRules, AResonanceGetsItsNotchAndFilterBeforeTheGains)
{
    const PlantEstimate plant{830, 0.1, 0.4e-3, 280, 0};
    const SpeedProposal proposal = ProposeSpeedLoop(plant, DriveRegisters(), Move());
    ASSERT_GE(proposal.values.size(), 5u);
    EXPECT_EQ(proposal.values[0].address, NotchFrequency);
    EXPECT_EQ(proposal.values[0].value, 280);
    EXPECT_EQ(proposal.values[1].address, NotchWidth);
    EXPECT_EQ(proposal.values[2].address, TorqueCommandFilter);
    // 1 / (2π · 1.5 · 280 Hz) = 0.38 ms.
    EXPECT_EQ(proposal.values[2].value, 38);
    // Across the resonance the loop keeps its gain below what any height of it could lift to 1.
    for (const double share : {0.8, 1.0, 1.2})
        EXPECT_LT(OpenLoopGain(plant, proposal.loop, 2 * kPi * 280 * share) * kResonancePeak, 1.0);
}

// A resonance as low as 20 Hz leaves no crossover clear of it: the loop keeps the gains it has.
TEST(GainRules, GainsAreHeldWhereNoCrossoverMeetsTheMargins)
{
    const PlantEstimate plant{2500, 0.1, 0.4e-3, 20, 0};
    const SpeedProposal proposal = ProposeSpeedLoop(plant, DriveRegisters(), Move());
    EXPECT_EQ(proposal.limit, CrossoverLimit::Held);
    EXPECT_EQ(proposal.registers.at(SpeedKp), 800);
    EXPECT_EQ(proposal.registers.at(SpeedKi), 100);
    EXPECT_TRUE(proposal.Rule().startsWith(QLatin1String("held"))) << proposal.Rule().toStdString();
}

TEST(GainRules, TheCapKeepsTheCrossoverBelowIt)
{
    const PlantEstimate plant{830, 0.1, 0.4e-3, 0, 0};
    const SpeedProposal capped = ProposeSpeedLoop(plant, DriveRegisters(), Move(), 120.0);
    EXPECT_LE(capped.margins.crossoverRadS, 125);
    const SpeedProposal free = ProposeSpeedLoop(plant, DriveRegisters(), Move());
    const SpeedProposal stage = StageOf(plant, free, Move(), free.margins.crossoverRadS / 4);
    EXPECT_NEAR(stage.margins.crossoverRadS, free.margins.crossoverRadS / 4,
                0.1 * free.margins.crossoverRadS / 4);
}

TEST(GainRules, ThePositionGainIsAQuarterOfTheSpeedLoopsCrossover)
{
    const ProposedValue kp = ProposePositionKp(400);
    EXPECT_EQ(kp.address, PositionKp);
    EXPECT_EQ(kp.value, 1000); // 100 /s in 0.1 /s
}

} // namespace

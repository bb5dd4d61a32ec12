/*
 * Turns an identified plant into proposed speed-loop gains, filter settings and a position gain,
 * each with its rule and figures as text. ProposeSpeedLoop first places the notch and torque
 * filter from the resonance. It then sweeps log-spaced crossovers against each integral-corner
 * share: GainsFor solves the gains, Evaluate scores them by margins, resonance clearance and a
 * simulated test move, and Candidate::Better keeps the one that settles soonest. When none
 * settles, the current gains are held and evaluated instead. StageOf scales a finished proposal
 * down to a lower crossover for stepwise raising.
 */
#include "GainRules.h"

#include "DriveRegisters.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

using namespace DriveRegister;

namespace {

constexpr double kLowestCrossoverRadS = 5;
constexpr double kHighestCrossoverRadS = 5000;
constexpr int kCrossovers = 120;
// The step of the model's prediction.
constexpr double kSimulationStepS = 1e-4;
// Upper clamp of every gain register; ProposeSpeedLoop also compares KP with it to report
// CrossoverLimit::RegisterRange.
constexpr int kRegisterMaximum = 30000;

QString Number(double value, int decimals = 0)
{
    return QString::number(value, 'f', decimals);
}

uint16_t RegisterOf(double value, double unit)
{
    // Rounds to register units and clamps to 1..30000, so a zero or negative gain still gives 1;
    // e.g. 0.2 in units of 0.01 gives 20.
    return uint16_t(std::clamp<long>(std::lround(value / unit), 1, kRegisterMaximum));
}

// The gains that put the crossover at omega with the integral corner at that share of it, as registers.
std::pair<uint16_t, uint16_t> GainsFor(double omega, double integralShare, const PlantEstimate& plant,
                                       const LoopSettings& loop)
{
    const std::complex<double> s(0, omega);
    // The open loop with KP factored out: KI/KP = share·ω, so the PI term is 1 + share·ω/s. The
    // plant delay is left out because it changes only the phase, not the magnitude that sets KP.
    std::complex<double> open = (1.0 + integralShare * omega / s) * plant.gain / s /
                                (1.0 + s * loop.torqueFilterS) / (1.0 + s * loop.speedFilterS);
    if (loop.notchHz > 0) {
        const double w0 = 2 * std::numbers::pi * loop.notchHz;
        open *= (s * s + w0 * w0) / (s * s + s * w0 / loop.notchQuality + w0 * w0);
    }
    // The KP that makes the loop's gain exactly 1 at ω, so ω becomes the crossover; e.g. |open| =
    // 50 at 200 rad/s with share 0.25 gives KP 0.02 and KI 0.02·0.25·200 = 1.
    const double kp = 1 / std::abs(open);
    return {RegisterOf(kp, LoopUnit::SpeedKp), RegisterOf(kp * integralShare * omega, LoopUnit::SpeedKi)};
}

bool MeetsTargets(const LoopMargins& margins)
{
    return margins.crossoverRadS > 0 && margins.phaseMarginDeg >= kTargetPhaseMarginDeg &&
           margins.sensitivityPeak <= kTargetSensitivityPeak;
}

// Whether the loop keeps its gain across the plant's resonance low enough for any height it may have.
bool ClearOfResonance(const PlantEstimate& plant, const LoopSettings& loop)
{
    if (plant.resonanceHz <= 0)
        return true;
    // Nine points, 0.8 to 1.2 of the resonance in steps of 0.05; the 1e-9 keeps 1.2 in despite
    // rounding in the sum.
    for (double share = 0.8; share <= 1.2 + 1e-9; share += 0.05) {
        // A resonance kResonancePeak high at this frequency would lift the loop gain to 1 or more
        // there.
        if (OpenLoopGain(plant, loop, 2 * std::numbers::pi * plant.resonanceHz * share) * kResonancePeak >= 1)
            return false;
    }
    return true;
}

// One pair of gains, its margins and what the model predicts of it on the test move.
struct Candidate
{
    std::pair<uint16_t, uint16_t> gains{0, 0};
    LoopMargins margins;
    bool meetsMargins = false;
    std::vector<double> predicted;
    std::optional<double> overshootPct;
    std::optional<double> settlingMs; // set only where the margins and the overshoot are met

    // Settles sooner; where both settle within a hundredth of each other, the lower gain wins.
    bool Better(const Candidate& other) const
    {
        // A candidate without a settling time never wins, and one with a settling time always
        // beats one without.
        if (!settlingMs)
            return false;
        if (!other.settlingMs)
            return true;
        // Within 1 % of the other's settling the lower KP register wins, e.g. 10.0 against 10.08
        // ms differ by 0.08 ≤ 0.1008; with equal KP the one already held is kept.
        if (std::fabs(*settlingMs - *other.settlingMs) <= 0.01 * *other.settlingMs)
            return gains.first < other.gains.first;
        return *settlingMs < *other.settlingMs;
    }
};

// registers is taken by value so the trial gains never reach the caller's map.
Candidate Evaluate(const PlantEstimate& plant, RegisterValues registers, const TestMoveCommand& move,
                   std::pair<uint16_t, uint16_t> gains)
{
    registers[SpeedKp] = gains.first;
    registers[SpeedKi] = gains.second;
    Candidate candidate;
    candidate.gains = gains;
    const LoopSettings loop = LoopSettings::FromRegisters(registers);
    candidate.margins = SpeedLoopMargins(plant, loop);
    candidate.meetsMargins = MeetsTargets(candidate.margins) && ClearOfResonance(plant, loop);
    candidate.predicted = SimulateSpeed(plant, loop, move.speed, move.periodS, kSimulationStepS);
    const std::optional<StepResponse> figures = PredictedFigures(candidate.predicted, move);
    // Without an overshoot figure overshootPct stays empty, and such a candidate can never get a
    // settling time.
    if (figures && figures->overshoot)
        candidate.overshootPct = figures->overshoot;
    // Settled into half the readout's band: what the model does not know may not push it out of the
    // whole band.
    if (candidate.meetsMargins && candidate.overshootPct && *candidate.overshootPct <= kTargetOvershootPct)
        candidate.settlingMs =
            SettlingTime(candidate.predicted, *figures, move.periodS * 1000, kPredictedSettlingBand);
    return candidate;
}

// Appends the KP and KI entries after the filter entries; anyMeetsMargins picks the held wording,
// telling "some met the margins but none settled" from "none met them".
void DescribeGains(SpeedProposal& proposal, const PlantEstimate& plant, bool anyMeetsMargins)
{
    const QString margins = QStringLiteral("phase margin %1°, sensitivity peak %2 at %3 rad/s")
                                .arg(Number(proposal.margins.phaseMarginDeg))
                                .arg(Number(proposal.margins.sensitivityPeak, 2))
                                .arg(Number(proposal.margins.crossoverRadS));
    const QString plantFigure = QStringLiteral("plant gain %1 rad/s² per A, friction %2 A, delay %3 ms")
                                    .arg(Number(plant.gain))
                                    .arg(Number(plant.coulombA, 2))
                                    .arg(Number(plant.delayS * 1000, 1));
    const QString targets =
        QStringLiteral("phase margin ≥ %1°, sensitivity peak ≤ %2, predicted overshoot ≤ %3 %")
            .arg(Number(kTargetPhaseMarginDeg))
            .arg(Number(kTargetSensitivityPeak, 1))
            .arg(Number(kTargetOvershootPct));
    const QString settling =
        QStringLiteral("soonest predicted settling into ±%1 %").arg(Number(kPredictedSettlingBand * 100));
    QString rule;
    if (proposal.limit == CrossoverLimit::Held)
        rule = (anyMeetsMargins ? QStringLiteral("held: no gains predicted to settle with %1")
                                : QStringLiteral("held: no gains meet %1"))
                   .arg(targets);
    else
        rule = QStringLiteral("%1 with %2").arg(settling, targets);
    const uint16_t kp = proposal.registers[SpeedKp];
    const uint16_t ki = proposal.registers[SpeedKi];
    // The integral corner in rad/s is KI/KP in physical units, read back from the chosen
    // registers.
    const double corner = ki * LoopUnit::SpeedKi / (kp * LoopUnit::SpeedKp);
    proposal.values.push_back({SpeedKp, kp, rule, plantFigure + QStringLiteral("; ") + margins});
    proposal.values.push_back(
        {SpeedKi, ki,
         QStringLiteral("integral corner %1 rad/s, the share of the crossover that settles soonest")
             .arg(Number(corner)),
         margins});
}

// The filters the plant's resonance calls for, written into `registers` and listed in `values`.
void ProposeFilters(const PlantEstimate& plant, RegisterValues& registers, std::vector<ProposedValue>& values)
{
    // Without a resonance no filter is proposed and the registers keep their current filter
    // values.
    if (plant.resonanceHz <= 0)
        return;
    const QString resonance = QStringLiteral("resonance %1 Hz").arg(Number(plant.resonanceHz));
    const auto notchHz = uint16_t(std::lround(plant.resonanceHz));
    values.push_back({NotchFrequency, notchHz, QStringLiteral("notch at the resonance"), resonance});
    values.push_back({NotchWidth, kNotchWidth,
                      QStringLiteral("notch width %1 (quality %2)")
                          .arg(kNotchWidth)
                          .arg(Number(LoopUnit::NotchQuality(kNotchWidth), 1)),
                      resonance});
    // Corner 1.5 times the resonance: e.g. 200 Hz gives τ = 1/(2π·300) ≈ 0.53 ms, and the register
    // is clamped to 1..2500.
    const double tau = 1 / (2 * std::numbers::pi * kTorqueFilterOverResonance * plant.resonanceHz);
    const auto filter = uint16_t(std::clamp<long>(std::lround(tau / LoopUnit::TorqueCommandFilter), 1, 2500));
    values.push_back({TorqueCommandFilter, filter,
                      QStringLiteral("torque command filter corner at %1 × the resonance")
                          .arg(Number(kTorqueFilterOverResonance, 1)),
                      resonance});
    // Writes each listed value into registers, so the map and the list agree before the gain sweep
    // reads them.
    for (const ProposedValue& value : values)
        registers[value.address] = value.value;
}

} // namespace

// The first entry for SpeedKp carries the rule; an empty string when there is none.
QString SpeedProposal::Rule() const
{
    for (const ProposedValue& value : values) {
        if (value.address == SpeedKp)
            return value.rule;
    }
    return QString();
}

bool MeetsRequiredMargins(const LoopMargins& margins)
{
    return margins.crossoverRadS > 0 && margins.phaseMarginDeg >= kRequiredPhaseMarginDeg &&
           margins.sensitivityPeak <= kRequiredSensitivityPeak;
}

std::optional<StepResponse> PredictedFigures(const std::vector<double>& predicted,
                                             const TestMoveCommand& move)
{
    // An empty prediction or command gives no figures; otherwise the command's last sample is the
    // step's target, and the period is passed in milliseconds.
    if (predicted.empty() || move.speed.empty())
        return std::nullopt;
    return MeasureStep(predicted, move.periodS * 1000, move.speed.back());
}

SpeedProposal ProposeSpeedLoop(const PlantEstimate& plant, const RegisterValues& current,
                               const TestMoveCommand& move, std::optional<double> capRadS)
{
    SpeedProposal proposal;
    proposal.registers = current;
    // Filters go in first, so every candidate's gains and margins are computed with the proposed
    // filters.
    ProposeFilters(plant, proposal.registers, proposal.values);
    const LoopSettings filtered = LoopSettings::FromRegisters(proposal.registers);
    const double highest = std::min(kHighestCrossoverRadS, capRadS.value_or(kHighestCrossoverRadS));
    // Gains that already meet the margins are not tuned to a lower crossover.
    const LoopMargins own = SpeedLoopMargins(plant, LoopSettings::FromRegisters(current));
    // With the current gains meeting the required margins, the sweep starts at their crossover,
    // capped at highest; otherwise there is no floor.
    const double lowest = MeetsRequiredMargins(own) ? std::min(own.crossoverRadS, highest) : 0;
    Candidate best;
    bool anyMeetsMargins = false;
    for (int k = 0; k < kCrossovers; ++k) {
        // 5·1000^(k/119): 5 rad/s at k = 0, 5000 at k = 119, each step about 6 % above the last.
        const double omega = kLowestCrossoverRadS * std::pow(kHighestCrossoverRadS / kLowestCrossoverRadS,
                                                             double(k) / (kCrossovers - 1));
        // ω only grows with k, so every later crossover would also exceed highest.
        if (omega > highest)
            break;
        if (omega < lowest)
            continue;
        for (const double share : kIntegralCornerShares) {
            const Candidate candidate =
                Evaluate(plant, proposal.registers, move, GainsFor(omega, share, plant, filtered));
            anyMeetsMargins = anyMeetsMargins || candidate.meetsMargins;
            // best starts with no settling time, so the first candidate that settles replaces it.
            if (candidate.Better(best))
                best = candidate;
        }
    }
    // Held: the current gains (0 where absent) are evaluated, so the margins and prediction
    // describe what stays in the drive.
    if (!best.settlingMs) {
        proposal.limit = CrossoverLimit::Held;
        best = Evaluate(plant, proposal.registers, move,
                        {current.count(SpeedKp) ? current.at(SpeedKp) : uint16_t(0),
                         current.count(SpeedKi) ? current.at(SpeedKi) : uint16_t(0)});
    } else if (best.gains.first == kRegisterMaximum) {
        proposal.limit = CrossoverLimit::RegisterRange;
    } else if (capRadS && best.margins.crossoverRadS > 0.9 * *capRadS) {
        proposal.limit = CrossoverLimit::BandwidthCap;
    }
    proposal.registers[SpeedKp] = best.gains.first;
    proposal.registers[SpeedKi] = best.gains.second;
    proposal.loop = LoopSettings::FromRegisters(proposal.registers);
    proposal.margins = best.margins;
    // best is not used after this, so its prediction is moved out.
    proposal.predicted = std::move(best.predicted);
    DescribeGains(proposal, plant, anyMeetsMargins);
    return proposal;
}

SpeedProposal StageOf(const PlantEstimate& plant, const SpeedProposal& target, const TestMoveCommand& move,
                      double crossoverRadS)
{
    SpeedProposal stage = target;
    // e.g. a target crossover of 400 rad/s and a stage at 200 gives 0.5: KP halves, KI quarters,
    // and KI/KP halves with the crossover.
    const double scale = crossoverRadS / target.margins.crossoverRadS;
    // The integral corner keeps its share of the crossover: KP scales with it, KI with its square.
    const auto scaled = [](uint16_t value, double factor) {
        return uint16_t(std::clamp<long>(std::lround(value * factor), 1, kRegisterMaximum));
    };
    stage.registers[SpeedKp] = scaled(target.registers.at(SpeedKp), scale);
    stage.registers[SpeedKi] = scaled(target.registers.at(SpeedKi), scale * scale);
    stage.loop = LoopSettings::FromRegisters(stage.registers);
    // The stage's margins and prediction are computed from the scaled gains, not assumed from the
    // scale.
    stage.margins = SpeedLoopMargins(plant, stage.loop);
    stage.predicted = SimulateSpeed(plant, stage.loop, move.speed, move.periodS, kSimulationStepS);
    // Every stage reports BandwidthCap, and only its KP and KI entries change; the filter entries
    // stay as the target's.
    stage.limit = CrossoverLimit::BandwidthCap;
    for (ProposedValue& value : stage.values) {
        if (value.address != SpeedKp && value.address != SpeedKi)
            continue;
        value.value = stage.registers.at(value.address);
        value.rule = QStringLiteral("a stage on the way: the crossover at most %1 times the last verified")
                         .arg(Number(crossoverRadS / (target.margins.crossoverRadS * scale) * 4));
    }
    return stage;
}

ProposedValue ProposePositionKp(double speedCrossoverRadS)
{
    // e.g. a speed crossover of 400 rad/s gives 100 rad/s, turned into register units and clamped
    // to 1..3000.
    const double kp = kPositionBandwidthShare * speedCrossoverRadS;
    return {PositionKp, uint16_t(std::clamp<long>(std::lround(kp / LoopUnit::PositionKp), 1, 3000)),
            QStringLiteral("%1 of the speed loop's crossover").arg(Number(kPositionBandwidthShare, 2)),
            QStringLiteral("speed loop crossover %1 rad/s").arg(Number(speedCrossoverRadS))};
}

#include "PlantFit.h"

#include "LoopFilters.h"
#include "Quantities.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>

namespace {

constexpr double kRpmToRadS = 2 * std::numbers::pi / 60;
// The delays tried, and their step: 0 to 3 ms.
constexpr double kLongestDelayS = 3e-3;
constexpr double kDelayStepS = 1e-4;
// The simulation's step at most.
constexpr double kSimulationStepS = 1e-4;
// The acceleration is fitted over windows of this many samples at least, in which the motor turns.
constexpr size_t kShortestWindow = 4;
constexpr double kTurningShare = 0.05;
// A ringing counts when its peak stands this far above the spectrum's median, and its swing this far
// above the noise.
constexpr double kRingingOverMedian = 10;
constexpr double kRingingOverNoise = 4;
// A limit cycle swings the current beyond this share of its limit one way and the other: the drive's
// command stands at the limit, the filters after it take off a little.
constexpr double kSaturatedShareOfLimit = 0.5;

std::vector<double> ChannelOf(const CapturedSamples& capture, uint16_t code, double scale)
{
    std::vector<double> values;
    for (int k = 0; k < 4; ++k) {
        if (capture.block.channelCodes[size_t(k)] != code)
            continue;
        const int16_t* samples = capture.Channel(k);
        for (int i = 0; i < capture.samplesPerChannel; ++i)
            values.push_back(samples[i] * scale);
        break;
    }
    return values;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// Least squares of Δω = b ∫i dt − c ∫sgn(ω) dt over the windows in which the motor turns, the current
// lagged like the speed feedback so that both carry the drive's filter.
void FitGainAndFriction(const SpeedStepSamples& step, const LoopSettings& loop, PlantEstimate& plant)
{
    FirstOrderLag lag;
    lag.Configure(loop.speedFilterS, step.periodS);
    std::vector<double> current;
    for (double i : step.current)
        current.push_back(lag.Step(i));
    const size_t n = std::min(current.size(), step.feedback.size());
    const size_t window = std::max(kShortestWindow, n / 60);
    double highest = 0;
    for (double w : step.feedback)
        highest = std::max(highest, std::fabs(w));
    double s11 = 0, s12 = 0, s22 = 0, y1 = 0, y2 = 0;
    for (size_t k = 0; k + window < n; k += window / 2) {
        double x1 = 0, x2 = 0;
        bool turning = true;
        for (size_t j = k; j <= k + window; ++j)
            turning = turning && std::fabs(step.feedback[j]) > kTurningShare * highest;
        if (!turning)
            continue;
        for (size_t j = k; j < k + window; ++j) {
            x1 += current[j] * step.periodS;
            x2 += (step.feedback[j] > 0 ? 1.0 : -1.0) * step.periodS;
        }
        const double dw = step.feedback[k + window] - step.feedback[k];
        s11 += x1 * x1, s12 += x1 * x2, s22 += x2 * x2, y1 += x1 * dw, y2 += x2 * dw;
    }
    const double determinant = s11 * s22 - s12 * s12;
    if (std::fabs(determinant) > 1e-12 * s11 * s22) {
        plant.gain = (y1 * s22 - y2 * s12) / determinant;
        plant.coulombA = std::max(0.0, -(s11 * y2 - s12 * y1) / determinant / plant.gain);
    } else if (s11 > 0) {
        plant.gain = y1 / s11; // the windows cannot tell friction from current: none taken
    }
}

double RmsDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    const size_t n = std::min(a.size(), b.size());
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return n ? std::sqrt(sum / double(n)) : 0;
}

// The speed loop's current command as the drive worked it out from the speed command and the speed
// feedback captured (the loop ran on the speed alone), through the torque command filter and the
// notch; its integral starts from 0, the offset of its start left to the fit.
std::vector<double> ReconstructedCommand(const SpeedStepSamples& step, const LoopSettings& loop)
{
    FirstOrderLag torqueFilter;
    NotchFilter notch;
    torqueFilter.Configure(loop.torqueFilterS, step.periodS);
    notch.Configure(loop.notchHz, loop.notchQuality, step.periodS, loop.notchHz <= 0);
    std::vector<double> command;
    double integral = 0;
    const size_t n = std::min(step.command.size(), step.feedback.size());
    for (size_t i = 0; i < n; ++i) {
        const double error = loop.speedFeedForward * step.command[i] - step.feedback[i];
        integral += loop.speedKi * error * step.periodS;
        command.push_back(notch.Step(torqueFilter.Step(loop.speedKp * error + integral)));
    }
    return command;
}

// The samples delayed by `delay` seconds, interpolated between samples; the first repeats before them.
std::vector<double> Delayed(const std::vector<double>& samples, double delay, double periodS)
{
    std::vector<double> delayed(samples.size());
    const double shift = delay / periodS;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double at = std::max(double(i) - shift, 0.0);
        const auto whole = size_t(at);
        const double next = whole + 1 < samples.size() ? samples[whole + 1] : samples[whole];
        delayed[i] = samples[whole] + (next - samples[whole]) * (at - double(whole));
    }
    return delayed;
}

// The delay from the drive's decision to the current: the measured q current against the command
// reconstructed from the captured speeds, delayed, scaled and offset by least squares. Samples at the
// current limit, where the drive held its integrator, are left out.
void FitDelay(const SpeedStepSamples& step, const LoopSettings& loop, PlantEstimate& plant)
{
    const std::vector<double> command = ReconstructedCommand(step, loop);
    double best = INFINITY;
    for (double delay = 0; delay <= kLongestDelayS + 1e-9; delay += kDelayStepS) {
        const std::vector<double> x = Delayed(command, delay, step.periodS);
        double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0, n = 0;
        for (size_t i = 0; i < x.size() && i < step.current.size(); ++i) {
            if (std::fabs(step.current[i]) > 0.95 * loop.currentLimitA)
                continue;
            const double y = step.current[i];
            sx += x[i], sy += y, sxx += x[i] * x[i], sxy += x[i] * y, syy += y * y, ++n;
        }
        const double varianceX = sxx - sx * sx / n;
        if (n < 3 || varianceX <= 0)
            continue;
        const double slope = (sxy - sx * sy / n) / varianceX;
        const double residual = (syy - sy * sy / n) - slope * (sxy - sx * sy / n);
        if (residual < best) {
            best = residual;
            plant.delayS = delay;
        }
    }
    const double simulationStep = std::min(step.periodS, kSimulationStepS);
    plant.fitError =
        RmsDifference(SimulateSpeed(plant, loop, step.command, step.periodS, simulationStep), step.feedback);
}

// The samples' swing about their running mean over ±2 ms.
std::vector<double> Swing(const std::vector<double>& samples, double periodS)
{
    const size_t span = std::max<size_t>(2, size_t(std::lround(2e-3 / periodS)));
    std::vector<double> swing;
    for (size_t i = span; i + span < samples.size(); ++i) {
        const double sum = std::accumulate(samples.begin() + ptrdiff_t(i - span),
                                           samples.begin() + ptrdiff_t(i + span + 1), 0.0);
        swing.push_back(samples[i] - sum / double(2 * span + 1));
    }
    return swing;
}

} // namespace

SpeedStepSamples SpeedStepFrom(const CapturedSamples& capture, int basePeriodUs)
{
    SpeedStepSamples step;
    step.periodS = double(capture.block.sampleInterval) * basePeriodUs / 1e6;
    step.command = ChannelOf(capture, Quantity::SpeedCommand, kRpmToRadS);
    step.feedback = ChannelOf(capture, Quantity::SpeedFeedback, kRpmToRadS);
    step.current = ChannelOf(capture, Quantity::QCurrent, 1e-3);
    return step;
}

PlantEstimate FitPlant(const SpeedStepSamples& step, const LoopSettings& loop)
{
    PlantEstimate plant;
    if (step.command.empty() || step.feedback.empty() || step.current.empty() || !(step.periodS > 0))
        return plant;
    FitGainAndFriction(step, loop, plant);
    if (plant.gain > 0)
        FitDelay(step, loop, plant);
    plant.resonanceHz = ResonanceOf(step);
    return plant;
}

PlantEstimate MedianPlant(const std::vector<PlantEstimate>& fits)
{
    std::vector<double> gains, frictions, delays, errors, resonances;
    for (const PlantEstimate& fit : fits) {
        gains.push_back(fit.gain);
        frictions.push_back(fit.coulombA);
        delays.push_back(fit.delayS);
        errors.push_back(fit.fitError);
        if (fit.resonanceHz > 0)
            resonances.push_back(fit.resonanceHz);
    }
    PlantEstimate plant;
    plant.gain = Median(gains);
    plant.coulombA = Median(frictions);
    plant.delayS = Median(delays);
    plant.fitError = Median(errors);
    if (2 * resonances.size() > fits.size())
        plant.resonanceHz = Median(resonances);
    return plant;
}

double ResonanceOf(const SpeedStepSamples& step)
{
    // From 2 ms after the command has reached its speed: the step's own edges are no ringing.
    const double top = step.command.empty() ? 0 : step.command.back();
    size_t from = 0;
    while (from < step.command.size() && std::fabs(step.command[from]) < std::fabs(top))
        ++from;
    from = std::min(step.current.size(), from + size_t(std::lround(2e-3 / step.periodS)));
    const std::vector<double> current(step.current.begin() + ptrdiff_t(from), step.current.end());
    const double periodS = step.periodS;
    const std::vector<double> swing = Swing(current, periodS);
    if (swing.size() < 16)
        return 0;
    const double highestHz = std::min(1500.0, 0.45 / periodS);
    std::vector<double> magnitudes;
    std::vector<double> frequencies;
    for (double hz = 50; hz <= highestHz; hz += 5) {
        std::complex<double> sum;
        for (size_t i = 0; i < swing.size(); ++i)
            sum += swing[i] * std::polar(1.0, -2 * std::numbers::pi * hz * double(i) * periodS);
        magnitudes.push_back(std::abs(sum));
        frequencies.push_back(hz);
    }
    const auto peak = std::max_element(magnitudes.begin(), magnitudes.end());
    const double median = Median(magnitudes);
    // A sine of amplitude A gives a peak of A·n/2; white noise of deviation σ gives about σ·√n.
    double noise = 0;
    for (size_t i = 2; i < current.size(); ++i)
        noise += std::fabs(current[i] - 2 * current[i - 1] + current[i - 2]);
    noise = noise / double(current.size() - 2) / std::sqrt(6.0) * std::sqrt(std::numbers::pi / 2);
    const double amplitude = 2 * *peak / double(swing.size());
    if (*peak < kRingingOverMedian * median || amplitude < kRingingOverNoise * noise)
        return 0;
    return frequencies[size_t(peak - magnitudes.begin())];
}

double LimitCycleOf(const SpeedStepSamples& step, double limitA)
{
    constexpr int kReversals = 4;
    // Each reversal: the current at one limit after having stood at the other.
    std::vector<size_t> reversals;
    int lastSign = 0;
    for (size_t i = 0; i < step.current.size(); ++i) {
        if (std::fabs(step.current[i]) < kSaturatedShareOfLimit * limitA)
            continue;
        const int sign = step.current[i] > 0 ? 1 : -1;
        if (lastSign != 0 && sign != lastSign)
            reversals.push_back(i);
        lastSign = sign;
    }
    if (reversals.size() < size_t(kReversals))
        return 0;
    // The last run of reversals: those the drive tripped on.
    const size_t last = reversals.size() - 1;
    const double span = double(reversals[last] - reversals[last - kReversals + 1]) * step.periodS;
    return span > 0 ? (kReversals - 1) / (2 * span) : 0;
}

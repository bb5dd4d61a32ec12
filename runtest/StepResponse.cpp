#include "StepResponse.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

constexpr double kRiseLow = 0.1;
constexpr double kRiseHigh = 0.9;
// The leading samples within this many noise deviations of the first one are the value before the step.
constexpr double kLeadingNoise = 3;

// The fractional sample position where the samples first reach the level at or after `from`, going in
// the direction of the step (rising when direction > 0); interpolated between the two samples around it.
std::optional<double> FirstReach(std::span<const double> samples, size_t from, double level, double direction)
{
    for (size_t i = std::max<size_t>(from, 1); i < samples.size(); ++i) {
        if ((samples[i] - level) * direction >= 0) {
            const double before = samples[i - 1];
            if ((before - level) * direction >= 0)
                return double(i - 1);
            return double(i - 1) + (level - before) / (samples[i] - before);
        }
    }
    return std::nullopt;
}

double Median(std::vector<double> values)
{
    const auto middle = values.begin() + ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// White noise of deviation σ gives second differences of deviation σ√6, while a ramp gives none: the
// median absolute second difference, scaled for a normal distribution, estimates σ without the slope.
double NoiseOf(std::span<const double> samples)
{
    if (samples.size() < 3)
        return 0;
    std::vector<double> second;
    second.reserve(samples.size() - 2);
    for (size_t i = 2; i < samples.size(); ++i)
        second.push_back(std::fabs(samples[i] - 2 * samples[i - 1] + samples[i - 2]));
    return 1.4826 * Median(std::move(second)) / std::sqrt(6.0);
}

double LeadingValue(std::span<const double> samples, double noise)
{
    const size_t limit = std::max<size_t>(samples.size() / 20, 1);
    size_t count = 1;
    while (count < limit && std::fabs(samples[count] - samples.front()) <= kLeadingNoise * noise)
        ++count;
    return std::accumulate(samples.begin(), samples.begin() + ptrdiff_t(count), 0.0) / double(count);
}

std::optional<double> RiseTime(std::span<const double> samples, const StepResponse& response, double ms)
{
    const double step = response.final - response.initial;
    const double direction = step > 0 ? 1 : -1;
    const std::optional<double> low = FirstReach(samples, 0, response.initial + kRiseLow * step, direction);
    if (!low)
        return std::nullopt;
    const std::optional<double> high =
        FirstReach(samples, size_t(std::floor(*low)), response.initial + kRiseHigh * step, direction);
    if (!high)
        return std::nullopt;
    return (*high - *low) * ms;
}

} // namespace

std::optional<StepResponse> MeasureStep(std::span<const double> samples, double msPerSample,
                                        std::optional<double> commandFinal)
{
    if (samples.empty())
        return std::nullopt;
    StepResponse response;
    response.noise = NoiseOf(samples);
    response.initial = LeadingValue(samples, response.noise);
    if (commandFinal) {
        response.final = *commandFinal;
        response.reference = StepResponse::Reference::Command;
    } else {
        const size_t tail = std::max<size_t>(samples.size() / 10, 1);
        response.final = std::accumulate(samples.end() - ptrdiff_t(tail), samples.end(), 0.0) / double(tail);
    }
    response.mean = std::accumulate(samples.begin(), samples.end(), 0.0) / double(samples.size());
    const auto [lowest, highest] = std::minmax_element(samples.begin(), samples.end());

    const double step = response.final - response.initial;
    const double magnitude = std::max(std::fabs(*lowest), std::fabs(*highest));
    response.hasStep =
        std::fabs(step) > kStepNoiseRatio * response.noise && std::fabs(step) > magnitude * 1e-6;
    if (!response.hasStep) {
        response.peak = *highest;
        return response;
    }
    const double direction = step > 0 ? 1 : -1;
    response.peak = direction > 0 ? *highest : *lowest;
    response.overshoot = std::max((response.peak - response.final) / step * 100, 0.0);
    response.riseTime = RiseTime(samples, response, msPerSample);
    response.settlingTime = SettlingTime(samples, response, msPerSample);
    return response;
}

// The last sample outside the band; the response enters it for good between that sample and the next.
std::optional<double> SettlingTime(std::span<const double> samples, const StepResponse& response,
                                   double msPerSample, double share)
{
    const double band = share * std::fabs(response.final - response.initial);
    size_t lastOutside = samples.size();
    for (size_t i = samples.size(); i-- > 0;) {
        if (std::fabs(samples[i] - response.final) > band) {
            lastOutside = i;
            break;
        }
    }
    if (lastOutside == samples.size())
        return 0.0; // inside from the first sample on
    if (lastOutside + 1 == samples.size())
        return std::nullopt;
    const double outside = std::fabs(samples[lastOutside] - response.final);
    const double inside = std::fabs(samples[lastOutside + 1] - response.final);
    return (double(lastOutside) + (outside - band) / (outside - inside)) * msPerSample;
}

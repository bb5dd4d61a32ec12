#include "StepResponse.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr double kRiseLow = 0.1;
constexpr double kRiseHigh = 0.9;
constexpr double kSettlingBand = 0.02;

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

} // namespace

std::optional<StepResponse> MeasureStep(std::span<const double> samples, double msPerSample)
{
    if (samples.empty())
        return std::nullopt;
    StepResponse response;
    const size_t tail = std::max<size_t>(samples.size() / 10, 1);
    response.initial = samples.front();
    response.final = std::accumulate(samples.end() - ptrdiff_t(tail), samples.end(), 0.0) / double(tail);
    response.mean = std::accumulate(samples.begin(), samples.end(), 0.0) / double(samples.size());
    const auto [lowest, highest] = std::minmax_element(samples.begin(), samples.end());

    const double step = response.final - response.initial;
    const double magnitude = std::max(std::fabs(*lowest), std::fabs(*highest));
    if (std::fabs(step) <= magnitude * 1e-6) {
        response.peak = *highest;
        return response;
    }
    const double direction = step > 0 ? 1 : -1;
    response.peak = direction > 0 ? *highest : *lowest;
    response.overshoot = std::max((response.peak - response.final) / step * 100, 0.0);

    const std::optional<double> low = FirstReach(samples, 0, response.initial + kRiseLow * step, direction);
    if (low) {
        const auto from = size_t(std::floor(*low));
        if (const std::optional<double> high =
                FirstReach(samples, from, response.initial + kRiseHigh * step, direction))
            response.riseTime = (*high - *low) * msPerSample;
    }

    // The last sample outside the band (the first sample is, being a whole step away); the response
    // enters the band for good between it and the next.
    const double band = kSettlingBand * std::fabs(step);
    size_t lastOutside = samples.size() - 1;
    while (std::fabs(samples[lastOutside] - response.final) <= band)
        --lastOutside;
    if (lastOutside + 1 < samples.size()) {
        const double outside = std::fabs(samples[lastOutside] - response.final);
        const double inside = std::fabs(samples[lastOutside + 1] - response.final);
        response.settlingTime = (double(lastOutside) + (outside - band) / (outside - inside)) * msPerSample;
    }
    return response;
}

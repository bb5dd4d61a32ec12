/*
 * Keeps the state of the four scope channels and the capture drawn on them. The page sets codes,
 * visibility, point count and ranges; ShowCapture then grows each channel's unzoomed range to fit
 * its samples and merges ranges within unit groups. Channels are numbered 1 to 4 throughout and
 * map to slots 0 to 3. Each setter ignores a number outside that span, and each getter answers 0,
 * false or nothing for one.
 */
#include "ScopeChannels.h"

#include "Quantities.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {

size_t Slot(int channel)
{
    Q_ASSERT(IsScopeChannel(channel));
    // Channel 1 is slot 0; callers check IsScopeChannel first, and the assert catches any that do
    // not.
    return size_t(channel - 1);
}

// The samples of a channel in a capture; none when the capture has no quantity on it.
std::span<const int16_t> SamplesIn(const SharedCapture& capture, int channel)
{
    if (!capture || !IsScopeChannel(channel) || capture->block.channelCodes[Slot(channel)] == 0)
        return {};
    // A negative sample count is taken as no samples.
    return {capture->Channel(channel - 1), size_t(std::max(capture->samplesPerChannel, 0))};
}

} // namespace

void ScopeChannels::SetChannelCode(int channel, uint32_t code)
{
    if (IsScopeChannel(channel))
        m_codes[Slot(channel)] = code;
}

uint32_t ScopeChannels::ChannelCode(int channel) const
{
    return IsScopeChannel(channel) ? m_codes[Slot(channel)] : 0;
}

void ScopeChannels::SetChannelVisible(int channel, bool visible)
{
    if (IsScopeChannel(channel))
        m_visible[Slot(channel)] = visible;
}

bool ScopeChannels::IsChannelVisible(int channel) const
{
    return IsScopeChannel(channel) && m_visible[Slot(channel)];
}

bool ScopeChannels::IsChannelDrawn(int channel) const
{
    return ChannelCode(channel) != 0 && IsChannelVisible(channel);
}

void ScopeChannels::SetPointCount(uint16_t count)
{
    m_pointCount = count;
}

void ScopeChannels::SetIndexRange(double minimum, double maximum)
{
    m_unzoomed.index = {minimum, maximum};
}

void ScopeChannels::SetChannelRange(int channel, double minimum, double maximum)
{
    if (IsScopeChannel(channel))
        StoreChannelRange(channel, minimum, maximum);
}

void ScopeChannels::StoreChannelRange(int channel, double minimum, double maximum)
{
    // The test is on the absolute width, so a reversed range narrower than 10 is also widened: 0
    // to 4 becomes -5 to 9.
    if (std::fabs(maximum - minimum) < 10) {
        minimum -= 5;
        maximum += 5;
    }
    m_unzoomed.channel[Slot(channel)] = {minimum, maximum};
}

void ScopeChannels::SetTimeRange(int64_t minimum, int64_t maximum)
{
    m_unzoomed.time = {double(minimum), double(maximum)};
    // A point count of 0 would divide by zero below; with 200 points and a time maximum of 1000 ms
    // the time per sample is 5 ms.
    if (m_pointCount == 0)
        m_pointCount = 1;
    m_timePerSample = m_unzoomed.time.maximum / m_pointCount;
}

// --- The capture -----------------------------------------------------------------------------------

void ScopeChannels::ShowCapture(SharedCapture capture)
{
    // The time base is recorded with the capture, so PreviousOf can later rescale it if the time
    // range changes.
    m_shown = {std::move(capture), m_timePerSample};
    for (int channel = 1; channel <= kChannelCount; ++channel) {
        const std::span<const int16_t> samples = SamplesIn(m_shown.capture, channel);
        if (samples.empty())
            continue;
        for (const int16_t value : samples)
            RangeOn(channel, float(value));
        // Unifying after each channel means the next channel's RangeOn compares its margins
        // against the group's shared maximum, not only its own.
        UnifyRanges();
    }
}

void ScopeChannels::RangeOn(int channel, float value)
{
    // The margin is computed as the drive's samples always were: 1.2 times the value, kept as a float.
    const auto margin = float(1.2 * std::fabs(double(value)));
    // Ranges only grow: a sample whose margin is within the current maximum leaves the range
    // untouched.
    if (m_unzoomed.channel[Slot(channel)].maximum < margin) {
        const double bound =
            margin > 100 ? 100 * (std::trunc(margin / 100.0) + 1) : 10 * (std::trunc(margin / 10.0) + 1);
        StoreChannelRange(channel, -bound, bound);
    }
}

void ScopeChannels::ClearTraces()
{
    // Without keeping, or with nothing on show, the earlier previous capture stays as it was.
    if (m_keepPrevious && m_shown.capture)
        m_previous = std::move(m_shown);
    m_shown = {};
}

void ScopeChannels::UnifyRanges()
{
    // Maxima start at 0, so a group whose channels all have a negative maximum gets the range 0 to
    // 0, which StoreChannelRange widens to ±5.
    std::array<double, kUnitGroups.size()> groupMaximum{};
    for (size_t group = 0; group < kUnitGroups.size(); ++group) {
        for (int channel = 1; channel <= kChannelCount; ++channel) {
            if (InUnitGroup(ChannelCode(channel), kUnitGroups[group]))
                groupMaximum[group] =
                    std::max(groupMaximum[group], m_unzoomed.channel[Slot(channel)].maximum);
        }
    }
    for (size_t group = 0; group < kUnitGroups.size(); ++group) {
        for (int channel = 1; channel <= kChannelCount; ++channel) {
            if (InUnitGroup(ChannelCode(channel), kUnitGroups[group]))
                StoreChannelRange(channel, -groupMaximum[group], groupMaximum[group]);
        }
    }
}

std::span<const int16_t> ScopeChannels::Samples(int channel) const
{
    const std::span<const int16_t> samples = SamplesIn(m_shown.capture, channel);
    // Samples beyond the point count are never drawn, even when the capture holds more.
    return samples.first(std::min(samples.size(), size_t(m_pointCount)));
}

std::optional<float> ScopeChannels::ValueAt(int channel, int index) const
{
    const std::span<const int16_t> samples = Samples(channel);
    if (index < 0 || size_t(index) >= samples.size())
        return std::nullopt;
    return float(samples[size_t(index)]);
}

// --- The previous capture -------------------------------------------------------------------------

void ScopeChannels::SetKeepPrevious(bool keep)
{
    m_keepPrevious = keep;
    // Turning keeping off drops the kept capture at once, so turning it on again starts with none.
    if (!keep)
        m_previous = {};
}

std::optional<ScopeChannels::EarlierTrace> ScopeChannels::PreviousOf(int channel) const
{
    const std::span<const int16_t> samples = SamplesIn(m_previous.capture, channel);
    // The empty check comes first, so Slot is never reached for a channel number out of range.
    if (samples.empty() || m_previous.capture->block.channelCodes[Slot(channel)] != ChannelCode(channel))
        return std::nullopt;
    // Sample indices of the previous capture, moved onto the current time base.
    const double factor = m_previous.timePerSample > 0 && m_timePerSample > 0
                              ? m_previous.timePerSample / m_timePerSample
                              : 1.0;
    // With 10 ms per sample before and 5 ms now, the factor is 2: previous sample 3 is drawn at
    // index 6.
    return EarlierTrace{samples, factor};
}

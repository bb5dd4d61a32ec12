// The four channels of the oscilloscope: the quantity each shows and whether it is drawn, the capture on
// show (and the one before it, kept for comparison), and the ranges of the unzoomed view, which grow to
// fit the samples and are shared by the channels of one unit.
//
// A capture is shown as it came from the drive, shared rather than copied: whoever else keeps it (a
// comparison, an export) holds the same samples.
#pragma once

#include "CaptureJobs.h"
#include "ScopeLevel.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

// A complete capture that nobody changes any more.
using SharedCapture = std::shared_ptr<const CapturedSamples>;

class ScopeChannels
{
public:
    static constexpr int kChannelCount = kScopeChannels;

    // --- What the run-test page sets -----------------------------------------------------------------
    void SetChannelCode(int channel, uint32_t code);
    uint32_t ChannelCode(int channel) const;
    void SetChannelVisible(int channel, bool visible);
    bool IsChannelVisible(int channel) const;
    // A channel is drawn when it carries a quantity and is visible.
    bool IsChannelDrawn(int channel) const;
    void SetPointCount(uint16_t count);
    uint16_t PointCount() const { return m_pointCount; }
    // The unzoomed view's sample-index range.
    void SetIndexRange(double minimum, double maximum);
    // Stores the unzoomed view's range of the channel; a range narrower than 10 is first widened by 5 on
    // either side.
    void SetChannelRange(int channel, double minimum, double maximum);
    // Stores the unzoomed view's time range (ms); a point count of 0 becomes 1, and the time per sample
    // follows the time maximum.
    void SetTimeRange(int64_t minimum, int64_t maximum);
    double TimePerSample() const { return m_timePerSample; }
    void SetUnitTitle(const QString& title) { m_unitTitle = title; }
    const QString& UnitTitle() const { return m_unitTitle; }
    const ScopeLevel& Unzoomed() const { return m_unzoomed; }

    // --- The capture ------------------------------------------------------------------------------------
    // Shows the capture: each channel that it carries a quantity for takes its samples. The range of
    // each such channel grows with its samples one by one (to the next multiple of 10, or of 100 above
    // 100, strictly above 1.2 times |value|), and after its last sample the ranges are unified, channel
    // by channel in order, as the samples of a capture have always come in.
    void ShowCapture(SharedCapture capture);
    // No traces any more. With the previous capture kept, the capture on show becomes it.
    void ClearTraces();
    // Gives every unit group one symmetric range, the largest maximum among its channels.
    void UnifyRanges();

    // The capture on show, for whoever wants to keep it too; empty after ClearTraces.
    const SharedCapture& Capture() const { return m_shown.capture; }
    // The samples of a channel that are drawn: at most the point count; none when the capture on show
    // has no quantity on that channel.
    std::span<const int16_t> Samples(int channel) const;
    // The value of a channel's sample at an index, when it has one.
    std::optional<float> ValueAt(int channel, int index) const;

    // --- The previous capture ---------------------------------------------------------------------------
    void SetKeepPrevious(bool keep);
    bool KeepsPrevious() const { return m_keepPrevious; }

    // A channel's samples in the previous capture, with the factor that moves its sample indices onto
    // the time base now shown.
    struct EarlierTrace
    {
        std::span<const int16_t> samples;
        double indexFactor = 1;
    };
    // Nothing when none was kept or the channel now shows another quantity.
    std::optional<EarlierTrace> PreviousOf(int channel) const;

private:
    // A capture as it was shown, with the time base it was shown on.
    struct ShownCapture
    {
        SharedCapture capture;
        double timePerSample = 0;
    };

    void RangeOn(int channel, float value);
    void StoreChannelRange(int channel, double minimum, double maximum);

    ScopeLevel m_unzoomed;
    double m_timePerSample = 0;
    uint16_t m_pointCount = 1;
    std::array<uint32_t, kChannelCount> m_codes{};
    std::array<bool, kChannelCount> m_visible{};
    QString m_unitTitle;

    ShownCapture m_shown;
    bool m_keepPrevious = false;
    ShownCapture m_previous;
};

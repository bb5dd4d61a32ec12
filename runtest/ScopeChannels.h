// The four channels of the oscilloscope: the quantity each shows and whether it is drawn, the capture on
// show (and up to five before it, kept for comparison, each with the label of the gains it ran with),
// and the ranges of the unzoomed view, which grow to fit the samples and are shared by the channels of
// one unit.
//
// A capture is shown as it came from the drive, shared rather than copied: whoever else keeps it (a
// comparison, an export) holds the same samples.
#pragma once

#include "CaptureJobs.h"
#include "ScopeLevel.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// A complete capture that nobody changes any more.
using SharedCapture = std::shared_ptr<const CapturedSamples>;

class ScopeChannels
{
public:
    static constexpr int kChannelCount = kScopeChannels;
    // Earlier captures kept for comparison, at most.
    static constexpr int kEarlierCaptures = 5;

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
    // No traces any more. With earlier captures kept, the capture on show becomes the newest of them and
    // the oldest beyond kEarlierCaptures goes.
    void ClearTraces();
    // Gives every unit group one symmetric range, the largest maximum among its channels.
    void UnifyRanges();

    // The capture on show, for whoever wants to keep it too; empty after ClearTraces.
    const SharedCapture& Capture() const { return m_shown.capture; }
    // What the capture on show ran with (its label), for the legend.
    QString CaptureLabel() const { return m_shown.capture ? m_shown.capture->label : QString(); }
    // The samples of a channel that are drawn: at most the point count; none when the capture on show
    // has no quantity on that channel.
    std::span<const int16_t> Samples(int channel) const;
    // The value of a channel's sample at an index, when it has one.
    std::optional<float> ValueAt(int channel, int index) const;

    // --- The earlier captures ----------------------------------------------------------------------------
    void SetKeepPrevious(bool keep);
    bool KeepsPrevious() const { return m_keepPrevious; }

    // A channel's samples in an earlier capture, with the factor that moves its sample indices onto the
    // time base now shown, and the label of what that capture ran with.
    struct EarlierTrace
    {
        std::span<const int16_t> samples;
        double indexFactor = 1;
        QString label;
    };
    // A channel's traces in the earlier captures, newest first; a capture whose channel showed another
    // quantity is left out.
    std::vector<EarlierTrace> EarlierOf(int channel) const;
    // The labels of the earlier captures kept, newest first.
    QStringList EarlierLabels() const;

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
    std::deque<ShownCapture> m_earlier; // newest first
};

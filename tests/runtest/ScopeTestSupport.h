// What the oscilloscope tests share: the built database for the catalogue's texts, a text measure of
// fixed pitch so that layouts come out the same on every machine, and the oscilloscope's parts as the
// view holds them, prepared as the run-test page leaves them.
#pragma once

#include "CaptureJobs.h"
#include "ScopeChannels.h"
#include "ScopeLayout.h"
#include "ScopeZoom.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <vector>

// Opens the built DATA.db before the first test (no QApplication); register once per test program.
void RegisterDatabaseEnvironment();

// Every character 7 pixels wide, every text 14 pixels high, in both fonts.
class FixedPitchMeasure : public ScopeTextMeasure
{
public:
    static constexpr int kCharWidth = 7;
    static constexpr int kHeight = 14;

    QSize LabelSize(const QString& text) const override { return {int(text.size()) * kCharWidth, kHeight}; }
    QSize TitleSize(const QString& text) const override { return LabelSize(text); }
};

inline constexpr QSize kScopeSize{700, 290};

// A capture of these samples per channel (none: no quantity on it), with the codes given; every
// channel with samples has as many as the longest.
CapturedSamples CaptureOf(const std::array<uint16_t, 4>& codes,
                          const std::vector<std::vector<int16_t>>& samples);

// The channels, zoom stack and layout of a view, as Cscope holds them.
struct TestScope
{
    // As the page leaves them after a hand-over: the codes, every channel visible, point count and
    // index range 0 to `points`, time 0 to `timeSpanMs`, every channel range ±`range`, unit "ms", laid
    // out at kScopeSize with the fixed-pitch measure.
    TestScope(std::vector<uint32_t> codes, int points, int64_t timeSpanMs, double range);

    // Shows a capture of these samples per channel, with the channels' codes, then lays out again.
    void Show(const std::vector<std::vector<int16_t>>& samples);
    // Lays the view out at that size, from the previous layout.
    const ScopeFrame& LayOut(QSize client = kScopeSize);
    const ScopeProjection& Projection() const { return frame.projection; }
    const PixelRect& Plot() const { return frame.projection.Plot(); }
    // Zooms into the box x1 < x2, y1 < y2 of the plot laid out last.
    ZoomOutcome ZoomIn(int x1, int y1, int x2, int y2);
    const ScopeLevel& Shown() const { return zoom.Shown(channels.Unzoomed()); }

    ScopeChannels channels;
    ScopeZoom zoom;
    ScopeFrame frame;
};

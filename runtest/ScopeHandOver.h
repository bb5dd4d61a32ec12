// The hand-over of a complete capture to the oscilloscope: codes, ranges and time span of the unzoomed
// view, the traces cleared (kept as an earlier capture when the view keeps them), the capture's label,
// the channels made visible as their boxes say (channels 3 and 4 whenever
// they carry a quantity), then each channel's samples added, the last one replaced by the one before.
//
// Written once for the oscilloscope view (Cscope, which redraws) and for its model alone (the
// command-line tool's export), which offer the same operations.
#pragma once

#include "CaptureJobs.h"
#include "ScopeModel.h"

#include <array>

template <typename Scope>
void HandOverCapture(Scope& scope, const CapturedSamples& capture, const std::array<bool, 4>& boxesChecked,
                     int64_t timeSpanMs)
{
    const int n = capture.samplesPerChannel;
    const std::array<uint16_t, 4>& codes = capture.block.channelCodes;
    for (int k = 0; k < 4; ++k)
        scope.SetChannelCode(k + 1, codes[size_t(k)]);
    // Back to zoom level 0 first: the ranges below are the unzoomed view's, whatever was zoomed.
    scope.ClearTraces();
    scope.SetCaptureLabel(capture.label);
    for (int channel = 1; channel <= 4; ++channel)
        scope.SetChannelRange(channel, -5, 5);
    scope.SetIndexRange(0, n);
    scope.SetPointCount(uint16_t(n));
    scope.SetTimeRange(0, timeSpanMs);
    for (int k = 0; k < 4; ++k) {
        scope.SetChannelVisible(k + 1, boxesChecked[size_t(k)]);
        scope.Redraw();
    }
    for (int k = 0; k < 4; ++k) {
        if (codes[size_t(k)] == 0) {
            if (k == 0) {
                scope.SetChannelVisible(1, false);
                scope.Redraw();
            }
            continue;
        }
        if (k >= 2) {
            scope.SetChannelVisible(k + 1, true);
            scope.Redraw();
        }
        const int16_t* samples = capture.Channel(k);
        for (int i = 0; i < n; ++i) {
            // The drive's last sample of a channel is not to be trusted: the one before stands in.
            const int16_t value = i == n - 1 && n >= 2 ? samples[n - 2] : samples[i];
            scope.AddPoint(k + 1, i, float(value));
        }
    }
}

// The oscilloscope's model as a hand-over target, for exports without a view.
class ScopeModelTarget
{
public:
    explicit ScopeModelTarget(ScopeModel& model) : m_model(model) {}

    void SetChannelCode(int channel, uint32_t code) { m_model.SetChannelCode(channel, code); }
    void ClearTraces() { m_model.ClearTraces(); }
    void SetCaptureLabel(const QString& label) { m_model.SetCaptureLabel(label); }
    void SetChannelRange(int channel, double minimum, double maximum)
    {
        m_model.SetChannelRange(channel, minimum, maximum);
    }
    void SetIndexRange(double minimum, double maximum) { m_model.SetIndexRange(minimum, maximum); }
    void SetPointCount(uint16_t count) { m_model.SetPointCount(count); }
    void SetTimeRange(int64_t minimum, int64_t maximum) { m_model.SetTimeRange(minimum, maximum); }
    void SetChannelVisible(int channel, bool visible) { m_model.SetChannelVisible(channel, visible); }
    void Redraw() {}
    void AddPoint(int channel, int index, float value) { m_model.AddPoint(channel, index, value); }

private:
    ScopeModel& m_model;
};

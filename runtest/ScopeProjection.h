// Where the oscilloscope puts a sample: the plot rectangle of one layout and the scales that map the
// level it shows onto it. A layout returns one; the traces, the zoom and the cursors take it from there,
// so that all of them map through the same numbers.
#pragma once

#include "ScopeLevel.h"
#include "TraceColumns.h"

#include <QPoint>

#include <array>
#include <cstdint>
#include <span>

// A rectangle of pixels as the plot arithmetic uses it: the plot spans left to right and top to bottom,
// its frame lines included, and is right - left pixels wide.
struct PixelRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // Inside as a pointer is: the right and bottom frame lines are outside.
    bool Contains(QPoint point) const
    {
        return point.x() >= left && point.x() < right && point.y() >= top && point.y() < bottom;
    }
    bool operator==(const PixelRect&) const = default;
};

class ScopeProjection
{
public:
    // Maps nothing: there is no plot.
    ScopeProjection() = default;
    // The level spread over the plot; an empty plot gets no scales and maps nothing.
    ScopeProjection(const PixelRect& plot, const ScopeLevel& shown);

    const PixelRect& Plot() const { return m_plot; }
    // The level the plot shows.
    const ScopeLevel& Shown() const { return m_shown; }
    // Sample indices per pixel, and a channel's raw units per pixel; 0 without a plot.
    double IndexScale() const { return m_indexScale; }
    double ChannelScale(int channel) const;

    // Sample indices can be mapped to columns: there is a plot and the index range is not empty.
    bool MapsTime() const;
    // The channel's values can be mapped to rows as well.
    bool MapsChannel(int channel) const;

    // The pixel column of a sample index and the row of a channel's value, as the traces are drawn.
    double ColumnOf(double index) const;
    double RowOf(int channel, double value) const;
    // The sample index (a fraction) at a pixel column.
    double IndexAt(int column) const;

    // A channel's samples, sample i at index i × indexFactor, reduced to pixel columns of the plot;
    // empty spans when the channel cannot be mapped.
    TraceColumns TraceOf(int channel, std::span<const int16_t> samples, double indexFactor = 1) const;

private:
    PixelRect m_plot;
    ScopeLevel m_shown;
    double m_indexScale = 0;
    std::array<double, kScopeChannels> m_channelScale{};
};

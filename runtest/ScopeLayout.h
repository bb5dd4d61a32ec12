// The layout of one redraw of the oscilloscope: margins that make room for the labels, the plot
// rectangle with its projection, the grid lines, and where every label and title goes. A pure function
// of what it is given: the two things a view carries from one redraw to the next (the vertical minor
// subdivisions and the width of channel 2's labels) come in with the previous layout.
#pragma once

#include "ScopeChannels.h"
#include "ScopeLevel.h"
#include "ScopeProjection.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <vector>

// The sizes of texts in the view's two fonts; the widget measures with its fonts, tests with a fixed
// pitch.
class ScopeTextMeasure
{
public:
    virtual ~ScopeTextMeasure() = default;
    virtual QSize LabelSize(const QString& text) const = 0;
    virtual QSize TitleSize(const QString& text) const = 0;
};

// One text of a redraw, placed by its top-left corner.
struct ScopeText
{
    enum class Font
    {
        Label,
        Title
    };

    QString text;
    QPoint topLeft;
    int channel = 0; // 1 to 4: drawn in that channel's colour; 0: axis text, black
    Font font = Font::Label;
};

struct ScopeFrame
{
    QSize client;
    ScopeProjection projection;
    std::vector<int> minorColumns; // x of the vertical minor grid lines
    std::vector<int> minorRows;    // y of the horizontal minor grid lines
    std::vector<int> majorColumns;
    std::vector<int> majorRows;
    std::vector<ScopeText> texts;

    // Carried to the next layout: the vertical minor subdivision count, kept when no divisor fits (0
    // before the first), and the width of channel 2's wider label when it was last drawn (0 before),
    // beyond which channel 3's labels go.
    int verticalSubdivisions = 0;
    int channel2LabelWidth = 0;
};

// Lays out the channels at the level shown (zoom level `zoomLevel`) in a client area of that size. With
// a client too small for a plot, the frame has an empty plot, no lines and no texts.
ScopeFrame LayOutScope(const ScopeChannels& channels, const ScopeLevel& shown, int zoomLevel,
                       const ScopeTextMeasure& measure, QSize client, const ScopeFrame& previous);

// Minor subdivisions of a major grid division across the time axis, from the time range shown.
int HorizontalSubdivisions(const ValueRange& time);
// Minor subdivisions up the value axis, from channel 1's range shown; `previous` is kept when no
// divisor fits.
int VerticalSubdivisions(const ValueRange& channel1, int previous);
// Decimals of a channel's labels at a zoom level: one more per level, at most 3.
int ChannelLabelDecimals(int level);
// A label as the view writes it: fixed point with that many decimals, "." as the decimal point.
QString FormatScopeLabel(double value, int decimals);

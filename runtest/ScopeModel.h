// Everything the oscilloscope view knows and computes, without a widget: four channels of captured
// points, their ranges and auto-ranging, the zoom stack of 15 levels with the zoom box, the layout of a
// redraw (margins, grid, labels and titles), the reduction of the traces to pixel columns, the measuring
// cursors and up to five earlier captures kept for comparison, each with the label of what it ran with.
// Cscope draws what this computes and hands it the mouse.
//
// Channels are numbered 1 to 4 throughout, as the run-test page numbers them.
#pragma once

#include "TraceColumns.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

struct ValueRange
{
    double minimum = 0;
    double maximum = 0;

    double Span() const { return maximum - minimum; }
    bool operator==(const ValueRange&) const = default;
};

// What one zoom level shows.
struct ScopeLevel
{
    ValueRange index; // sample indices across the plot
    std::array<ValueRange, 4> channel;
    ValueRange time; // ms, for the time labels and the minor grid
};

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

// Everything a redraw puts into the grid layer.
struct ScopeFrame
{
    QSize client;
    PixelRect plot;
    std::vector<int> minorColumns; // x of the vertical minor grid lines
    std::vector<int> minorRows;    // y of the horizontal minor grid lines
    std::vector<int> majorColumns;
    std::vector<int> majorRows;
    std::vector<ScopeText> texts;
};

enum class ScopeCursor
{
    A,
    B
};

class ScopeModel
{
public:
    static constexpr int kChannelCount = 4;
    static constexpr int kLevelCount = 15;
    // Earlier captures kept for comparison, at most.
    static constexpr int kEarlierCaptures = 5;
    // A zoom box must be wider and taller than this, in pixels; a smaller drag is a click.
    static constexpr int kZoomBoxMinimum = 5;
    // A box edge this close to the plot's left or right edge snaps to it, in pixels.
    static constexpr int kEdgeSnap = 9;
    // A press this close to a cursor line takes the cursor, in pixels.
    static constexpr int kCursorGrip = 3;

    // One captured sample: its index in the capture and its value in the quantity's raw unit.
    struct tagDISFORCE
    {
        float index;
        float value;
    };
    using Trace = std::vector<tagDISFORCE>;

    ScopeModel();

    // --- What the run-test page sets -----------------------------------------------------------------
    void SetChannelCode(int channel, uint32_t code);
    uint32_t ChannelCode(int channel) const;
    void SetChannelVisible(int channel, bool visible);
    bool IsChannelVisible(int channel) const;
    // A channel is drawn when it carries a quantity and is visible.
    bool IsChannelDrawn(int channel) const;
    void SetPointCount(uint16_t count);
    uint16_t PointCount() const { return m_pointCount; }
    // The sample-index range of level 0.
    void SetIndexRange(double minimum, double maximum);
    // Stores the range at the current level; at level 0 a range narrower than 10 is first widened by 5
    // on either side.
    void SetChannelRange(int channel, double minimum, double maximum);
    // Stores the time range (ms) at the current level; a point count of 0 becomes 1, and the time per
    // sample follows level 0's time maximum.
    void SetTimeRange(int64_t minimum, int64_t maximum);
    double TimePerSample() const { return m_timePerSample; }
    void SetUnitTitle(const QString& title) { m_unitTitle = title; }
    const QString& UnitTitle() const { return m_unitTitle; }

    // Auto-ranges the channel on the value (its level-0 range only grows, to the next multiple of 10,
    // or of 100 above 100, strictly above 1.2 times |value|) and appends the point. Indices of a channel
    // come in ascending order. Returns true for the capture's last point (index + 1 equals the point
    // count), after the ranges have been unified: the view redraws then, not per point.
    bool AddPoint(int channel, int index, float value);
    // Back to level 0 with the four point lists empty. With earlier captures kept, the traces now shown
    // become the newest of them (with their label), and the oldest beyond kEarlierCaptures goes.
    void ClearTraces();
    // What the capture now shown ran with (the gains, for the legend); cleared by ClearTraces.
    void SetCaptureLabel(const QString& label) { m_captureLabel = label; }
    const QString& CaptureLabel() const { return m_captureLabel; }
    // Gives every unit group one symmetric range at level 0, the largest maximum among its channels.
    void UnifyRanges();

    const Trace& Points(int channel) const;
    // The points of a channel that are drawn: at most the point count.
    size_t DrawnPointCount(int channel) const;

    // --- Zoom -------------------------------------------------------------------------------------
    int Level() const { return m_level; }
    const ScopeLevel& CurrentLevel() const { return m_levels[size_t(m_level)]; }
    const ScopeLevel& LevelAt(int level) const { return m_levels[size_t(level)]; }
    bool HasZoomed() const { return m_hasZoomed; }

    enum class ZoomOutcome
    {
        None,        // nothing to redraw but the overlay
        ZoomedIn,    // a level was pushed: redraw
        SteppedBack, // a click popped a level: redraw
        Refused,     // show the refusal (39150/39151), then redraw
    };

    // A press inside the plot starts the zoom box (true); outside, the box's start becomes the plot's
    // top-left corner and nothing else happens (false).
    bool PressZoomBox(QPoint point);
    // A drag while the box is active moves its end; true when the overlay must be redrawn.
    bool DragZoomBox(QPoint point);
    // The release: a box larger than kZoomBoxMinimum both ways zooms in, a smaller one steps back a
    // level once a zoom has been tried; the box becomes inactive either way.
    ZoomOutcome ReleaseZoomBox(QPoint point);
    bool IsZoomBoxActive() const { return m_zoomBoxActive; }
    // The box normalised, corners included.
    QRect ZoomBox() const;
    // Zooms into the pixel box x1 < x2, y1 < y2 of the current plot.
    ZoomOutcome ZoomIn(int x1, int y1, int x2, int y2);

    // --- Redraw arithmetic --------------------------------------------------------------------------
    // Lays out a redraw of a client area of that size: margins and plot rectangle, grid lines, labels
    // and titles; also fixes the scales that the traces, the zoom and the cursors use until the next
    // redraw (kept as they were when the plot comes out empty).
    ScopeFrame Layout(const ScopeTextMeasure& measure, QSize client);
    const PixelRect& Plot() const { return m_plot; }
    // The vertical minor subdivision count, kept from one redraw to the next (0 before the first).
    int VerticalSubdivisions() const { return m_verticalSubdivisions; }
    // A channel's drawn points reduced to pixel columns of the plot; empty spans when it has no scale.
    TraceColumns TraceOf(int channel) const;
    // The earlier captures of a channel, newest first, mapped onto the current axes; those whose channel
    // showed another quantity are left out.
    std::vector<TraceColumns> EarlierTracesOf(int channel) const;

    // --- Earlier captures ---------------------------------------------------------------------------
    void SetKeepPrevious(bool keep);
    bool KeepsPrevious() const { return m_keepPrevious; }
    // The labels of the earlier captures kept, newest first.
    QStringList EarlierCaptureLabels() const;

    // --- Measuring cursors --------------------------------------------------------------------------
    // Places a cursor on the sample nearest to the pixel column (clamped to the capture).
    void PlaceCursor(ScopeCursor cursor, int x);
    void RemoveCursors();
    // Sample index of a cursor, when placed.
    std::optional<int> Cursor(ScopeCursor cursor) const;
    // The pixel column of a cursor in the current plot; nothing when unplaced or outside the plot.
    std::optional<int> CursorColumn(ScopeCursor cursor) const;
    // The cursor whose line is within kCursorGrip pixels of x.
    std::optional<ScopeCursor> CursorAt(int x) const;
    // The value of a channel's sample at an index, when it has one.
    std::optional<float> ValueAt(int channel, int index) const;

    // The pixel column of a sample index and the row of a channel's value, as the traces map them.
    double ColumnOf(double index) const;
    double RowOf(int channel, double value) const;

private:
    struct PreviousCapture
    {
        Trace points;
        uint32_t code = 0;
        double timePerSample = 0;
    };
    struct EarlierCapture
    {
        std::array<PreviousCapture, kChannelCount> channels;
        QString label;
    };

    ScopeLevel& Current() { return m_levels[size_t(m_level)]; }
    void StoreChannelRange(ScopeLevel& level, int channel, double minimum, double maximum);
    int SampleAtColumn(int x) const;
    // A trace of the channel can be mapped: the plot has room and the scales are positive.
    bool CanDraw(int channel) const;
    TraceColumns NewColumns() const;
    void AddTraceVertices(TraceColumns& columns, int channel, const Trace& points, size_t count,
                          double indexFactor) const;

    std::array<ScopeLevel, kLevelCount> m_levels{};
    int m_level = 0;
    bool m_hasZoomed = false;
    double m_timePerSample = 0;
    uint16_t m_pointCount = 1;
    std::array<uint32_t, kChannelCount> m_codes{};
    std::array<bool, kChannelCount> m_visible{};
    std::array<Trace, kChannelCount> m_points;
    // Code and time base of each channel's trace, taken at its first point.
    std::array<uint32_t, kChannelCount> m_traceCodes{};
    std::array<double, kChannelCount> m_traceTimePerSample{};
    QString m_unitTitle;

    // Fixed by the last redraw.
    PixelRect m_plot;
    double m_indexScale = 0;                            // sample indices per pixel
    std::array<double, kChannelCount> m_channelScale{}; // raw units per pixel
    int m_verticalSubdivisions = 0;
    int m_channel2LabelWidth = 0; // width of channel 2's wider label when it was last drawn

    QPoint m_zoomStart;
    QPoint m_zoomEnd;
    bool m_zoomBoxActive = false;

    bool m_keepPrevious = false;
    std::deque<EarlierCapture> m_earlier; // newest first
    QString m_captureLabel;

    std::optional<int> m_cursorA;
    std::optional<int> m_cursorB;
};

// Minor subdivisions of a major grid division across the time axis, from the time range shown.
int HorizontalSubdivisions(const ValueRange& time);
// Minor subdivisions up the value axis, from channel 1's range shown; `previous` is kept when no
// divisor fits.
int VerticalSubdivisions(const ValueRange& channel1, int previous);
// Decimals of a channel's labels at a zoom level: one more per level, at most 3.
int ChannelLabelDecimals(int level);
// A label as the view writes it: fixed point with that many decimals, "." as the decimal point.
QString FormatScopeLabel(double value, int decimals);

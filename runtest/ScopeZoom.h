// The zoom of the oscilloscope: a stack of up to 14 levels over the unzoomed view, each made from a box
// the user drew on the level below, and the box itself while it is drawn.
#pragma once

#include "ScopeLevel.h"
#include "ScopeProjection.h"

#include <QPoint>
#include <QRect>

#include <optional>
#include <vector>

enum class ZoomOutcome
{
    None,        // nothing to redraw but the box
    ZoomedIn,    // a level was pushed: redraw
    SteppedBack, // a click popped a level: redraw
    Refused,     // show the refusal (39150/39151), then redraw
};

class ScopeZoom
{
public:
    // Level 0, the unzoomed view, and 14 above it.
    static constexpr int kLevelCount = 15;
    // A zoom box must be wider and taller than this, in pixels; a smaller one is a click.
    static constexpr int kZoomBoxMinimum = 5;

    int Level() const { return int(m_levels.size()); }
    // Set by the first zoom tried, and never cleared.
    bool HasZoomed() const { return m_hasZoomed; }
    // The level shown: the unzoomed view at level 0.
    const ScopeLevel& Shown(const ScopeLevel& unzoomed) const;
    // Back to the unzoomed view.
    void Reset() { m_levels.clear(); }

    // A box released on the projected plot, normalised with its corners included: a box larger than
    // kZoomBoxMinimum both ways zooms into it, a smaller one steps back a level once a zoom has been
    // tried.
    ZoomOutcome Select(const QRect& box, const ScopeProjection& projection, double timePerSample);
    // Pushes the level that shows the box of the projected plot, its time span cut to whole tens of
    // milliseconds; channels 2 to 4 follow channel 1 by the ratios of its bounds. Refused at the top
    // level, and when the box's time span or channel 1's span comes out empty or channel 1 has a bound
    // of 0 to take a ratio of.
    ZoomOutcome ZoomIn(const QRect& box, const ScopeProjection& projection, double timePerSample);

private:
    std::vector<ScopeLevel> m_levels; // level 1 upwards
    bool m_hasZoomed = false;
};

// The box the left button draws over the plot. It starts on a press inside the plot, follows the
// pointer within the plot and snaps to the plot's left and right edges.
class ZoomBox
{
public:
    // A box edge this close to the plot's left or right edge snaps to it, in pixels.
    static constexpr int kEdgeSnap = 9;

    // A press inside the plot starts the box (true); outside, nothing starts.
    bool Press(QPoint point, const PixelRect& plot);
    // A drag while the box is active moves its end, stopping at the plot's edges; true when the box
    // must be redrawn.
    bool Drag(QPoint point, const PixelRect& plot);
    // The release ends the box: released inside the plot, the box there; outside, nothing.
    std::optional<QRect> Release(QPoint point, const PixelRect& plot);
    bool IsActive() const { return m_active; }
    // The box normalised, corners included.
    QRect Box() const;

private:
    QPoint m_start;
    QPoint m_end;
    bool m_active = false;
};

/*
 * Zooms the oscilloscope. ScopeZoom keeps a stack of levels above the unzoomed view, and Select
 * turns a released box into a zoom-in or a step back. ZoomIn maps the box's pixel corners through
 * the projection that was drawn into sample-index and channel 1 ranges, and cuts the time span to
 * whole tens. It then scales channels 2 to 4 by channel 1's bound ratios. ZoomBox follows press,
 * drag and release in plot pixels and gives the normalised QRect that Select takes.
 */
#include "ScopeZoom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// Truncates towards zero into 64 bits, saturating, so that no double converts out of range.
int64_t SaturatingTrunc(double value)
{
    // Just under 2^63, so any clamped value fits in int64_t.
    constexpr double kLimit = 9.2e18;
    if (std::isnan(value))
        return 0;
    return int64_t(std::clamp(std::trunc(value), -kLimit, kLimit));
}

} // namespace

const ScopeLevel& ScopeZoom::Shown(const ScopeLevel& unzoomed) const
{
    return m_levels.empty() ? unzoomed : m_levels.back();
}

ZoomOutcome ScopeZoom::Select(const QRect& box, const ScopeProjection& projection, double timePerSample)
{
    // Both sides must exceed kZoomBoxMinimum: a 5 by 20 box counts as a click.
    if (box.right() - box.left() > kZoomBoxMinimum && box.bottom() - box.top() > kZoomBoxMinimum)
        return ZoomIn(box, projection, timePerSample);
    // A click steps back only once a zoom has been tried; at level 0 it does nothing.
    if (m_hasZoomed && !m_levels.empty()) {
        m_levels.pop_back();
        return ZoomOutcome::SteppedBack;
    }
    return ZoomOutcome::None;
}

ZoomOutcome ScopeZoom::ZoomIn(const QRect& box, const ScopeProjection& projection, double timePerSample)
{
    const PixelRect& plot = projection.Plot();
    const ScopeLevel& from = projection.Shown();
    const ValueRange& channel1 = from.channel[0];
    const double indexScale = projection.IndexScale();
    const double channel1Scale = projection.ChannelScale(1);
    // Pixel to index: offset from the plot's left edge times indices per pixel, plus the shown
    // minimum. Example: left 40, box left 140, scale 2, minimum 0 gives 200.
    ValueRange index{(box.left() - plot.left) * indexScale + from.index.minimum,
                     (box.right() - plot.left) * indexScale + from.index.minimum};
    // Rows grow downwards, so the box's bottom row gives channel 1's minimum and its top row the
    // maximum.
    const ValueRange newChannel1{(plot.bottom - box.bottom()) * channel1Scale + channel1.minimum,
                                 (plot.bottom - box.top()) * channel1Scale + channel1.minimum};
    const double t0 = index.minimum * timePerSample;
    double t1 = index.maximum * timePerSample;
    // Whole tens of milliseconds, so that the time labels stay round.
    t1 = t0 + 10 * std::trunc((t1 - t0) / 10);
    // Set even when the zoom below is refused.
    m_hasZoomed = true;

    // After the cut, a span under 10 leaves t1 equal to t0 and is refused. Example: t0 100, t1 137
    // becomes 130.
    const bool zoomable = Level() + 1 < kLevelCount && t1 > t0 && newChannel1.maximum > newChannel1.minimum &&
                          channel1.minimum != 0 && channel1.maximum != 0 && std::isfinite(t1 - t0) &&
                          std::isfinite(newChannel1.Span());
    if (!zoomable)
        return ZoomOutcome::Refused;

    // The index end follows the cut time, so the index range matches the time labels.
    index.maximum = t1 / timePerSample;
    ScopeLevel to;
    to.index = index;
    to.channel[0] = newChannel1;
    for (size_t slot = 1; slot < to.channel.size(); ++slot) {
        const ValueRange& old = from.channel[slot];
        // Example: channel 1 goes from -100..200 to -50..100, so channel 2's -10..40 becomes
        // -5..20.
        to.channel[slot] = {old.minimum * newChannel1.minimum / channel1.minimum,
                            old.maximum * newChannel1.maximum / channel1.maximum};
    }
    // The time labels show whole milliseconds.
    to.time = {double(SaturatingTrunc(t0)), double(SaturatingTrunc(t1))};
    m_levels.push_back(to);
    return ZoomOutcome::ZoomedIn;
}

// --- The box ---------------------------------------------------------------------------------------

bool ZoomBox::Press(QPoint point, const PixelRect& plot)
{
    if (!plot.Contains(point))
        return false;
    // Only the left edge snaps on a press.
    if (point.x() - plot.left <= kEdgeSnap)
        point.setX(plot.left);
    m_start = point;
    m_end = point;
    m_active = true;
    return true;
}

bool ZoomBox::Drag(QPoint point, const PixelRect& plot)
{
    if (!m_active)
        return false;
    if (plot.Contains(point)) {
        // plot.right lies outside Contains, so a snapped end sits on the right frame line.
        if (plot.right - point.x() <= kEdgeSnap)
            point.setX(plot.right);
        m_end = point;
        return true;
    }
    // Beyond an edge the box stops at that edge; a coordinate still within the plot stays as it was.
    if (point.x() < plot.left)
        m_end.setX(plot.left);
    else if (point.x() >= plot.right)
        m_end.setX(plot.right);
    if (point.y() < plot.top)
        m_end.setY(plot.top);
    else if (point.y() >= plot.bottom)
        m_end.setY(plot.bottom);
    return true;
}

std::optional<QRect> ZoomBox::Release(QPoint point, const PixelRect& plot)
{
    // The box ends on every release, even one outside the plot.
    const bool wasActive = std::exchange(m_active, false);
    if (!plot.Contains(point))
        return std::nullopt;
    if (plot.right - point.x() <= kEdgeSnap)
        point.setX(plot.right);
    m_end = point;
    // A release with no press boxes from the plot's top-left corner.
    if (!wasActive)
        m_start = {plot.left, plot.top};
    return Box();
}

QRect ZoomBox::Box() const
{
    // Normalised, so the box can be dragged in either direction; Select measures it with right()
    // minus left().
    return QRect(QPoint(std::min(m_start.x(), m_end.x()), std::min(m_start.y(), m_end.y())),
                 QPoint(std::max(m_start.x(), m_end.x()), std::max(m_start.y(), m_end.y())));
}

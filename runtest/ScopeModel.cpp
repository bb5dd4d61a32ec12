/*
 * Holds the oscilloscope's channel state and the arithmetic behind its mouse actions. AddPoint
 * appends each sample to its channel's trace and grows that channel's level-0 range as values
 * arrive; the capture's last point unifies the ranges by unit group. ClearTraces returns to level
 * 0 and, when earlier captures are kept, moves the current traces into the earlier-capture deque.
 * The zoom box, ZoomIn and the cursors turn pixels into indices and values through m_plot,
 * m_indexScale and m_channelScale. Those are fixed by the last redraw, so until a redraw sets a
 * positive index scale, PlaceCursor does nothing and CursorColumn returns nothing.
 */
#include "ScopeModel.h"

#include "Quantities.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Setters ignore a channel outside 1 to kChannelCount, and getters read it as 0, false or an empty
// trace.
bool IsChannel(int channel)
{
    return channel >= 1 && channel <= ScopeModel::kChannelCount;
}

// Callers check IsChannel first; the assertion only catches a slot taken without that check.
size_t Slot(int channel)
{
    Q_ASSERT(IsChannel(channel));
    return size_t(channel - 1);
}

// Truncates towards zero into 64 bits, saturating, so that no double converts out of range.
int64_t SaturatingTrunc(double value)
{
    // Stays below 2^63 (about 9.22e18), so the clamped double always converts to int64_t. NaN maps
    // to 0.
    constexpr double kLimit = 9.2e18;
    if (std::isnan(value))
        return 0;
    return int64_t(std::clamp(std::trunc(value), -kLimit, kLimit));
}

} // namespace

ScopeModel::ScopeModel() = default;

void ScopeModel::SetChannelCode(int channel, uint32_t code)
{
    if (IsChannel(channel))
        m_codes[Slot(channel)] = code;
}

uint32_t ScopeModel::ChannelCode(int channel) const
{
    return IsChannel(channel) ? m_codes[Slot(channel)] : 0;
}

void ScopeModel::SetChannelVisible(int channel, bool visible)
{
    if (IsChannel(channel))
        m_visible[Slot(channel)] = visible;
}

bool ScopeModel::IsChannelVisible(int channel) const
{
    return IsChannel(channel) && m_visible[Slot(channel)];
}

bool ScopeModel::IsChannelDrawn(int channel) const
{
    return ChannelCode(channel) != 0 && IsChannelVisible(channel);
}

void ScopeModel::SetPointCount(uint16_t count)
{
    m_pointCount = count;
}

void ScopeModel::SetIndexRange(double minimum, double maximum)
{
    // Sets level 0 only; zoomed levels take their index range from ZoomIn.
    m_levels[0].index = {minimum, maximum};
}

void ScopeModel::SetChannelRange(int channel, double minimum, double maximum)
{
    if (IsChannel(channel))
        StoreChannelRange(Current(), channel, minimum, maximum);
}

void ScopeModel::StoreChannelRange(ScopeLevel& level, int channel, double minimum, double maximum)
{
    // The widening is tested by address, so it applies only when writing level 0 itself. Zoomed
    // levels keep narrow ranges. For example, -2..3 at level 0 (span 5) is stored as -7..8.
    if (&level == &m_levels[0] && std::fabs(maximum - minimum) < 10) {
        minimum -= 5;
        maximum += 5;
    }
    level.channel[Slot(channel)] = {minimum, maximum};
}

void ScopeModel::SetTimeRange(int64_t minimum, int64_t maximum)
{
    Current().time = {double(minimum), double(maximum)};
    // Guards the division below against a point count of 0.
    if (m_pointCount == 0)
        m_pointCount = 1;
    // Always taken from level 0, so storing a zoomed level's time leaves the time per sample
    // unchanged. For example, 0..1000 ms over 500 points gives 2 ms per sample.
    m_timePerSample = m_levels[0].time.maximum / m_pointCount;
}

bool ScopeModel::AddPoint(int channel, int index, float value)
{
    if (!IsChannel(channel))
        return false;
    const size_t slot = Slot(channel);
    // The margin is computed as the drive's samples are: 1.2 times the value, kept as a float.
    const auto margin = float(1.2 * std::fabs(double(value)));
    // The range only grows. For example, value 42 gives margin 50.4 and bound 10*(5+1) = 60, so
    // the range becomes -60..60. Value 90 gives margin 108 and bound 100*(1+1) = 200.
    if (m_levels[0].channel[slot].maximum < margin) {
        const double bound =
            margin > 100 ? 100 * (std::trunc(margin / 100.0) + 1) : 10 * (std::trunc(margin / 10.0) + 1);
        StoreChannelRange(m_levels[0], channel, -bound, bound);
    }
    Trace& points = m_points[slot];
    // The first point fixes the trace's code and time base, so the trace keeps them if it later
    // becomes an earlier capture after the channel's code has changed.
    if (points.empty()) {
        m_traceCodes[slot] = m_codes[slot];
        m_traceTimePerSample[slot] = m_timePerSample;
    }
    points.push_back({float(index), value});
    // The index is widened first so that adding 1 cannot overflow. Every other point returns
    // false.
    if (int64_t(index) + 1 != m_pointCount)
        return false;
    UnifyRanges();
    return true;
}

void ScopeModel::ClearTraces()
{
    m_level = 0;
    const bool hasTraces =
        std::any_of(m_points.begin(), m_points.end(), [](const Trace& points) { return !points.empty(); });
    // The traces are moved out, not copied; the loop below then clears the moved-from vectors.
    if (m_keepPrevious && hasTraces) {
        EarlierCapture earlier;
        earlier.label = m_captureLabel;
        for (size_t slot = 0; slot < m_points.size(); ++slot)
            earlier.channels[slot] = {std::move(m_points[slot]), m_traceCodes[slot],
                                      m_traceTimePerSample[slot]};
        m_earlier.push_front(std::move(earlier));
        // The newest capture is at the front, so the oldest falls off the back.
        if (m_earlier.size() > size_t(kEarlierCaptures))
            m_earlier.pop_back();
    }
    for (Trace& points : m_points)
        points.clear();
    m_captureLabel.clear();
}

void ScopeModel::UnifyRanges()
{
    ScopeLevel& base = m_levels[0];
    // The first pass finds each group's largest level-0 maximum, and the second applies it. For
    // example, group members with maxima 60 and 200 both become -200..200. A channel in no group
    // keeps its range.
    std::array<double, kUnitGroups.size()> groupMaximum{};
    for (size_t group = 0; group < kUnitGroups.size(); ++group) {
        for (int channel = 1; channel <= kChannelCount; ++channel) {
            if (InUnitGroup(ChannelCode(channel), kUnitGroups[group]))
                groupMaximum[group] = std::max(groupMaximum[group], base.channel[Slot(channel)].maximum);
        }
    }
    for (size_t group = 0; group < kUnitGroups.size(); ++group) {
        for (int channel = 1; channel <= kChannelCount; ++channel) {
            if (InUnitGroup(ChannelCode(channel), kUnitGroups[group]))
                StoreChannelRange(base, channel, -groupMaximum[group], groupMaximum[group]);
        }
    }
}

const ScopeModel::Trace& ScopeModel::Points(int channel) const
{
    // A static empty trace lets an invalid channel still return a valid reference.
    static const Trace kNone;
    return IsChannel(channel) ? m_points[Slot(channel)] : kNone;
}

size_t ScopeModel::DrawnPointCount(int channel) const
{
    // For example, 600 points with a point count of 500 draws 500.
    return std::min(Points(channel).size(), size_t(m_pointCount));
}

// --- Zoom ----------------------------------------------------------------------------------------------

bool ScopeModel::PressZoomBox(QPoint point)
{
    // A press outside the plot leaves the box inactive, so later drags are ignored.
    if (!m_plot.Contains(point)) {
        m_zoomStart = {m_plot.left, m_plot.top};
        return false;
    }
    // For example, with kEdgeSnap 9, a press at left + 7 starts at left itself.
    if (point.x() - m_plot.left <= kEdgeSnap)
        point.setX(m_plot.left);
    m_zoomStart = point;
    m_zoomEnd = point;
    m_zoomBoxActive = true;
    return true;
}

bool ScopeModel::DragZoomBox(QPoint point)
{
    if (!m_zoomBoxActive)
        return false;
    if (m_plot.Contains(point)) {
        // Contains excludes the right frame line, so any x within 9 pixels short of right lands
        // exactly on it.
        if (m_plot.right - point.x() <= kEdgeSnap)
            point.setX(m_plot.right);
        m_zoomEnd = point;
        return true;
    }
    // Beyond an edge the box stops at that edge; a coordinate still within the plot stays as it was.
    if (point.x() < m_plot.left)
        m_zoomEnd.setX(m_plot.left);
    else if (point.x() >= m_plot.right)
        m_zoomEnd.setX(m_plot.right);
    if (point.y() < m_plot.top)
        m_zoomEnd.setY(m_plot.top);
    else if (point.y() >= m_plot.bottom)
        m_zoomEnd.setY(m_plot.bottom);
    return true;
}

ScopeModel::ZoomOutcome ScopeModel::ReleaseZoomBox(QPoint point)
{
    // The box is cleared first, so a release outside the plot discards it.
    m_zoomBoxActive = false;
    if (!m_plot.Contains(point))
        return ZoomOutcome::None;
    if (m_plot.right - point.x() <= kEdgeSnap)
        point.setX(m_plot.right);
    m_zoomEnd = point;
    const QRect box = ZoomBox();
    const int x1 = box.left();
    const int y1 = box.top();
    const int x2 = box.right();
    const int y2 = box.bottom();
    // Both sides must exceed kZoomBoxMinimum. A 10 by 3 drag counts as a click.
    if (x2 - x1 > kZoomBoxMinimum && y2 - y1 > kZoomBoxMinimum)
        return ZoomIn(x1, y1, x2, y2);
    if (m_hasZoomed && m_level > 0) {
        --m_level;
        return ZoomOutcome::SteppedBack;
    }
    return ZoomOutcome::None;
}

QRect ScopeModel::ZoomBox() const
{
    // Normalised, so a drag up and to the left gives the same box as one down and to the right.
    return QRect(QPoint(std::min(m_zoomStart.x(), m_zoomEnd.x()), std::min(m_zoomStart.y(), m_zoomEnd.y())),
                 QPoint(std::max(m_zoomStart.x(), m_zoomEnd.x()), std::max(m_zoomStart.y(), m_zoomEnd.y())));
}

ScopeModel::ZoomOutcome ScopeModel::ZoomIn(int x1, int y1, int x2, int y2)
{
    const ScopeLevel& from = CurrentLevel();
    const ValueRange& channel1 = from.channel[0];
    // For example, with plot.left 50, scale 2 and index minimum 100, x1 = 60 maps to index 120.
    ValueRange index{(x1 - m_plot.left) * m_indexScale + from.index.minimum,
                     (x2 - m_plot.left) * m_indexScale + from.index.minimum};
    // Rows grow downwards, so the lower edge y2 gives the new minimum and y1 gives the new
    // maximum.
    const ValueRange newChannel1{(m_plot.bottom - y2) * m_channelScale[0] + channel1.minimum,
                                 (m_plot.bottom - y1) * m_channelScale[0] + channel1.minimum};
    const double t0 = index.minimum * m_timePerSample;
    double t1 = index.maximum * m_timePerSample;
    // Whole tens of milliseconds, so that the time labels stay round.
    t1 = t0 + 10 * std::trunc((t1 - t0) / 10);
    // Set before the checks, so a refused attempt still lets a later click step back once a level
    // exists.
    m_hasZoomed = true;

    // Channels 2 to 4 follow channel 1 by the ratios of its bounds, so a bound of 0 cannot be zoomed
    // from; neither can an empty span of time or of channel 1.
    const bool zoomable = m_level + 1 < kLevelCount && t1 > t0 && newChannel1.maximum > newChannel1.minimum &&
                          channel1.minimum != 0 && channel1.maximum != 0 && std::isfinite(t1 - t0) &&
                          std::isfinite(newChannel1.Span());
    if (!zoomable)
        return ZoomOutcome::Refused;

    // Recomputed from the rounded time so the index span matches the whole tens of milliseconds.
    index.maximum = t1 / m_timePerSample;
    ScopeLevel& to = m_levels[size_t(m_level + 1)];
    to.index = index;
    // Slot 0 is skipped; channel 1 is stored below. For example, channel 1 going from -100..100 to
    // -20..40 takes channel 2 from -50..50 to -10..20.
    for (size_t slot = 1; slot < to.channel.size(); ++slot) {
        const ValueRange& old = from.channel[slot];
        to.channel[slot] = {old.minimum * newChannel1.minimum / channel1.minimum,
                            old.maximum * newChannel1.maximum / channel1.maximum};
    }
    // The level is raised first so that SetTimeRange and SetChannelRange write the new level.
    // Because that level is not level 0, the narrow range is not widened.
    ++m_level;
    SetTimeRange(SaturatingTrunc(t0), SaturatingTrunc(t1));
    SetChannelRange(1, newChannel1.minimum, newChannel1.maximum);
    return ZoomOutcome::ZoomedIn;
}

// --- Earlier captures -------------------------------------------------------------------------------

void ScopeModel::SetKeepPrevious(bool keep)
{
    m_keepPrevious = keep;
    // Turning keeping off discards the captures already kept.
    if (!keep)
        m_earlier.clear();
}

QStringList ScopeModel::EarlierCaptureLabels() const
{
    QStringList labels;
    for (const EarlierCapture& earlier : m_earlier)
        labels << earlier.label;
    return labels;
}

// --- Cursors -----------------------------------------------------------------------------------------

int ScopeModel::SampleAtColumn(int x) const
{
    // The index is rounded to the nearest sample and clamped to 0..pointCount-1; a point count of
    // 0 clamps to 0. For example, 3.6 becomes 4.
    const double index = CurrentLevel().index.minimum + (x - m_plot.left) * m_indexScale;
    const double last = std::max(int(m_pointCount) - 1, 0);
    return int(std::clamp(std::round(index), 0.0, last));
}

void ScopeModel::PlaceCursor(ScopeCursor cursor, int x)
{
    // Written as !(> 0) so that NaN is rejected as well as 0, which is the scale before the first
    // redraw.
    if (!(m_indexScale > 0))
        return;
    (cursor == ScopeCursor::A ? m_cursorA : m_cursorB) = SampleAtColumn(x);
}

void ScopeModel::RemoveCursors()
{
    m_cursorA.reset();
    m_cursorB.reset();
}

std::optional<int> ScopeModel::Cursor(ScopeCursor cursor) const
{
    return cursor == ScopeCursor::A ? m_cursorA : m_cursorB;
}

std::optional<int> ScopeModel::CursorColumn(ScopeCursor cursor) const
{
    const std::optional<int> index = Cursor(cursor);
    if (!index || !(m_indexScale > 0))
        return std::nullopt;
    const double column = ColumnOf(*index);
    // Both frame lines count as inside here, unlike PixelRect::Contains.
    if (column < m_plot.left || column > m_plot.right)
        return std::nullopt;
    return int(column);
}

std::optional<ScopeCursor> ScopeModel::CursorAt(int x) const
{
    std::optional<ScopeCursor> nearest;
    // Starting one past the grip admits only distances up to kCursorGrip. Because the test is
    // strict, a tie goes to A.
    int nearestDistance = kCursorGrip + 1;
    for (const ScopeCursor cursor : {ScopeCursor::A, ScopeCursor::B}) {
        if (const std::optional<int> column = CursorColumn(cursor)) {
            const int distance = std::abs(*column - x);
            if (distance < nearestDistance) {
                nearest = cursor;
                nearestDistance = distance;
            }
        }
    }
    return nearest;
}

std::optional<float> ScopeModel::ValueAt(int channel, int index) const
{
    const Trace& points = Points(channel);
    // Only drawn points are searched. The binary search relies on ascending indices, and only an
    // exact index match returns a value.
    const auto end = points.begin() + ptrdiff_t(DrawnPointCount(channel));
    const auto found = std::lower_bound(points.begin(), end, float(index),
                                        [](const tagDISFORCE& point, float i) { return point.index < i; });
    if (found == end || found->index != float(index))
        return std::nullopt;
    return found->value;
}

/*
 * Places cursors A and B on sample indices and finds what sits under a pointer column or point on
 * the scope. Every lookup goes through a ScopeProjection and does nothing unless it maps time.
 * Cursors are kept as sample indices, not pixels, so they stay on their samples through zooming.
 */
#include "ScopeCursors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// The sample nearest to the column, within the first `pointCount` samples.
int SampleAt(int x, const ScopeProjection& projection, uint16_t pointCount)
{
    // With a point count of 0 the only index is 0.
    const double last = std::max(int(pointCount) - 1, 0);
    return int(std::clamp(std::round(projection.IndexAt(x)), 0.0, last));
}

} // namespace

void ScopeCursors::Place(ScopeCursor cursor, int x, const ScopeProjection& projection, uint16_t pointCount)
{
    // Without a time mapping the cursor keeps its previous place.
    if (projection.MapsTime())
        (cursor == ScopeCursor::A ? m_a : m_b) = SampleAt(x, projection, pointCount);
}

void ScopeCursors::Remove()
{
    m_a.reset();
    m_b.reset();
}

std::optional<int> ScopeCursors::Cursor(ScopeCursor cursor) const
{
    return cursor == ScopeCursor::A ? m_a : m_b;
}

std::optional<int> ScopeCursors::Column(ScopeCursor cursor, const ScopeProjection& projection) const
{
    const std::optional<int> index = Cursor(cursor);
    if (!index || !projection.MapsTime())
        return std::nullopt;
    const double column = projection.ColumnOf(*index);
    // A cursor scrolled out of the plot has no column, so At cannot pick it.
    if (column < projection.Plot().left || column > projection.Plot().right)
        return std::nullopt;
    return int(column);
}

std::optional<ScopeCursor> ScopeCursors::At(int x, const ScopeProjection& projection) const
{
    std::optional<ScopeCursor> nearest;
    // Starting one past the grip width means only a cursor within kCursorGrip pixels is found; on
    // a tie A wins, being checked first.
    int nearestDistance = kCursorGrip + 1;
    for (const ScopeCursor cursor : {ScopeCursor::A, ScopeCursor::B}) {
        if (const std::optional<int> column = Column(cursor, projection)) {
            const int distance = std::abs(*column - x);
            if (distance < nearestDistance) {
                nearest = cursor;
                nearestDistance = distance;
            }
        }
    }
    return nearest;
}

std::optional<int> ChannelNearest(const ScopeChannels& channels, const ScopeProjection& projection,
                                  QPoint point)
{
    if (!projection.MapsTime())
        return std::nullopt;
    // Only the sample under the column is compared, so the pick is by vertical distance at that
    // index alone.
    const int index = SampleAt(point.x(), projection, channels.PointCount());
    std::optional<int> nearest;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (int channel = 1; channel <= ScopeChannels::kChannelCount; ++channel) {
        if (!channels.IsChannelDrawn(channel) || !projection.MapsChannel(channel))
            continue;
        if (const std::optional<float> value = channels.ValueAt(channel, index)) {
            const double distance = std::fabs(projection.RowOf(channel, *value) - point.y());
            // Strictly smaller wins, so on a tie the lower channel number is kept.
            if (distance < nearestDistance) {
                nearest = channel;
                nearestDistance = distance;
            }
        }
    }
    return nearest;
}

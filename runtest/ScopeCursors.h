// The two measuring cursors of the oscilloscope. Each stands on a sample of the capture; the projection
// of the plot shown says which sample a pixel column is and where a cursor's line goes.
#pragma once

#include "ScopeChannels.h"
#include "ScopeProjection.h"

#include <QPoint>

#include <cstdint>
#include <optional>

enum class ScopeCursor
{
    A,
    B
};

class ScopeCursors
{
public:
    // A press this close to a cursor line takes the cursor, in pixels.
    static constexpr int kCursorGrip = 3;

    // Places the cursor on the sample nearest to the pixel column, within the capture's first pointCount
    // samples; nothing happens when the projection maps no time.
    void Place(ScopeCursor cursor, int x, const ScopeProjection& projection, uint16_t pointCount);
    void Remove();
    // The sample index of a cursor, when placed.
    std::optional<int> Cursor(ScopeCursor cursor) const;
    // The pixel column of a cursor's line; nothing when unplaced or outside the plot.
    std::optional<int> Column(ScopeCursor cursor, const ScopeProjection& projection) const;
    // The cursor whose line is within kCursorGrip pixels of x.
    std::optional<ScopeCursor> At(int x, const ScopeProjection& projection) const;

private:
    std::optional<int> m_a;
    std::optional<int> m_b;
};

// The drawn channel whose trace passes closest to the point, vertically at its column.
std::optional<int> ChannelNearest(const ScopeChannels& channels, const ScopeProjection& projection,
                                  QPoint point);

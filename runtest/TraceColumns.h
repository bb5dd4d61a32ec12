// A trace reduced to one vertical span of pixels per column of the plot, ready to be drawn.
//
// A trace is a polyline through its samples from left to right. Each segment is rasterised as a thin,
// 8-connected line whose end points are both drawn: a shallow segment gets one pixel per column, a steep
// one one pixel per row. Because the polyline only moves rightwards and its segments share their end
// pixels, the pixels it covers in any column form one unbroken run. Keeping that run per column, instead
// of every segment, gives exactly the pixels of the full polyline while drawing at most one span per
// column, however many samples fall into a column.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// Rows top to bottom, both drawn; empty when top > bottom, as a span starts.
struct ColumnSpan
{
    int32_t top = std::numeric_limits<int32_t>::max();
    int32_t bottom = std::numeric_limits<int32_t>::min();

    bool IsEmpty() const { return top > bottom; }
};

class TraceColumns
{
public:
    // Keeps the columns firstColumn to lastColumn (both included); rows are kept as they come and cut
    // when drawn.
    TraceColumns(int firstColumn, int lastColumn);

    // The next vertex of the polyline, in pixels. Coordinates are whole numbers (the caller truncates)
    // and x never decreases from one vertex to the next. A vertex far outside the plot, as zooming into
    // a small area produces, is handled without overflow; a coordinate that is not finite breaks the
    // polyline there.
    // The common path, a vertex near the plot after one that was, stays inline: a dense capture adds
    // thousands of them per redraw.
    void AddVertex(double x, double y)
    {
        if (m_lastIsExact && std::fabs(x) <= kExactLimit && std::fabs(y) <= kExactLimit) {
            const auto column = int64_t(x);
            const auto row = int64_t(y);
            AddExactSegment(m_lastColumn, m_lastRow, column, row);
            m_lastColumn = column;
            m_lastRow = row;
        } else {
            AddFarVertex(x, y);
        }
    }

    // Vertices within this distance of the origin are rasterised exactly in 64-bit integers; a segment
    // reaching further is first cut to this square, which moves its visible part by less than a pixel.
    static constexpr double kExactLimit = 1 << 20;

    int FirstColumn() const { return m_firstColumn; }
    // One span per kept column, the first belonging to FirstColumn().
    const std::vector<ColumnSpan>& Spans() const { return m_spans; }

private:
    // The first vertex, vertices that are not finite and segments reaching beyond kExactLimit.
    void AddFarVertex(double x, double y);

    void AddExactSegment(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
    {
        const int64_t dx = x1 - x0;
        if (dx == 0) {
            Cover(x0, y0, y1);
        } else if (dx == 1) {
            // Without divisions: a steep segment splits its rows between the two columns at the
            // middle; a middle row, when there is one, goes to the second.
            const int64_t rise = y1 >= y0 ? y1 - y0 : y0 - y1;
            const int64_t direction = y1 >= y0 ? 1 : -1;
            const int64_t firstColumnSteps = rise <= 1 ? 0 : ((rise + 1) >> 1) - 1;
            Cover(x0, y0, y0 + direction * firstColumnSteps);
            Cover(x1, rise <= 1 ? y1 : y0 + direction * (firstColumnSteps + 1), y1);
        } else {
            AddSegment(x0, y0, x1, y1);
        }
    }
    // Any segment, column by column.
    void AddSegment(int64_t x0, int64_t y0, int64_t x1, int64_t y1);

    void Cover(int64_t column, int64_t rowA, int64_t rowB)
    {
        const auto slot = uint64_t(column - m_firstColumn);
        if (slot >= m_spans.size())
            return;
        ColumnSpan& span = m_spans[slot];
        span.top = std::min(span.top, int32_t(std::min(rowA, rowB)));
        span.bottom = std::max(span.bottom, int32_t(std::max(rowA, rowB)));
    }

    int m_firstColumn;
    std::vector<ColumnSpan> m_spans;
    // The last vertex: in whole pixels when it lay within kExactLimit, as given otherwise.
    bool m_hasVertex = false;
    bool m_lastIsExact = false;
    int64_t m_lastColumn = 0;
    int64_t m_lastRow = 0;
    double m_lastX = 0;
    double m_lastY = 0;
};

// Rounds a / b to the nearest whole number, halves upwards, for a >= 0 and b > 0.
constexpr int64_t RoundedQuotient(int64_t a, int64_t b)
{
    return (2 * a + b) / (2 * b);
}

// A trace reduced to one vertical span of pixels per column of the plot, ready to be drawn.
//
// A trace is a polyline through its samples from left to right. Each segment is rasterised as a thin,
// 8-connected line whose end points are both drawn: a shallow segment gets one pixel per column, a steep
// one one pixel per row. Because the polyline only moves rightwards and its segments share their end
// pixels, the pixels it covers in any column form one unbroken run. Keeping that run per column, instead
// of every segment, gives exactly the pixels of the full polyline while drawing at most one span per
// column, however many samples fall into a column.
#pragma once

#include <cstdint>
#include <vector>

// Rows top to bottom, both drawn; empty when top > bottom.
struct ColumnSpan
{
    int32_t top = 1;
    int32_t bottom = 0;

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
    void AddVertex(double x, double y);

    int FirstColumn() const { return m_firstColumn; }
    // One span per kept column, the first belonging to FirstColumn().
    const std::vector<ColumnSpan>& Spans() const { return m_spans; }

private:
    void AddSegment(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
    void Cover(int64_t column, int64_t rowA, int64_t rowB);

    int m_firstColumn;
    int m_lastColumn;
    std::vector<ColumnSpan> m_spans;
    bool m_hasVertex = false;
    double m_lastX = 0;
    double m_lastY = 0;
};

// Rounds a / b to the nearest whole number, halves upwards, for a >= 0 and b > 0.
constexpr int64_t RoundedQuotient(int64_t a, int64_t b)
{
    return (2 * a + b) / (2 * b);
}

/*
 * Rasterises polyline segments into one span per column. Vertices near the origin take the inline
 * exact path. AddFarVertex handles the first vertex, breaks the line at non-finite coordinates and
 * cuts long segments to the kExactLimit square before they reach the integer rasteriser.
 */
#include "TraceColumns.h"

#include <algorithm>
#include <cmath>

namespace {

// Cuts the segment to the square of TraceColumns::kExactLimit (Liang-Barsky); false when nothing of it
// is inside.
bool ClipToExactLimit(double& x0, double& y0, double& x1, double& y1)
{
    constexpr double kLimit = TraceColumns::kExactLimit;
    double enter = 0;
    double leave = 1;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    // Liang-Barsky terms for the edges -x, +x, -y, +y: t = q/p is where the segment crosses an
    // edge. It is entering when p < 0 and leaving when p > 0.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 + kLimit, kLimit - x0, y0 + kLimit, kLimit - y0};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to an edge lies wholly outside when q < 0; otherwise that edge does
        // not limit it.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        if (enter > leave)
            return false;
    }
    // The start is saved because x0 and y0 are overwritten before x1 and y1 are computed. For
    // (0,0) to (2^21,0), leave becomes 0.5 and x1 becomes 2^20.
    const double startX = x0;
    const double startY = y0;
    x0 = std::round(startX + enter * dx);
    y0 = std::round(startY + enter * dy);
    x1 = std::round(startX + leave * dx);
    y1 = std::round(startY + leave * dy);
    return true;
}

} // namespace

TraceColumns::TraceColumns(int firstColumn, int lastColumn)
    : m_firstColumn(firstColumn), m_spans(size_t(std::max(lastColumn - firstColumn + 1, 0)))
{}

void TraceColumns::AddFarVertex(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y)) {
        // Forgetting the last vertex makes the next finite vertex start a new polyline rather than
        // join across the gap.
        m_hasVertex = false;
        m_lastIsExact = false;
        return;
    }
    double x0 = x;
    double y0 = y;
    // The first vertex after a break starts from itself, so it covers only its own pixel.
    if (m_lastIsExact) {
        x0 = double(m_lastColumn);
        y0 = double(m_lastRow);
    } else if (m_hasVertex) {
        x0 = m_lastX;
        y0 = m_lastY;
    }
    double x1 = x;
    double y1 = y;
    if (ClipToExactLimit(x0, y0, x1, y1))
        AddExactSegment(int64_t(x0), int64_t(y0), int64_t(x1), int64_t(y1));
    m_hasVertex = true;
    m_lastIsExact = std::fabs(x) <= kExactLimit && std::fabs(y) <= kExactLimit;
    if (m_lastIsExact) {
        m_lastColumn = int64_t(x);
        m_lastRow = int64_t(y);
    } else {
        m_lastX = x;
        m_lastY = y;
    }
}

void TraceColumns::AddSegment(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int64_t dx = x1 - x0;
    const int64_t rise = y1 >= y0 ? y1 - y0 : y0 - y1;
    const int64_t direction = y1 >= y0 ? 1 : -1;
    if (dx == 0) {
        Cover(x0, y0, y1);
        return;
    }
    // Only kept columns are walked, so a segment far wider than the plot costs no more than the
    // plot's width.
    const int64_t first = std::max<int64_t>(x0, m_firstColumn);
    const int64_t last = std::min<int64_t>(x1, m_firstColumn + int64_t(m_spans.size()) - 1);
    for (int64_t column = first; column <= last; ++column) {
        const int64_t k = column - x0;
        if (rise <= dx) {
            // Shallow: the row nearest the line at the column's centre.
            const int64_t row = y0 + direction * RoundedQuotient(k * rise, dx);
            Cover(column, row, row);
        } else {
            // Steep: the rows t (0 to rise from the start) whose nearest column is this one, that is
            // (2k - 1)·rise <= 2t·dx < (2k + 1)·rise.
            const int64_t firstStep = k == 0 ? 0 : ((2 * k - 1) * rise + 2 * dx - 1) / (2 * dx);
            const int64_t lastStep = k == dx ? rise : ((2 * k + 1) * rise + 2 * dx - 1) / (2 * dx) - 1;
            Cover(column, y0 + direction * firstStep, y0 + direction * lastStep);
        }
    }
}

/*
 * Writes the scope's grid and traces straight into the rows of an RGB32 image. The grid
 * constructor sorts every column and every row into plain, minor or major. It then builds one
 * full-width pixel row per kind, so Lay only has to copy a prebuilt row into each image row.
 * OrSpans reads the same grid back through At, so each pixel a trace's column span covers is
 * rebuilt from the grid pixel under it plus the trace colour.
 */
#include "ScopeRaster.h"

#include <algorithm>
#include <cstring>

namespace {

// The pixels of an image, found once per call: every scanLine() of a writable image checks whether it
// must be detached first.
struct Pixels
{
    // Calling bits() once lets any detach of a shared image happen here, before the loops. The
    // stride is counted in pixels: bytesPerLine divided by the four bytes of a QRgb.
    explicit Pixels(QImage& image)
        : bits(reinterpret_cast<QRgb*>(image.bits())), stride(image.bytesPerLine() / qsizetype(sizeof(QRgb)))
    {}
    QRgb* Row(int y) const { return bits + y * stride; }

    QRgb* bits;
    qsizetype stride;
};

// Marks the lines that fall within [1, length - 1), the plot between its frame lines, as that kind; a
// major line is drawn after the minor ones and covers them.
template <typename Kind>
void Mark(std::vector<Kind>& kinds, const std::vector<int>& lines, int origin, Kind kind)
{
    for (const int line : lines) {
        const int at = line - origin;
        if (at >= 1 && at + 1 < int(kinds.size()))
            kinds[size_t(at)] = std::max(kinds[size_t(at)], kind);
    }
}

} // namespace

GridRaster::GridRaster(const GridLines& lines)
    : m_size(lines.plot.Width() + 1, lines.plot.Height() + 1),
      m_rowKind(size_t(std::max(m_size.height(), 0)), Plain)
{
    // An empty plot leaves the three kind rows unbuilt.
    if (lines.plot.IsEmpty())
        return;
    const auto width = size_t(m_size.width());
    std::vector<Kind> columnKind(width, Plain);
    Mark(columnKind, lines.minorColumns, lines.plot.left, Minor);
    Mark(columnKind, lines.majorColumns, lines.plot.left, Major);
    columnKind.front() = columnKind.back() = Major; // the frame
    Mark(m_rowKind, lines.minorRows, lines.plot.top, Minor);
    Mark(m_rowKind, lines.majorRows, lines.plot.top, Major);
    m_rowKind.front() = m_rowKind.back() = Major;

    const QRgb colours[3] = {lines.background, kScopeMinorGrid, kScopeMajorGrid};
    for (int kind = Plain; kind <= Major; ++kind) {
        m_rows[kind].resize(width);
        for (size_t x = 0; x < width; ++x)
            m_rows[kind][x] = colours[std::max(kind, int(columnKind[x]))];
    }
}

void GridRaster::Lay(QImage& layer, QRgb bits) const
{
    Q_ASSERT(layer.size() == m_size);
    // These are copies of the three rows ORed with the bits. The layer can then be filled with one
    // memcpy per row, while the grid's own rows stay as built for At.
    std::vector<QRgb> rows[3];
    for (int kind = Plain; kind <= Major; ++kind) {
        rows[kind] = m_rows[kind];
        for (QRgb& pixel : rows[kind])
            pixel |= bits;
    }
    const Pixels pixels(layer);
    const size_t bytes = rows[0].size() * sizeof(QRgb);
    for (int y = 0; y < m_size.height(); ++y)
        std::memcpy(pixels.Row(y), rows[m_rowKind[size_t(y)]].data(), bytes);
}

void OrSpans(QImage& layer, const GridRaster& grid, const TraceColumns& columns, QPoint origin, QRgb colour)
{
    Q_ASSERT(layer.size() == grid.Size());
    const std::vector<ColumnSpan>& spans = columns.Spans();
    const Pixels pixels(layer);
    const int first = std::max(origin.x(), columns.FirstColumn());
    // Only columns that lie both in the trace and inside the layer are visited. x runs in view
    // coordinates and is turned into a span index and a layer column.
    const int last = std::min(origin.x() + layer.width() - 1, columns.FirstColumn() + int(spans.size()) - 1);
    for (int x = first; x <= last; ++x) {
        const ColumnSpan& span = spans[size_t(x - columns.FirstColumn())];
        if (span.IsEmpty())
            continue;
        // The span is clipped to the layer's rows and shifted into layer coordinates. E.g. with
        // origin y 20, layer height 100 and span 10..50, rows 0..30 are drawn.
        const int top = std::max(span.top, origin.y()) - origin.y();
        const int bottom = std::min(span.bottom, origin.y() + layer.height() - 1) - origin.y();
        const int column = x - origin.x();
        for (int y = top; y <= bottom; ++y)
            pixels.Row(y)[column] = grid.At(column, y) | colour;
    }
}

QRect ClosedRect(const PixelRect& rect)
{
    // A QRect made from two corners includes both, so its width is right - left + 1.
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right, rect.bottom));
}

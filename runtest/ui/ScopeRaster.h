// Pixel work on the oscilloscope's plot layer (QImage::Format_RGB32), written straight into the image
// memory: the grid and the traces are all whole-pixel, single-colour shapes, and a paint device would
// spend most of its time on per-call set-up for them.
//
// Coordinates are the plot's own: its top-left corner, on the frame, is (0, 0).
#pragma once

#include "ScopeProjection.h"
#include "TraceColumns.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

#include <vector>

// What a grid is laid from: the plot, its lines in the view's coordinates, and the background.
struct GridLines
{
    PixelRect plot;
    std::vector<int> minorColumns;
    std::vector<int> minorRows;
    std::vector<int> majorColumns;
    std::vector<int> majorRows;
    QRgb background = 0;

    bool operator==(const GridLines&) const = default;
};

// The grid's colours: the minor lines, and the major lines with the frames.
inline constexpr QRgb kScopeMinorGrid = qRgb(0, 60, 0);
inline constexpr QRgb kScopeMajorGrid = qRgb(0, 130, 0);

// The grid pixel by pixel: the background, the frame, and the minor and major lines across the plot
// between the frame lines, a major line over a minor one where they cross. Every row of it is one of
// three, built once: a row on no line (the background with the vertical lines), a row on a minor line
// and a row on a major line or the frame.
class GridRaster
{
public:
    GridRaster() = default;
    explicit GridRaster(const GridLines& lines);

    // The plot's size with its frame lines: right - left + 1 by bottom - top + 1.
    QSize Size() const { return m_size; }
    QRgb At(int x, int y) const { return m_rows[size_t(m_rowKind[size_t(y)])][size_t(x)]; }
    // Fills the layer, of the grid's size, with the grid ORed with the bits.
    void Lay(QImage& layer, QRgb bits) const;

private:
    enum Kind : uint8_t
    {
        Plain,
        Minor,
        Major
    };

    QSize m_size;
    std::vector<QRgb> m_rows[3]; // by kind
    std::vector<Kind> m_rowKind; // per row
};

// layer = grid | colour on the pixels of a trace's spans. The spans are in the view's coordinates, in
// which the layer's top-left pixel lies at `origin`.
void OrSpans(QImage& layer, const GridRaster& grid, const TraceColumns& columns, QPoint origin, QRgb colour);

// The rectangle a PixelRect covers with its frame lines, as Qt counts it.
QRect ClosedRect(const PixelRect& rect);

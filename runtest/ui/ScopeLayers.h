// The oscilloscope's plot as one image the size of the plot rectangle: the grid (background, frame and
// grid lines) with the traces ORed onto it. The grid is laid only when it changes; a new set of traces
// gives the grid back to the pixels the last set covered and ORs the new one on, so that nothing but the
// traces' own pixels is touched. The image keeps its memory across resizes and only grows, so resizing
// a window allocates nothing most of the time.
#pragma once

#include "ScopeLayout.h"
#include "ScopeRaster.h"
#include "TraceColumns.h"

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QSize>

#include <memory>
#include <optional>
#include <vector>

// A trace as drawn: its pixel columns and its colour.
struct DrawnTrace
{
    TraceColumns columns;
    QRgb colour;
};

class ScopePlotLayers
{
public:
    // Lays the grid anew when the plot's place or size, its lines or the background differ from the
    // grid laid last; true when it did. The traces are to be set again afterwards.
    bool SetGrid(const ScopeFrame& frame, QRgb background);
    // Replaces the traces, drawn in order: a later trace covers an earlier one where they cross.
    void SetTraces(std::vector<DrawnTrace> traces);
    const std::vector<DrawnTrace>& Traces() const { return m_traces; }

    // The plot's rectangle in the view, frame lines included; empty without a plot.
    const QRect& Area() const { return m_area; }
    // The plot as shown, the size of Area(); it shares the layer's memory and is valid until the next
    // SetGrid.
    QImage Image() const;
    // The memory the layer holds.
    qsizetype Bytes() const { return qsizetype(m_memory.bytes); }

private:
    // Room for a layer of a size, rows of `stride` bytes. A layer the size of a large window's plot is
    // several megabytes: it is asked for in 2 MB pages where the system offers them, since faulting it
    // in 4 KB pages at its first redraw would cost more than a frame.
    struct Memory
    {
        struct Free
        {
            void operator()(uchar* bits) const;
        };

        Memory() = default;
        explicit Memory(QSize size);

        std::unique_ptr<uchar, Free> bits;
        QSize size;
        qsizetype stride = 0;
        size_t bytes = 0;
    };

    // The layer's pixels in use, the top-left corner of its memory.
    QImage Pixels();

    Memory m_memory;
    std::optional<GridLines> m_lines;
    GridRaster m_grid;
    QRect m_area;
    std::vector<DrawnTrace> m_traces;
};

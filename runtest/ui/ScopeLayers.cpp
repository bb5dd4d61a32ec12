#include "ScopeLayers.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// The ground the traces were always drawn on: ORed onto the grid it leaves it all but unchanged.
constexpr QRgb kTraceGround = qRgb(5, 0, 0);
constexpr int kSizeStep = 64;
constexpr size_t kHugePage = size_t(2) << 20;

int RoundedUp(int length)
{
    return (length + kSizeStep - 1) / kSizeStep * kSizeStep;
}

// Room for a layer of the size needed: the room there is, as long as it suffices; a side that has to
// grow grows by half at least, so that a window dragged larger reallocates once or twice rather than at
// every step.
QSize GrownSize(QSize room, QSize needed)
{
    const auto side = [](int length, int wanted) {
        return wanted <= length ? length : RoundedUp(std::max(wanted, length * 3 / 2));
    };
    return {side(room.width(), needed.width()), side(room.height(), needed.height())};
}

} // namespace

ScopePlotLayers::Memory::Memory(QSize size)
    : size(size), stride(qsizetype(size.width()) * qsizetype(sizeof(QRgb))),
      bytes(size_t(stride) * size_t(size.height()))
{
    if (bytes < kHugePage) {
        bits.reset(static_cast<uchar*>(std::malloc(bytes)));
        return;
    }
    bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    bits.reset(static_cast<uchar*>(std::aligned_alloc(kHugePage, bytes)));
    if (bits)
        madvise(bits.get(), bytes, MADV_HUGEPAGE);
}

void ScopePlotLayers::Memory::Free::operator()(uchar* bits) const
{
    std::free(bits);
}

bool ScopePlotLayers::SetGrid(const ScopeFrame& frame, QRgb background)
{
    GridLines lines{frame.projection.Plot(), frame.minorColumns, frame.minorRows,
                    frame.majorColumns,      frame.majorRows,    background};
    if (m_lines == lines)
        return false;
    m_lines = std::move(lines);
    m_area = m_lines->plot.IsEmpty() ? QRect() : ClosedRect(m_lines->plot);
    m_traces.clear();
    if (m_area.isEmpty())
        return true;
    if (m_area.width() > m_memory.size.width() || m_area.height() > m_memory.size.height())
        m_memory = Memory(GrownSize(m_memory.size, m_area.size()));
    if (!m_memory.bits) {
        // No memory for the plot: it stays empty, as in a window too small for one.
        m_memory = {};
        m_area = QRect();
        return true;
    }
    m_grid = GridRaster(*m_lines);
    QImage pixels = Pixels();
    m_grid.Lay(pixels, kTraceGround);
    return true;
}

void ScopePlotLayers::SetTraces(std::vector<DrawnTrace> traces)
{
    if (m_area.isEmpty()) {
        m_traces.clear();
        return;
    }
    QImage pixels = Pixels();
    for (const DrawnTrace& drawn : m_traces)
        OrSpans(pixels, m_grid, drawn.columns, m_area.topLeft(), kTraceGround);
    m_traces = std::move(traces);
    for (const DrawnTrace& drawn : m_traces)
        OrSpans(pixels, m_grid, drawn.columns, m_area.topLeft(), drawn.colour);
}

QImage ScopePlotLayers::Pixels()
{
    return QImage(m_memory.bits.get(), m_area.width(), m_area.height(), m_memory.stride,
                  QImage::Format_RGB32);
}

QImage ScopePlotLayers::Image() const
{
    return QImage(static_cast<const uchar*>(m_memory.bits.get()), m_area.width(), m_area.height(),
                  m_memory.stride, QImage::Format_RGB32);
}

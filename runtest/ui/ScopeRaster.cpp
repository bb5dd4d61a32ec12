#include "ScopeRaster.h"

#include <algorithm>
#include <cstring>

namespace {

// The pixels of an image, found once per call: every scanLine() of a writable image checks whether it
// must be detached first.
struct Pixels
{
    explicit Pixels(QImage& image)
        : bits(reinterpret_cast<QRgb*>(image.bits())), stride(image.bytesPerLine() / qsizetype(sizeof(QRgb)))
    {}
    QRgb* Row(int y) const { return bits + y * stride; }

    QRgb* bits;
    qsizetype stride;
};

} // namespace

void FillRect(QImage& image, const QRect& rect, QRgb colour)
{
    const QRect area = rect & image.rect();
    if (area.isEmpty())
        return;
    const Pixels pixels(image);
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::fill_n(pixels.Row(y) + area.left(), area.width(), colour);
}

void FillOutside(QImage& image, const QRect& rect, QRgb colour)
{
    const QRect inside = rect & image.rect();
    if (inside.isEmpty()) {
        image.fill(colour);
        return;
    }
    const int width = image.width();
    FillRect(image, QRect(0, 0, width, inside.top()), colour);
    FillRect(image, QRect(0, inside.bottom() + 1, width, image.height() - inside.bottom() - 1), colour);
    FillRect(image, QRect(0, inside.top(), inside.left(), inside.height()), colour);
    FillRect(image, QRect(inside.right() + 1, inside.top(), width - inside.right() - 1, inside.height()),
             colour);
}

void DrawRow(QImage& image, int y, int x0, int x1, QRgb colour)
{
    FillRect(image, QRect(QPoint(std::min(x0, x1), y), QPoint(std::max(x0, x1), y)), colour);
}

void DrawColumn(QImage& image, int x, int y0, int y1, QRgb colour)
{
    FillRect(image, QRect(QPoint(x, std::min(y0, y1)), QPoint(x, std::max(y0, y1))), colour);
}

void DrawFrame(QImage& image, const PixelRect& rect, QRgb colour)
{
    DrawRow(image, rect.top, rect.left, rect.right, colour);
    DrawRow(image, rect.bottom, rect.left, rect.right, colour);
    DrawColumn(image, rect.left, rect.top, rect.bottom, colour);
    DrawColumn(image, rect.right, rect.top, rect.bottom, colour);
}

void DrawColumns(QImage& image, const TraceColumns& columns, const QRect& clip, QRgb colour)
{
    const QRect area = clip & image.rect();
    if (area.isEmpty())
        return;
    const std::vector<ColumnSpan>& spans = columns.Spans();
    const Pixels pixels(image);
    const int first = std::max(area.left(), columns.FirstColumn());
    const int last = std::min(area.right(), columns.FirstColumn() + int(spans.size()) - 1);
    for (int x = first; x <= last; ++x) {
        const ColumnSpan& span = spans[size_t(x - columns.FirstColumn())];
        const int top = std::max(span.top, area.top());
        const int bottom = std::min(span.bottom, area.bottom());
        for (int y = top; y <= bottom; ++y)
            pixels.Row(y)[x] = colour;
    }
}

void ComposeOr(QImage& destination, const QImage& base, const QImage& source, const QRect& area)
{
    Q_ASSERT(destination.size() == base.size() && destination.format() == base.format());
    const QRect clipped = area & destination.rect() & source.rect();
    const Pixels to(destination);
    const auto bytes = size_t(base.bytesPerLine());
    for (int y = 0; y < base.height(); ++y) {
        QRgb* row = to.Row(y);
        const auto* baseRow = reinterpret_cast<const QRgb*>(base.constScanLine(y));
        if (y < clipped.top() || y > clipped.bottom()) {
            std::memcpy(row, baseRow, bytes);
            continue;
        }
        const auto* sourceRow = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        std::copy_n(baseRow, clipped.left(), row);
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            row[x] = baseRow[x] | sourceRow[x];
        std::copy(baseRow + clipped.right() + 1, baseRow + base.width(), row + clipped.right() + 1);
    }
}

void OrInto(QImage& destination, const QImage& source, const QRect& area)
{
    const QRect clipped = area & destination.rect() & source.rect();
    const Pixels to(destination);
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        QRgb* row = to.Row(y) + clipped.left();
        const QRgb* from = reinterpret_cast<const QRgb*>(source.constScanLine(y)) + clipped.left();
        for (int x = 0; x < clipped.width(); ++x)
            row[x] |= from[x];
    }
}

QRect ClosedRect(const PixelRect& rect)
{
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right, rect.bottom));
}

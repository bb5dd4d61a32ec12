#include "ScopeRaster.h"

#include <algorithm>

namespace {

QRgb* Row(QImage& image, int y)
{
    return reinterpret_cast<QRgb*>(image.scanLine(y));
}

} // namespace

void FillRect(QImage& image, const QRect& rect, QRgb colour)
{
    const QRect area = rect & image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::fill_n(Row(image, y) + area.left(), area.width(), colour);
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
    const auto stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
    QRgb* const bits = reinterpret_cast<QRgb*>(image.bits());
    const int first = std::max(area.left(), columns.FirstColumn());
    const int last = std::min(area.right(), columns.FirstColumn() + int(spans.size()) - 1);
    for (int x = first; x <= last; ++x) {
        const ColumnSpan& span = spans[size_t(x - columns.FirstColumn())];
        const int top = std::max(span.top, area.top());
        const int bottom = std::min(span.bottom, area.bottom());
        for (int y = top; y <= bottom; ++y)
            bits[y * stride + x] = colour;
    }
}

void OrInto(QImage& destination, const QImage& source, const QRect& area)
{
    const QRect clipped = area & destination.rect() & source.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        QRgb* to = Row(destination, y) + clipped.left();
        const QRgb* from = reinterpret_cast<const QRgb*>(source.constScanLine(y)) + clipped.left();
        for (int x = 0; x < clipped.width(); ++x)
            to[x] |= from[x];
    }
}

QRect ClosedRect(const PixelRect& rect)
{
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right, rect.bottom));
}

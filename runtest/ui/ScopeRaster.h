// Pixel work on the oscilloscope's layers (QImage::Format_RGB32): axis-parallel lines, filled rectangles,
// traces reduced to column spans and the OR of one layer onto another. Written straight into the image
// memory: the grid and the traces are all whole-pixel, single-colour shapes, and a paint device would
// spend most of its time on per-call set-up for them.
#pragma once

#include "ScopeModel.h"
#include "TraceColumns.h"

#include <QImage>
#include <QRect>
#include <QRgb>

// Every function clips to the image.
void FillRect(QImage& image, const QRect& rect, QRgb colour);
// Everything of the image but the rectangle.
void FillOutside(QImage& image, const QRect& rect, QRgb colour);
void DrawRow(QImage& image, int y, int x0, int x1, QRgb colour);    // x0 to x1, both drawn
void DrawColumn(QImage& image, int x, int y0, int y1, QRgb colour); // y0 to y1, both drawn
// The four sides of the rectangle left..right by top..bottom, all drawn.
void DrawFrame(QImage& image, const PixelRect& rect, QRgb colour);
// The spans of a trace, cut to the clip rectangle.
void DrawColumns(QImage& image, const TraceColumns& columns, const QRect& clip, QRgb colour);
// destination |= source over the area, pixel by pixel.
void OrInto(QImage& destination, const QImage& source, const QRect& area);
// destination = base, with base | source over the area: a copy and an OR in one pass. The destination
// has the base's size and format.
void ComposeOr(QImage& destination, const QImage& base, const QImage& source, const QRect& area);

// The rectangle a PixelRect covers with its frame lines, as Qt counts it.
QRect ClosedRect(const PixelRect& rect);

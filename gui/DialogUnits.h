// Window templates are measured in dialog units, which scale with the dialog font: a horizontal unit
// is a quarter of the font's average character width, a vertical unit an eighth of its height.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>

// Verdana, else a sans-serif face that Linux has; the Chinese glyphs come from Noto Sans CJK.
QStringList DialogFontFamilies();
// The font of the main window and its pages: those families at 9 pt.
QFont DialogFont();
// A font of those families whose character cell is at most `cellHeight` pixels high, as fonts given by
// their cell height are drawn (the caption bar's, the oscilloscope's labels).
QFont FontWithCellHeight(const QStringList& families, int cellHeight);

class DialogUnits
{
public:
    explicit DialogUnits(const QFont& font);

    int X(int units) const { return units * m_averageCharWidth / 4; }
    int Y(int units) const { return units * m_charHeight / 8; }
    QPoint Point(int x, int y) const { return {X(x), Y(y)}; }
    QSize Size(int width, int height) const { return {X(width), Y(height)}; }
    QRect Rect(int x, int y, int width, int height) const { return {Point(x, y), Size(width, height)}; }
    QRect Rect(const QRect& units) const { return Rect(units.x(), units.y(), units.width(), units.height()); }

    int AverageCharWidth() const { return m_averageCharWidth; }
    int CharHeight() const { return m_charHeight; }

private:
    int m_averageCharWidth;
    int m_charHeight;
};

/*
 * Supplies the dialog font, converts dialog units to pixels by measuring a font, and builds fonts
 * that fit a given cell height.
 */
#include "DialogUnits.h"

#include <QFontMetrics>

QStringList DialogFontFamilies()
{
    return {QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")};
}

QFont DialogFont()
{
    QFont font;
    font.setFamilies(DialogFontFamilies());
    font.setPointSize(9);
    return font;
}

DialogUnits::DialogUnits(const QFont& font)
{
    // The average width is taken over the 52 Latin letters, rounded to the nearest pixel.
    static const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics metrics(font);
    // The 52-letter width divided by 26 is twice the average; adding 1 and halving rounds it.
    // Example: 370 px gives 14, then 7.
    m_averageCharWidth = (metrics.horizontalAdvance(kAlphabet) / 26 + 1) / 2;
    m_charHeight = metrics.height();
}

QFont FontWithCellHeight(const QStringList& families, int cellHeight)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(cellHeight);
    const int height = QFontMetrics(font).height();
    if (height > cellHeight)
        font.setPixelSize(cellHeight * cellHeight / height);
    return font;
}

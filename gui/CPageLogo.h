// The optional logo that the connection and information pages draw centred above their controls. The
// settings give the logo's top edge in pixels; 0 means no logo, and then the file is not even read.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

// Pic/Logo.png below the program directory.
QString LogoPath();

// Multiplies each colour channel by the pixel's alpha (colour × alpha / 255, truncated), the form that
// blending draws from without converting again. An image without alpha comes back unchanged.
QImage PremultiplyAlpha(const QImage& image);

class CPageLogo
{
public:
    // A missing or unreadable file leaves the logo empty; nothing is reported.
    explicit CPageLogo(int top, const QString& path = LogoPath());

    bool IsLoaded() const { return !m_image.isNull(); }
    const QImage& Image() const { return m_image; }

    // Draws the logo at its natural size, horizontally centred in the client rectangle, its top at the
    // configured top edge.
    void Paint(QPainter& painter, const QRect& client) const;

private:
    int m_top;
    QImage m_image; // premultiplied once, when loaded
};

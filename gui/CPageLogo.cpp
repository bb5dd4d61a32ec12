/*
 * Loads the logo once, premultiplied, and draws it centred. A top of 0 skips both reading the file
 * and drawing it, and a failed read leaves a null image that Paint also skips.
 */
#include "CPageLogo.h"

#include "ExeDir.h"

#include <QPainter>

QString LogoPath()
{
    return GetExeDir() + QStringLiteral("/Pic/Logo.png");
}

QImage PremultiplyAlpha(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            line[x] = qRgba(qRed(pixel) * alpha / 255, qGreen(pixel) * alpha / 255,
                            qBlue(pixel) * alpha / 255, alpha);
        }
    }
    // The pixels already hold premultiplied values, so only the format tag changes; converting
    // here would multiply a second time.
    result.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return result;
}

CPageLogo::CPageLogo(int top, const QString& path) : m_top(top)
{
    if (m_top != 0)
        m_image = PremultiplyAlpha(QImage(path));
}

void CPageLogo::Paint(QPainter& painter, const QRect& client) const
{
    if (m_top == 0 || m_image.isNull())
        return;
    const int right = client.left() + client.width(); // the edge after the last column
    // Example: client left 0 and width 400 with an image 100 wide give right 400, centre 200 and
    // left 150.
    const int left = (client.left() + right) / 2 - m_image.width() / 2;
    painter.drawImage(QPoint(left, m_top), m_image);
}

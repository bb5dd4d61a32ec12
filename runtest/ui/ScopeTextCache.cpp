/*
 * Keeps two caches behind the scope's text drawing: sizes keyed by text and font, and rendered
 * images keyed by text, font and colour. Each lookup returns the stored entry when there is one.
 * Otherwise it clears the whole cache once it holds kMostImages entries, measures or paints the
 * text with that font's metrics, and stores the result.
 */
#include "ScopeTextCache.h"

#include <QPainter>

namespace {

// Zooming through many levels makes new labels each time; beyond this many texts a cache starts afresh.
constexpr qsizetype kMostImages = 1024;

} // namespace

ScopeTextCache::ScopeTextCache(const QFont& labelFont, const QFont& titleFont)
    : m_labelFont(labelFont), m_titleFont(titleFont), m_labelMetrics(labelFont), m_titleMetrics(titleFont)
{}

QSize ScopeTextCache::LabelSize(const QString& text) const
{
    return Size(text, ScopeText::Font::Label);
}

QSize ScopeTextCache::TitleSize(const QString& text) const
{
    return Size(text, ScopeText::Font::Title);
}

QSize ScopeTextCache::Size(const QString& text, ScopeText::Font font) const
{
    const std::pair key(text, int(font));
    if (const auto found = m_sizes.constFind(key); found != m_sizes.constEnd())
        return *found;
    // Clearing everything instead of evicting one entry keeps the cache bounded with no
    // bookkeeping; the next redraw simply measures its labels again.
    if (m_sizes.size() >= kMostImages)
        m_sizes.clear();
    const QFontMetrics& metrics = font == ScopeText::Font::Title ? m_titleMetrics : m_labelMetrics;
    // The width is the advance, where a following text would start. The height is the font's full
    // line height, not the height of the text's ink.
    return *m_sizes.insert(key, QSize(metrics.horizontalAdvance(text), metrics.height()));
}

const QFont& ScopeTextCache::Font(ScopeText::Font font) const
{
    return font == ScopeText::Font::Title ? m_titleFont : m_labelFont;
}

const QImage& ScopeTextCache::Rendered(const QString& text, ScopeText::Font font, QRgb colour)
{
    const Key key{text, font, colour};
    if (const auto found = m_images.constFind(key); found != m_images.constEnd())
        return *found;
    if (m_images.size() >= kMostImages)
        m_images.clear();

    const QFontMetrics& metrics = font == ScopeText::Font::Title ? m_titleMetrics : m_labelMetrics;
    // A glyph may reach a little beyond its advance (italic overhang, antialiasing); keep that too.
    const QRect bounds = metrics.boundingRect(text);
    // The image is one pixel wider than the larger of the advance and the ink's right edge. E.g.
    // an advance of 40 with ink reaching x 41 gives 43.
    const int width = std::max(metrics.horizontalAdvance(text), bounds.right() + 1) + 1;
    // Both sides are at least 1, so even an empty string yields a non-null image to paint on.
    QImage image(std::max(width, 1), std::max(metrics.height(), 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(Font(font));
    painter.setPen(QColor::fromRgb(colour));
    // Drawing at the ascent puts the baseline there, so the top of the line sits at the image's
    // top.
    painter.drawText(0, metrics.ascent(), text);
    // Painting is finished before the image is copied into the hash.
    painter.end();
    return *m_images.insert(key, image);
}

// The oscilloscope's texts, measured with its fonts and rendered once into small transparent images that
// each redraw places. The labels of a view repeat from one redraw to the next (every channel redraws
// after its capture, and cyclic sampling repeats), so shaping, measuring and rasterising a text once and
// copying it afterwards keeps a redraw cheap.
#pragma once

#include "ScopeLayout.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QRgb>
#include <QString>

class ScopeTextCache : public ScopeTextMeasure
{
public:
    ScopeTextCache(const QFont& labelFont, const QFont& titleFont);

    QSize LabelSize(const QString& text) const override;
    QSize TitleSize(const QString& text) const override;

    // The text in that font and colour on a transparent ground, its top-left corner at the image's.
    const QImage& Rendered(const QString& text, ScopeText::Font font, QRgb colour);

    const QFont& Font(ScopeText::Font font) const;

private:
    struct Key
    {
        QString text;
        ScopeText::Font font;
        QRgb colour;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed)
    {
        return qHashMulti(seed, key.text, int(key.font), key.colour);
    }

    QSize Size(const QString& text, ScopeText::Font font) const;

    QFont m_labelFont;
    QFont m_titleFont;
    QFontMetrics m_labelMetrics;
    QFontMetrics m_titleMetrics;
    mutable QHash<std::pair<QString, int>, QSize> m_sizes;
    QHash<Key, QImage> m_images;
};

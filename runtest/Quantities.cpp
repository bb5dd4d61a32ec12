/*
 * Maps quantity codes to catalogue texts and back, and fills channel lists. Each public function
 * comes in two forms: one reads texts through GetLangText, and the other takes any lookup and does
 * the work.
 */
#include "Quantities.h"

#include "CLanguageManager.h"

namespace {

QString CatalogueText(TextId id)
{
    return GetLangText(id);
}

} // namespace

void FillQuantityList(QStringList& list)
{
    FillQuantityList(list, CatalogueText);
}

void FillQuantityList(QStringList& list, const QuantityTextLookup& text)
{
    // kQuantityNames is walked in order and empty texts are skipped, so a text missing from the
    // catalogue leaves no blank entry in the list.
    for (quint32 i = 0; i < kQuantityNames.count(); ++i) {
        const QString entry = text(kQuantityNames.at(i));
        if (!entry.isEmpty())
            list.append(entry);
    }
}

uint16_t QuantityCode(const QString& text)
{
    return QuantityCode(text, CatalogueText);
}

uint16_t QuantityCode(const QString& text, const QuantityTextLookup& lookup)
{
    // A quantity whose text is missing from the catalogue must not answer for an empty selection.
    if (text.isEmpty())
        return Quantity::None;
    for (const QuantityInfo& quantity : kQuantities) {
        if (lookup(quantity.name) == text)
            return quantity.code;
    }
    return Quantity::None;
}

QString QuantityName(uint32_t code)
{
    return QuantityName(code, CatalogueText);
}

QString QuantityName(uint32_t code, const QuantityTextLookup& lookup)
{
    // Code 0 and unknown codes match no entry and fall through to an empty text.
    for (const QuantityInfo& quantity : kQuantities) {
        if (quantity.code == code)
            return lookup(quantity.name);
    }
    return {};
}

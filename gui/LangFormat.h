// Catalogue texts that are printf formats (those with %s), filled with texts.
#pragma once

#include "CLanguageManager.h"

#include <QString>

template <typename... Texts> QString FormatLangText(TextId format, const Texts&... texts)
{
    return QString::asprintf(GetLangText(format).toUtf8().constData(),
                             QString(texts).toUtf8().constData()...);
}

/*
 * Converts between the diagnostic boxes' text and drive values, and puts a failed window read into
 * words. Both follow-functions compare values as signed 32-bit numbers, not as text.
 */
#include "DiagnosticText.h"

#include "CLanguageManager.h"
#include "DiagnosticWindows.h"
#include "LinkFailureText.h"
#include "TextConvert.h"

std::optional<uint32_t> HexBoxValue(QStringView text)
{
    if (text.isEmpty() || !IsHexText(text))
        return std::nullopt;
    return ParseHexText(text);
}

QString RegisterHexText(int16_t value)
{
    // The int32_t step copies the sign into the upper half before the unsigned cast, so -1 gives
    // FFFFFFFF.
    return HexText(uint32_t(int32_t(value)));
}

std::optional<QString> DecimalTextFollowing(QStringView hexText, QStringView decimalText)
{
    const int32_t hex = int32_t(ParseHexText(hexText));
    // Hex "FFFFFFFF" parses to -1, so a decimal box already holding "-1" agrees and is left alone.
    if (hex == TextToInt(decimalText))
        return std::nullopt;
    return QString::number(hex);
}

std::optional<QString> HexTextFollowing(QStringView decimalText, QStringView hexText)
{
    const int32_t decimal = TextToInt(decimalText);
    // Decimal "-1" against hex "FFFFFFFF" agrees, since both compare as -1; otherwise -1 would be
    // written as FFFFFFFF.
    if (decimal == int32_t(ParseHexText(hexText)))
        return std::nullopt;
    return HexText(uint32_t(decimal));
}

QString WindowReadFailureText(const LinkStatus& status, TextId noSuchText)
{
    if (IsUnknownAddress(status))
        return GetLangText(noSuchText);
    return LinkFailureText(status);
}

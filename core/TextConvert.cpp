/*
 * Hand-written number readers. A shared decimal scanner feeds the saturating signed conversion and
 * the wrapping unsigned one. One hexadecimal digit reader serves the hex check, the hex parser and
 * the strict whole-number parser. The range reader splits at "~" and reuses the signed conversion.
 */
#include "TextConvert.h"

#include <limits>

namespace {

struct DecimalText
{
    bool negative = false;
    bool overflow = false;  // more than 2^32 - 1 in magnitude
    uint64_t magnitude = 0; // clamped just above the 32-bit range once it overflows
};

bool IsBlank(QChar c)
{
    // Space and the control characters from tab through carriage return (\t \n \v \f \r).
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

DecimalText ScanDecimal(QStringView text)
{
    DecimalText result;
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        result.negative = text[i++] == u'-';
    // Clamping at 2^32 stops the magnitude from growing as more digits come, so digits of any
    // length stay within 64 bits. 2^32 is already beyond the range of both conversions.
    constexpr uint64_t limit = uint64_t(std::numeric_limits<uint32_t>::max()) + 1;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        result.magnitude = result.magnitude * 10 + (text[i].unicode() - u'0');
        if (result.magnitude >= limit) {
            result.overflow = true;
            result.magnitude = limit;
        }
    }
    return result;
}

} // namespace

int32_t TextToInt(QStringView text)
{
    const DecimalText scanned = ScanDecimal(text);
    constexpr int64_t max = std::numeric_limits<int32_t>::max();
    constexpr int64_t min = std::numeric_limits<int32_t>::min();
    // The sign is applied in 64 bits before clamping. "-2147483648" fits exactly, while
    // "3000000000" clamps to 2147483647 and "-9999999999" to -2147483648.
    const int64_t value = scanned.negative ? -int64_t(scanned.magnitude) : int64_t(scanned.magnitude);
    return int32_t(value > max ? max : value < min ? min : value);
}

uint32_t TextToUInt(QStringView text)
{
    const DecimalText scanned = ScanDecimal(text);
    // Overflow takes precedence over the sign: "-4294967296" also gives 0xFFFFFFFF.
    if (scanned.overflow)
        return std::numeric_limits<uint32_t>::max();
    const auto magnitude = uint32_t(scanned.magnitude);
    // Unsigned negation wraps: "-1" gives 0xFFFFFFFF, and "-0" gives 0.
    return scanned.negative ? uint32_t(0u - magnitude) : magnitude;
}

bool IsHexText(QStringView text)
{
    bool seenPoint = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (HexDigitValue(c) >= 0)
            continue;
        // A sign passes only at index 0, so "1-2" fails.
        if ((c == u'+' || c == u'-') && i == 0)
            continue;
        if (c == u'.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        return false;
    }
    return true;
}

uint32_t ParseHexText(QStringView text)
{
    uint32_t value = 0;
    for (const QChar c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return std::numeric_limits<uint32_t>::max();
        // Digits beyond eight push the first ones out of the top: "123456789" gives 0x23456789.
        value = value * 16 + uint32_t(digit);
    }
    return value;
}

QString HexText(uint32_t value)
{
    return QString::number(value, 16).toUpper();
}

std::optional<int64_t> ParseWholeNumber(QStringView text, int64_t low, int64_t high)
{
    const bool hexadecimal = text.startsWith(u"0x", Qt::CaseInsensitive);
    const bool negative = !hexadecimal && text.startsWith(u'-');
    // A sign after "0x" is no digit and fails, as in "0x-1". "-0x1" is read as decimal and fails
    // at "x".
    const QStringView digits = text.mid(hexadecimal ? 2 : negative ? 1 : 0);
    const int base = hexadecimal ? 16 : 10;
    // Eight hexadecimal or eighteen decimal digits always fit in 64 bits.
    if (digits.isEmpty() || digits.size() > (hexadecimal ? 8 : 18))
        return std::nullopt;
    int64_t value = 0;
    for (const QChar c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        // The digit >= base test rejects "a" to "f" in decimal text, so "1f" gives nothing.
        value = value * base + digit;
    }
    if (negative)
        value = -value;
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

RangeLimits ParseRangeLimits(QStringView range)
{
    const qsizetype tilde = range.indexOf(u'~');
    // "5" gives 0..5, and "-3~7" gives -3..7.
    if (tilde < 0)
        return {0, TextToInt(range)};
    return {TextToInt(range.left(tilde)), TextToInt(range.mid(tilde + 1))};
}

// Conversions from user or file text to numbers, shared by every reader of numbers in text.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// Decimal text to a signed 32-bit integer: leading blanks skipped, an optional sign, then digits up to
// the first other character. Values beyond the 32-bit limits saturate to them; no digits give 0.
int32_t TextToInt(QStringView text);

// Decimal text to an unsigned 32-bit integer, as the settings reader converts numbers: leading blanks,
// an optional sign (a minus negates modulo 2^32, so "-1" gives 0xFFFFFFFF), digits up to the first
// other character; overflow gives 0xFFFFFFFF; no digits give 0.
uint32_t TextToUInt(QStringView text);

// True when every character is a hexadecimal digit, with "+" or "-" allowed only first and one "."
// allowed anywhere. The empty text passes; callers test emptiness themselves.
bool IsHexText(QStringView text);

// Hexadecimal text to its value, keeping the low 32 bits (only the last eight digits count). The first
// character that is no hexadecimal digit makes the result 0xFFFFFFFF; the empty text gives 0.
uint32_t ParseHexText(QStringView text);
// "%X": upper-case digits without leading zeros.
QString HexText(uint32_t value);

// A whole text as a number, as command lines and consoles take numbers: decimal with an optional "-",
// or hexadecimal after "0x" (one to eight digits, no sign). Nothing for any other text, blanks
// included, or for a value outside low..high. A leading zero makes no octal number: "010" is 10.
std::optional<int64_t> ParseWholeNumber(QStringView text, int64_t low, int64_t high);

// The limits of a parameter's Range text "low~high": split at the first "~", each side read with
// TextToInt. Without "~" the low limit is 0 and the whole text is the high limit, so "" allows only 0.
struct RangeLimits
{
    int32_t low = 0;
    int32_t high = 0;
};
RangeLimits ParseRangeLimits(QStringView range);

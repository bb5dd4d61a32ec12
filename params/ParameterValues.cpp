/*
 * Turns register words into a row's value text and value text back into words, and builds the
 * register 255 word from the flag rows and the word the drive holds. It also decides whether an
 * address or value text may be used at all. CheckValue and HasLeadingNumber gate a write before
 * ParseParamValue gives its word. ValueShowsWord compares a text against a read word with the same
 * 16-bit reduction that a write uses.
 */
#include "ParameterValues.h"

#include "TextConvert.h"

#include <algorithm>

QString FormatParamValue(uint16_t address, std::optional<ParameterFlag> flag, uint16_t word)
{
    // The unsigned test comes first, so an unsigned address shows the whole word even when a flag
    // is given.
    if (IsUnsignedAddress(address))
        return QString::number(word);
    if (flag)
        return (word & FlagBit(*flag)) ? QStringLiteral("1") : QStringLiteral("0");
    // Every other register reads the word as two's complement: 0xFFFF shows as -1.
    return QString::number(static_cast<int16_t>(word));
}

void FlagValues::Set(ParameterFlag flag, QStringView text)
{
    // The cast keeps only the low 16 bits of the number, so 65536 is stored as 0.
    m_values[Index(flag)] = static_cast<uint16_t>(TextToInt(text));
}

bool FlagValues::Complete() const
{
    return std::ranges::all_of(m_values,
                               [](const std::optional<uint16_t>& value) { return value.has_value(); });
}

uint16_t ComposeFlagWord(const FlagValues& flags, uint16_t driveWord)
{
    // The word is built in 32 bits so that a flag's value times its bit may go past 16 bits before
    // the final truncation. A value of 2 yields twice the flag's bit.
    uint32_t word = 0;
    for (ParameterFlag flag : {ParameterFlag::Edge, ParameterFlag::Mode, ParameterFlag::Direction}) {
        const std::optional<uint16_t> value = flags.Value(flag);
        // A flag without a value takes only its own bit from driveWord, so the drive's other bits
        // never enter the word.
        word |= value ? uint32_t(*value) * FlagBit(flag) : uint32_t(driveWord & FlagBit(flag));
    }
    return static_cast<uint16_t>(word);
}

uint16_t ParseParamValue(uint16_t address, QStringView text, uint16_t flagWord)
{
    if (IsFlagAddress(address))
        return flagWord;
    return static_cast<uint16_t>(TextToInt(text));
}

std::optional<uint16_t> RegisterAddressOf(QStringView text)
{
    const QStringView digits = text.trimmed();
    // Signs and any other character are refused here. Five digits let 99999 through to the check
    // below, which refuses it.
    if (digits.isEmpty() || digits.size() > 5 ||
        !std::ranges::all_of(digits, [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const int32_t address = TextToInt(digits);
    if (address > 0xFFFF)
        return std::nullopt;
    return static_cast<uint16_t>(address);
}

uint16_t ListedAddressOf(QStringView text)
{
    return static_cast<uint16_t>(TextToInt(text));
}

bool HasLeadingNumber(QStringView text)
{
    qsizetype i = 0;
    // Blanks are the space and tab through carriage return.
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    return i < text.size() && text[i] >= u'0' && text[i] <= u'9';
}

std::optional<ValueRefusal> CheckValue(QStringView text, const RangeLimits& limits)
{
    if (!HasLeadingNumber(text))
        return ValueRefusal::NoNumber;
    const int32_t number = TextToInt(text); // saturates: a longer number stays beyond every limit
    // The range is tested first, so a number outside both the limits and 16 bits is refused as
    // OutOfRange.
    if (number < limits.low || number > limits.high)
        return ValueRefusal::OutOfRange;
    // Both signed (-32768) and unsigned (65535) extremes pass, because every register shares this
    // check.
    if (number < INT16_MIN || number > UINT16_MAX)
        return ValueRefusal::Outside16Bits;
    return std::nullopt;
}

bool ValueShowsWord(QStringView text, std::optional<ParameterFlag> flag, uint16_t word)
{
    if (!HasLeadingNumber(text))
        return false;
    if (flag)
        return TextToInt(text) == ((word & FlagBit(*flag)) ? 1 : 0);
    // Both sides are reduced to 16 bits, so "-1" and "65535" both match 0xFFFF.
    return static_cast<uint16_t>(TextToInt(text)) == word;
}

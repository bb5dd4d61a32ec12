// How a register word appears in the value column of a parameter row, how a row's text becomes the word
// written to the drive, and which rows may be written at all. The page, the command-line tool and the
// transfers share these rules, so that a value means the same wherever it is shown or compared.
#pragma once

#include "ParameterRules.h"
#include "TextConvert.h"

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

// The value text of a register word: an unsigned register 0..65535, a flag row the state of its bit
// (1 or 0), any other register the word as a signed number.
QString FormatParamValue(uint16_t address, std::optional<ParameterFlag> flag, uint16_t word);

// The values that the flag rows of a list give their bits of register 255; a flag without a row has none.
class FlagValues
{
public:
    // The row's value text, read as a decimal number reduced to 16 bits; a later row of the same flag
    // replaces an earlier one.
    void Set(ParameterFlag flag, QStringView text);
    std::optional<uint16_t> Value(ParameterFlag flag) const { return m_values[Index(flag)]; }
    // Every flag has a value: the word does not depend on what the drive holds.
    bool Complete() const;

private:
    static size_t Index(ParameterFlag flag) { return static_cast<size_t>(flag); }
    std::array<std::optional<uint16_t>, 3> m_values{};
};

// Register 255 as DIRECTION × 4, EDGE × 2 and MODE combined by bitwise or, truncated to 16 bits. The
// values are not reduced to one bit: a flag holding 2 sets the next bit as well. A flag without a value
// keeps its bit as `driveWord` has it.
uint16_t ComposeFlagWord(const FlagValues& flags, uint16_t driveWord = 0);

// Why a value text may not be written to its register.
enum class ValueRefusal
{
    NoNumber,      // it starts with no number (after blanks and a sign)
    OutOfRange,    // its number lies outside the limits
    Outside16Bits, // its number fits no 16-bit register: below -32768 or above 65535
};

// Whether the value text may be written to a register with these limits: a number (its leading digits:
// "12abc" is 12) within the limits and within 16 bits. Nothing is ever wrapped: 70000 is refused, not
// written as 4464.
std::optional<ValueRefusal> CheckValue(QStringView text, const RangeLimits& limits);

// The word a value text that passed CheckValue writes: at a flag address the composed flag word (the
// text is not used); otherwise the number as a 16-bit word, so that 65535 and -1 both give 0xFFFF.
uint16_t ParseParamValue(uint16_t address, QStringView text, uint16_t flagWord);

// The register address of an Address cell: a whole decimal number from 0 to 65535, blanks around it
// allowed. Nothing for any other text ("abc" is no register 0, "70000" no register 4464).
std::optional<uint16_t> RegisterAddressOf(QStringView text);

// The address as the list reads its Address column for display purposes: the decimal conversion of
// the text, reduced to 16 bits (a text without digits gives 0).
uint16_t ListedAddressOf(QStringView text);

// A value text that starts with a number (after blanks and an optional sign): "12abc" does, "abc" and
// "" do not. A row without one has no value to write.
bool HasLeadingNumber(QStringView text);

// Whether a value text shows the register word as the list would: a flag row compares its bit, any
// other row the word its text writes (so an unsigned 65535 equals -1). A text without a leading number
// shows no word.
bool ValueShowsWord(QStringView text, std::optional<ParameterFlag> flag, uint16_t word);

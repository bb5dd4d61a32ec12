// The rules every reader of parameter rows applies: which registers hold unsigned words, which
// register packs the three flag bits and which row stands for which flag. The parameter page, the
// command-line tool and the simulated drive share them. (Which registers hold IO functions differs by
// drive type: DriveTraits.)
#pragma once

#include "DriveRegisters.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// Registers whose value is shown and parsed as an unsigned word (0..65535).
inline constexpr std::array<uint16_t, 3> UnsignedAddresses = {14, 18, 165};
// Registers that pack flag bits, each bit with a parameter row of its own.
inline constexpr std::array<uint16_t, 1> FlagAddresses = {DriveRegister::FlagWord};

bool IsUnsignedAddress(uint16_t address);
bool IsFlagAddress(uint16_t address);

// The flags packed into register 255.
enum class ParameterFlag
{
    Edge,      // bit 1
    Mode,      // bit 0
    Direction, // bit 2
};

// The flag's bit in register 255: Edge 2, Mode 1, Direction 4.
uint16_t FlagBit(ParameterFlag flag);

// The catalogue's names of the three flags (texts 40521 to 40523), matched beside the English words.
struct FlagCatalogueTexts
{
    QString edge;
    QString mode;
    QString direction;
};

// The flag a parameter row stands for: a row at a flag address whose upper-cased name contains the
// flag's catalogue text or its English word (EDGE, MODE, DIRECTION), tested in the order EDGE, MODE,
// DIRECTION, so a name with both EDGE and MODE is the EDGE flag. Without catalogue texts only the
// English words count. An empty catalogue text is contained in every name: every row at the flag
// address then is the EDGE flag (or the first flag whose text is empty). Nothing for any other row.
std::optional<ParameterFlag> FlagOfRow(uint16_t address, const QString& name,
                                       const std::optional<FlagCatalogueTexts>& catalogue = std::nullopt);

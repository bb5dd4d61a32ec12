// The rules every reader of parameter rows applies: which registers hold unsigned words, which
// register packs the three flag bits and which row stands for which flag, and which registers hold
// IO functions. The parameter page, the command-line tool and the simulated drive share them.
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

// Drive types whose registers 101 to 120 each hold an input's or an output's function.
inline constexpr int16_t FirstIoFunctionDrive = 256;
inline constexpr int16_t LastIoFunctionDrive = 258;
inline constexpr uint16_t FirstIoFunctionAddress = 101;
inline constexpr uint16_t LastIoFunctionAddress = 120;

// True when the drive of this code has IO function registers and the address is one of them.
bool IsIoFunctionAddress(int16_t driverCode, uint16_t address);

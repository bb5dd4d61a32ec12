// What the diagnostic pages read from their boxes and show in them: hexadecimal input with the
// program's hex helpers, values in hexadecimal and decimal, the two value boxes of the write area kept
// in step, and failed reads said in words in place of a value.
#pragma once

#include "LinkStatus.h"
#include "TextIds.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// The value of a hexadecimal box: its text must be non-empty and pass IsHexText; the value is
// ParseHexText of it (so a sign or a point passes and gives 0xFFFFFFFF). Nothing for a refused text.
std::optional<uint32_t> HexBoxValue(QStringView text);

// A signed 16-bit register value in hexadecimal, widened with its sign: 0x7FFF gives 7FFF, 0x8000
// gives FFFF8000.
QString RegisterHexText(int16_t value);

// The write area's value boxes follow each other: after the hexadecimal box changed, the decimal box
// becomes "%d" of its value unless it holds that number already; after the decimal box changed, the
// hexadecimal box becomes "%X" of its number unless it holds that value already. Nothing when the other
// box agrees, which ends the exchange of change events.
std::optional<QString> DecimalTextFollowing(QStringView hexText, QStringView decimalText);
std::optional<QString> HexTextFollowing(QStringView decimalText, QStringView hexText);

// A failed read of a window, said where its value would stand: an address the drive does not have
// (exception 02) gives `noSuchText`, any other failure the link's own words.
QString WindowReadFailureText(const LinkStatus& status, TextId noSuchText);

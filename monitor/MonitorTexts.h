// The bus monitor's words in the catalogue's language: directions, verdicts, the standard names of
// Modbus functions and exception codes. The saved traces keep the protocol's English words instead
// (FrameDecoder.h), so that support reads every trace alike.
#pragma once

#include "FrameDecoder.h"

#include <QString>

QString DirectionText(FrameKind kind);
QString VerdictText(const DecodedFrame& decoded);
// "03 Read Holding Registers"; the code alone for a function without a name.
QString FunctionText(uint8_t function);
// "2 Illegal data address"
QString ExceptionText(uint8_t code);

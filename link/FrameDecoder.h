// Reads a bus monitor entry as a Modbus RTU frame: who it is for, what it asks or answers, which
// registers and values it carries, and whether it is sound (checksum, length, exception). Nothing here
// trusts the frame: a short, damaged or unknown frame is decoded as far as it goes and says so.
#pragma once

#include "BusFrame.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class RegisterNames;

enum class FrameVerdict
{
    Ok,
    BadCrc,    // the checksum does not match the bytes
    Malformed, // too short, or a length that its function does not allow
    Exception, // a reply with the exception flag: the drive refused the request
    Timeout,   // no reply came
    Mark,      // no frame: the user's mark
};

namespace ModbusFunction {
inline constexpr uint8_t ReadCoils = 0x01;
inline constexpr uint8_t ReadDiscreteInputs = 0x02;
inline constexpr uint8_t ReadHoldingRegisters = 0x03;
inline constexpr uint8_t ReadInputRegisters = 0x04;
inline constexpr uint8_t WriteSingleCoil = 0x05;
inline constexpr uint8_t WriteSingleRegister = 0x06;
inline constexpr uint8_t WriteMultipleCoils = 0x0F;
inline constexpr uint8_t WriteMultipleRegisters = 0x10;
inline constexpr uint8_t ExceptionFlag = 0x80;
} // namespace ModbusFunction

struct DecodedFrame
{
    FrameVerdict verdict = FrameVerdict::Ok;
    uint8_t station = 0;
    uint8_t function = 0;      // without the exception flag; 0 for a mark
    uint8_t exceptionCode = 0; // with Exception
    // The first register the entry is about, where the frame or its request names one.
    std::optional<uint16_t> address{};
    uint16_t count = 0;             // registers (or coils) it is about
    std::vector<uint16_t> values{}; // register values it carries: a read's data, a write's value
};

DecodedFrame DecodeFrame(const BusFrame& frame);

// The length a reply must have by its first three bytes (station, function, byte count), as a master
// reads it off the line; 0 for a function whose replies this link never asks for.
size_t ExpectedReplyLength(const uint8_t* reply);

// Standard Modbus names: "Read Holding Registers", "Illegal data address". An unknown function gives
// "Function 0x41", an unknown exception code "Exception 12".
QString FunctionName(uint8_t function);
QString ExceptionName(uint8_t code);
// "OK", "bad CRC", "malformed", "exception", "timeout", "mark": the words of the saved traces.
const char* VerdictWord(FrameVerdict verdict);

// The bytes as upper-case hexadecimal pairs separated by blanks: "01 03 00 65".
QString HexBytesText(std::span<const uint8_t> bytes);

// The value of `address` when the frame carries it.
std::optional<uint16_t> CarriedValue(const DecodedFrame& frame, uint16_t address);

// One line in English that says what the entry is, for the saved traces: "station 1, Read Holding
// Registers 101 (Pulses per revolution) count 4 = 10, 20, 30, 40", "no reply from station 1 to Write
// Single Register 22 after 500.0 ms", "exception: Illegal data address".
QString DescribeFrame(const BusFrame& frame, const DecodedFrame& decoded, const RegisterNames& names);

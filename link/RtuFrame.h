// Modbus RTU frames as the link and the simulated drive both build and check them: the checksum and
// the reply to a register read (station, 03, byte count, data high byte first, CRC).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// CRC-16/MODBUS (polynomial 0xA001 reflected, initial value 0xFFFF) over the bytes. On the wire the
// low byte of the result is sent first.
uint16_t ModbusCrc16(const uint8_t* data, size_t length);

// Appends the CRC of the frame's bytes, low byte first.
void AppendCrc(std::vector<uint8_t>& frame);
// True when the last two bytes are the CRC of the bytes before them (and there are at least 4).
bool HasValidCrc(const uint8_t* frame, size_t length);

// The reply to a read of holding registers. The byte count holds the low 8 bits of the data length,
// which for a block joined from several requests is no longer the whole length.
std::vector<uint8_t> BuildReadReply(uint8_t station, std::span<const uint16_t> registers);

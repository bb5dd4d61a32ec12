// The checksum of Modbus RTU frames, shared by the link (which builds its joined block frames with it)
// and the simulated drive.
#pragma once

#include <cstddef>
#include <cstdint>

// CRC-16/MODBUS (polynomial 0xA001 reflected, initial value 0xFFFF) over the bytes. On the wire the
// low byte of the result is sent first.
uint16_t ModbusCrc16(const uint8_t* data, size_t length);

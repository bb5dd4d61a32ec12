/*
 * Decodes request frames for functions 03, 06 and 16 and answers them from a RegisterSpace.
 * HandleFrame filters by station and dispatches by function; each handler checks the length and
 * ranges, does the read or write, and builds the reply or an exception through ExceptionReply.
 * Broadcast writes still reach the registers, and only their reply is withheld.
 */
#include "RtuSlave.h"

namespace {

// Counts in 32 bits so the sum cannot wrap: first 0xFFF0 with count 16 ends at 0x10000 and fits,
// while count 17 does not.
bool FitsAddressSpace(uint16_t first, uint16_t count)
{
    return uint32_t{first} + count <= 0x10000;
}

} // namespace

RtuSlave::RtuSlave(uint8_t station, RegisterSpace& registers) : m_station(station), m_registers(registers) {}

std::vector<uint8_t> RtuSlave::HandleFrame(const RtuFrame& frame)
{
    // Four bytes is the least a frame can hold: station, function and the two CRC bytes.
    if (frame.size() < 4)
        return {};
    const bool broadcast = frame[0] == kBroadcast;
    if (frame[0] != m_station && !broadcast)
        return {};
    switch (frame[1]) {
    case 0x03:
        return ReadHolding(frame, broadcast);
    case 0x06:
        return WriteSingle(frame, broadcast);
    case 0x10:
        return WriteMultiple(frame, broadcast);
    default:
        return broadcast ? std::vector<uint8_t>{} : Exception(frame[1], ModbusException::IllegalFunction);
    }
}

std::vector<uint8_t> RtuSlave::ReadHolding(const RtuFrame& frame, bool broadcast)
{
    if (broadcast || frame.size() != 8)
        return {};
    const uint16_t first = WordAt(frame, 2);
    const uint16_t count = WordAt(frame, 4);
    // The count is checked before the address, so first 0xFFFF with count 200 answers exception
    // 03, not 02.
    if (count == 0 || count > kMaxReadCount)
        return Exception(0x03, ModbusException::IllegalDataValue);
    if (!FitsAddressSpace(first, count))
        return Exception(0x03, ModbusException::IllegalDataAddress);

    std::vector<uint16_t> values(count);
    if (const ModbusException error = m_registers.ReadRegisters(first, values);
        error != ModbusException::None)
        return Exception(0x03, error);

    return BuildReadReply(m_station, values);
}

std::vector<uint8_t> RtuSlave::WriteSingle(const RtuFrame& frame, bool broadcast)
{
    if (frame.size() != 8)
        return {};
    const uint16_t value = WordAt(frame, 4);
    const ModbusException error = m_registers.WriteRegisters(WordAt(frame, 2), std::span(&value, 1));
    // The write was already attempted above, so a broadcast changes the register even though it
    // gets no reply.
    if (broadcast)
        return {};
    // The echo is the request frame itself, with its CRC.
    return error == ModbusException::None ? frame : Exception(0x06, error); // a write is echoed
}

std::vector<uint8_t> RtuSlave::WriteMultiple(const RtuFrame& frame, bool broadcast)
{
    if (frame.size() < 9)
        return {};
    const uint16_t first = WordAt(frame, 2);
    const uint16_t count = WordAt(frame, 4);
    const uint8_t byteCount = frame[6];
    ModbusException error = ModbusException::None;
    // For count 3 the byte count must be 6 and the frame 9 + 6 = 15 bytes. The size check at the
    // top guards the reads of offsets 4 to 6.
    if (count == 0 || count > kMaxWriteCount || byteCount != 2 * count || frame.size() != 9u + byteCount) {
        error = ModbusException::IllegalDataValue;
    } else if (!FitsAddressSpace(first, count)) {
        error = ModbusException::IllegalDataAddress;
    } else {
        std::vector<uint16_t> values(count);
        for (uint16_t i = 0; i < count; ++i)
            values[i] = WordAt(frame, 7 + 2 * i);
        error = m_registers.WriteRegisters(first, values);
    }
    if (broadcast)
        return {};
    if (error != ModbusException::None)
        return Exception(0x10, error);
    std::vector<uint8_t> reply(frame.begin(), frame.begin() + 6); // station, function, first, count
    AppendCrc(reply);
    return reply;
}

std::vector<uint8_t> ExceptionReply(uint8_t station, uint8_t function, uint8_t code)
{
    // Setting bit 7 marks the exception, so function 0x03 answers as 0x83; station, function, code
    // and CRC make 5 bytes.
    std::vector<uint8_t> reply{station, static_cast<uint8_t>(function | 0x80), code};
    AppendCrc(reply);
    return reply;
}

/*
 * Computes the Modbus CRC through a 256-entry table built at compile time and builds read replies
 * that end in that CRC. The check recomputes the CRC over all but the last two bytes and compares
 * it with them.
 */
#include "RtuFrame.h"

#include <array>

namespace {

// One table lookup per byte instead of eight shifts: replies of sample memory are checked a few
// thousand bytes at a time.
constexpr std::array<uint16_t, 256> MakeCrcTable()
{
    // Each entry is the CRC state left after shifting that byte value through eight rounds of the
    // reflected polynomial.
    std::array<uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        uint16_t crc = static_cast<uint16_t>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

} // namespace

uint16_t ModbusCrc16(const uint8_t* data, size_t length)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ data[i]) & 0xFF]);
    return crc;
}

void AppendCrc(std::vector<uint8_t>& frame)
{
    const uint16_t crc = ModbusCrc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
}

bool HasValidCrc(const uint8_t* frame, size_t length)
{
    // Four bytes is the shortest frame that holds a station, a function code and the two CRC
    // bytes.
    if (length < 4)
        return false;
    const uint16_t crc = ModbusCrc16(frame, length - 2);
    return frame[length - 2] == (crc & 0xFF) && frame[length - 1] == (crc >> 8);
}

std::vector<uint8_t> BuildReadReply(uint8_t station, std::span<const uint16_t> registers)
{
    std::vector<uint8_t> frame;
    frame.reserve(3 + 2 * registers.size() + 2);
    frame.push_back(station);
    frame.push_back(0x03);
    // This count wraps for more than 127 registers: 200 registers give 400 & 0xFF = 144.
    frame.push_back(static_cast<uint8_t>(2 * registers.size()));
    for (uint16_t value : registers) {
        frame.push_back(static_cast<uint8_t>(value >> 8));
        frame.push_back(static_cast<uint8_t>(value & 0xFF));
    }
    AppendCrc(frame);
    return frame;
}

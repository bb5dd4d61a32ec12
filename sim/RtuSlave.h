// The Modbus RTU slave: answers request frames for its station with functions 03 (read holding
// registers), 06 (write single register) and 16 (write multiple registers).
//
// Replies of other functions are exception 01. Requests for another station are ignored; broadcast
// (station 0) writes are carried out without a reply and broadcast reads are ignored.
#pragma once

#include "RtuFraming.h"

#include <cstdint>
#include <span>
#include <vector>

enum class ModbusException : uint8_t
{
    None = 0,
    IllegalFunction = 1,
    IllegalDataAddress = 2,
    IllegalDataValue = 3,
    SlaveDeviceFailure = 4,
};

// What a slave serves: 16-bit holding registers. A call either succeeds completely or changes
// nothing and names the exception to answer.
class RegisterSpace
{
public:
    virtual ~RegisterSpace() = default;
    virtual ModbusException ReadRegisters(uint16_t first, std::span<uint16_t> values) = 0;
    virtual ModbusException WriteRegisters(uint16_t first, std::span<const uint16_t> values) = 0;
};

// The exception reply of a station to a request of the function.
std::vector<uint8_t> ExceptionReply(uint8_t station, uint8_t function, uint8_t code);

class RtuSlave
{
public:
    static constexpr uint8_t kBroadcast = 0;
    static constexpr uint16_t kMaxReadCount = 125;
    static constexpr uint16_t kMaxWriteCount = 123;

    RtuSlave(uint8_t station, RegisterSpace& registers);

    uint8_t Station() const { return m_station; }

    // The reply to a request frame whose CRC has been checked; empty when none is due.
    std::vector<uint8_t> HandleFrame(const RtuFrame& frame);

private:
    std::vector<uint8_t> ReadHolding(const RtuFrame& frame, bool broadcast);
    std::vector<uint8_t> WriteSingle(const RtuFrame& frame, bool broadcast);
    std::vector<uint8_t> WriteMultiple(const RtuFrame& frame, bool broadcast);
    std::vector<uint8_t> Exception(uint8_t function, ModbusException code) const
    {
        return ExceptionReply(m_station, function, static_cast<uint8_t>(code));
    }

    uint8_t m_station;
    RegisterSpace& m_registers;
};

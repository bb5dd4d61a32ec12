// What one exchange with the drive gave: the value, or the precise failure. Every result of the drive
// session carries its own outcome, so that a failure is never read from another request's state and
// never mistaken for a value (a register that holds 0xFFFF is a value; a lost reply is a failure).
#pragma once

#include "CVXCOM.h"

#include <QString>
#include <cstdint>
#include <vector>

struct LinkStatus
{
    LinkError error = LinkError::None;
    int exceptionCode = 0; // the drive's Modbus exception code when error is Exception
    QString text;          // names the failure and its circumstances; empty on success

    bool Ok() const { return error == LinkError::None; }
    // The failures after which nothing came from the drive: it may simply not be listening.
    bool IsTimeout() const { return error == LinkError::Timeout; }

    static LinkStatus Success() { return {}; }
    static LinkStatus Failure(LinkError error, QString text, int exceptionCode = 0)
    {
        return {error, exceptionCode, std::move(text)};
    }
};

struct RegisterRead
{
    uint16_t value = 0;
    LinkStatus status;

    bool Ok() const { return status.Ok(); }
    int16_t Signed() const { return static_cast<int16_t>(value); }
};

// A block read: the drive's raw reply frame (station, function, byte count, data high byte first,
// CRC), empty on failure.
struct BlockRead
{
    std::vector<uint8_t> frame;
    LinkStatus status;

    bool Ok() const { return status.Ok(); }
    // The number of whole 16-bit words after the 3 header bytes and before the 2 trailing bytes.
    size_t WordCount() const { return frame.size() >= 5 ? (frame.size() - 5) / 2 : 0; }
    // Word i of the data, high byte first; i must be below WordCount().
    uint16_t Word(size_t i) const { return static_cast<uint16_t>(frame[3 + 2 * i] << 8 | frame[4 + 2 * i]); }
};

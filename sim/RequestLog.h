// The simulated drive's request log: one record per request frame it received, whatever became of
// it, so that a test can check the order and spacing of what a master sent. One line per record:
//
//     t=1503221 station=1 function=3 address=253 count=1 reply=ok
//     t=1504980 station=1 function=6 address=22 values=300 reply=exception:3
//     t=1506002 station=1 function=16 address=24 values=5000,3,1 reply=none
//
// t is the arrival in microseconds since the drive started. Reads (functions 03 and 04) carry their
// first address and count, writes (06 and 16) their first address and values; other functions only
// station and function. reply is ok, exception:CODE, none (nothing was sent) or corrupt (sent with a
// wrong CRC).
#pragma once

#include "RtuFraming.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

enum class ReplyKind
{
    Ok,
    Exception,
    None,
    Corrupt,
};

struct RequestRecord
{
    int64_t timeUs = 0;
    uint8_t station = 0;
    uint8_t function = 0;
    std::optional<uint16_t> address{};
    std::optional<uint16_t> count{}; // registers read
    std::vector<uint16_t> values{};  // registers written
    ReplyKind reply = ReplyKind::None;
    uint8_t exceptionCode = 0;

    bool IsRead() const { return function == 0x03 || function == 0x04; }
    bool IsWrite() const { return function == 0x06 || function == 0x10; }
    // The registers the request reads or writes: [first, first + this); 0 for other functions.
    uint32_t RegisterCount() const;
    bool operator==(const RequestRecord&) const = default;
};

// The station, function, address and count or values of a request frame whose CRC holds; the time
// and the reply are the caller's to fill in. A write of several registers whose byte count does not
// match its length carries no values.
RequestRecord DescribeRequest(const RtuFrame& frame);
// What the reply frame (empty: none) says about the outcome.
void NoteReply(RequestRecord& record, const std::vector<uint8_t>& reply, bool corrupted);

QString FormatRequestRecord(const RequestRecord& record);
// Nothing for a line that is no record.
std::optional<RequestRecord> ParseRequestRecord(QStringView line);

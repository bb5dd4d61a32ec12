// The request log's records: what a request frame tells, the reply it got, and the line a record
// is written as and read back from.
#include "RequestLog.h"
#include "RequestRecordPrinter.h"

#include <gtest/gtest.h>

namespace {

// Appends the CRC to the body, so that DescribeRequest and NoteReply below get whole frames that
// end in their two CRC bytes.
RtuFrame Request(std::vector<uint8_t> body)
{
    AppendCrc(body);
    return body;
}

TEST(SimRequestLog, FramesAreDescribedByFunction)
{
    struct Case
    {
        RtuFrame frame;
        RequestRecord expected;
    };
    // Function 3 and function 4 give an address and a count, function 6 gives one value, and
    // function 16 gives the values that its byte count covers. In the fifth case the byte count is
    // 3 against two registers, so only the address is kept. Function 0x2B gives only the station
    // and the function.
    const Case cases[] = {
        {Request({1, 0x03, 0x00, 0xFD, 0x00, 0x01}),
         {.station = 1, .function = 3, .address = 253, .count = 1}},
        {Request({7, 0x04, 0x10, 0x00, 0x00, 0x32}),
         {.station = 7, .function = 4, .address = 4096, .count = 50}},
        {Request({1, 0x06, 0x00, 0x16, 0x01, 0x2C}),
         {.station = 1, .function = 6, .address = 22, .values = {300}}},
        {Request({0, 0x10, 0x00, 0x18, 0x00, 0x02, 0x04, 0x13, 0x88, 0xFF, 0xFF}),
         {.station = 0, .function = 16, .address = 24, .values = {5000, 65535}}},
        // A byte count that does not match the frame: the address, but no values.
        {Request({1, 0x10, 0x00, 0x18, 0x00, 0x02, 0x03, 0x13, 0x88, 0xFF, 0xFF}),
         {.station = 1, .function = 16, .address = 24}},
        {Request({1, 0x2B, 0x0E, 0x01, 0x00}), {.station = 1, .function = 0x2B}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribeRequest(c.frame), c.expected) << "function " << int(c.frame[1]);
}

// One record is reused, so each NoteReply call must replace the outcome that the previous call
// left in it.
TEST(SimRequestLog, TheReplyNamesTheOutcome)
{
    RequestRecord record = DescribeRequest(Request({1, 0x03, 0x00, 0xFD, 0x00, 0x01}));
    NoteReply(record, Request({1, 0x03, 2, 0x01, 0x01}), false);
    EXPECT_EQ(record.reply, ReplyKind::Ok);
    // 0x83 is function 3 with its high bit set, which marks an exception reply; the byte after it
    // becomes exceptionCode.
    NoteReply(record, Request({1, 0x83, 0x02}), false);
    EXPECT_EQ(record.reply, ReplyKind::Exception);
    EXPECT_EQ(record.exceptionCode, 2);
    // With the third argument true, the outcome is Corrupt even though the frame is a well-formed
    // exception reply.
    NoteReply(record, Request({1, 0x83, 0x02}), true);
    EXPECT_EQ(record.reply, ReplyKind::Corrupt);
    NoteReply(record, {}, false);
    EXPECT_EQ(record.reply, ReplyKind::None);
}

TEST(SimRequestLog, LinesReadBackAsTheRecordsTheyWereWrittenFrom)
{
    // From these cases: count is written for function 3, and values are written comma-joined. A
    // function 16 record with no values still writes an empty "values=". A record with no address
    // (function 43) writes no address field. A record with no .reply set writes "reply=none".
    const std::pair<RequestRecord, const char*> cases[] = {
        {{.timeUs = 1503221, .station = 1, .function = 3, .address = 253, .count = 1, .reply = ReplyKind::Ok},
         "t=1503221 station=1 function=3 address=253 count=1 reply=ok"},
        {{.timeUs = 7,
          .station = 1,
          .function = 6,
          .address = 22,
          .values = {300},
          .reply = ReplyKind::Exception,
          .exceptionCode = 3},
         "t=7 station=1 function=6 address=22 values=300 reply=exception:3"},
        {{.timeUs = 0, .station = 247, .function = 16, .address = 24, .values = {5000, 3, 1}},
         "t=0 station=247 function=16 address=24 values=5000,3,1 reply=none"},
        {{.timeUs = 12, .station = 1, .function = 16, .address = 24, .reply = ReplyKind::Corrupt},
         "t=12 station=1 function=16 address=24 values= reply=corrupt"},
        {{.timeUs = 99, .station = 1, .function = 43, .reply = ReplyKind::Exception, .exceptionCode = 1},
         "t=99 station=1 function=43 reply=exception:1"},
    };
    // Each pair is checked both ways, so formatting followed by parsing gives back an equal
    // record.
    for (const auto& [record, line] : cases) {
        EXPECT_EQ(FormatRequestRecord(record), QLatin1String(line));
        EXPECT_EQ(ParseRequestRecord(QString::fromLatin1(line)), record) << line;
    }
}

TEST(SimRequestLog, LinesThatAreNoRecordsAreRefused)
{
    // Each line lacks something or holds a bad field: it is empty, or has no reply, or has no t,
    // or has a station above 255. Others have an unknown reply word, an exception with no code, a
    // value that is not a number, a negative time, an unknown key, or a token with no "=".
    for (const char* line :
         {"", "t=1 station=1 function=3", "station=1 function=3 reply=ok",
          "t=1 station=256 function=3 reply=ok", "t=1 station=1 function=3 reply=maybe",
          "t=1 station=1 function=3 reply=exception:", "t=1 station=1 function=6 values=1,x reply=ok",
          "t=-1 station=1 function=3 reply=ok", "t=1 colour=red reply=ok", "t=1 loose reply=ok"})
        EXPECT_FALSE(ParseRequestRecord(QString::fromLatin1(line))) << line;
}

} // namespace

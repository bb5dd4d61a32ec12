// The bus monitor's decoder as a table of frames: requests and replies of each function the link and
// other masters use, refusals, damaged and short frames, a reply from another station, a timeout and
// a mark; then the lines the saved traces describe them with, register names included.
#include "FrameDecoder.h"
#include "RegisterNames.h"
#include "RtuFrame.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// What the request before a reply asked: station 1, a read of 4 registers from 101.
constexpr uint8_t AskedStation = 1;
// Replies are decoded against these request values. A reply whose station and function match them
// takes its address and count from them, because a read reply carries neither.
constexpr uint8_t AskedFunction = 0x03;
constexpr uint16_t AskedAddress = 101;
constexpr uint16_t AskedCount = 4;

// Controls how MakeEntry spoils a row's bytes: the CRC is appended intact, altered after it is
// appended, or computed over data that is one byte short.
enum class Damage
{
    None,
    Crc,         // the last byte flipped
    DropLastData // a byte taken out before the CRC, which is then made to fit
};

// One row of the decoder table holds the entry to build and every field the decoder must report
// for it. exceptionCode defaults to 0, so only the refusal rows give one.
struct DecodeCase
{
    const char* name;
    FrameKind kind;
    std::vector<uint8_t> withoutCrc; // the CRC is appended
    Damage damage;
    FrameVerdict verdict;
    uint8_t station;
    uint8_t function;
    std::optional<uint16_t> address;
    uint16_t count;
    std::vector<uint16_t> values;
    uint8_t exceptionCode = 0;
};

// GoogleTest calls PrintTo to show a failing parameter, and printing only the name keeps that
// output to the row's label.
void PrintTo(const DecodeCase& param, std::ostream* out)
{
    *out << param.name;
}

// Builds a bus entry that follows a read of 4 registers from 101 at station 1. Timeout and Mark
// entries carry only that request and no bytes. For other kinds, the CRC is appended only when at
// least two bytes remain, so the OneByte row stays one byte long.
BusFrame MakeEntry(const DecodeCase& param)
{
    BusFrame frame;
    frame.kind = param.kind;
    frame.requestStation = AskedStation;
    frame.requestFunction = AskedFunction;
    frame.requestAddress = AskedAddress;
    frame.requestCount = AskedCount;
    if (param.kind == FrameKind::Timeout || param.kind == FrameKind::Mark)
        return frame;
    std::vector<uint8_t> bytes = param.withoutCrc;
    // Taking out a byte before the CRC is added keeps the CRC valid, so only the byte count
    // disagrees. For example, {1, 3, 4, 0, 7, 0, 8} becomes {1, 3, 4, 0, 7, 0} plus a CRC: it
    // claims 4 data bytes but holds 3.
    if (param.damage == Damage::DropLastData)
        bytes.pop_back();
    if (bytes.size() >= 2)
        AppendCrc(bytes);
    // XOR with 0x5A always changes the last CRC byte, whatever it held, so the check fails while
    // the data bytes stay readable.
    if (param.damage == Damage::Crc)
        bytes.back() ^= 0x5A;
    // frame.bytes is filled from its start, and length tells the decoder how many of those bytes
    // belong to the frame.
    frame.length = uint16_t(bytes.size());
    std::copy(bytes.begin(), bytes.end(), frame.bytes.begin());
    return frame;
}

class FrameDecoderTable : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(FrameDecoderTable, DecodesTheFrame)
{
    const DecodeCase& param = GetParam();
    // Every field is compared on every row, including the address: a row that expects std::nullopt
    // requires the decoder to report no address at all.
    const DecodedFrame decoded = DecodeFrame(MakeEntry(param));
    EXPECT_EQ(decoded.verdict, param.verdict);
    EXPECT_EQ(decoded.station, param.station);
    EXPECT_EQ(decoded.function, param.function);
    EXPECT_EQ(decoded.address, param.address);
    EXPECT_EQ(decoded.count, param.count);
    EXPECT_EQ(decoded.values, param.values);
    EXPECT_EQ(decoded.exceptionCode, param.exceptionCode);
}

using enum FrameVerdict;
// These aliases let each row below read as name, kind, bytes, damage, verdict, station, function,
// address, count, values and exception code.
constexpr FrameKind Request = FrameKind::Request;
constexpr FrameKind Reply = FrameKind::Reply;
using V = std::vector<uint16_t>;

// In ReadReply, 8 data bytes give four values: 0x012C is 300 and 0xFFFF is 65535. Where the
// station (9) or function (4) differs from the asked one, the address is nullopt and the count
// comes from the byte count, so 2 bytes give 1. A coil reply's byte count of 1 gives a count of 8
// with no values. 0x83 is function 3 with the exception flag, and the same frame is Malformed when
// it is one byte too long or sent as a request.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameDecoderTable,
    testing::Values(
        DecodeCase{
            "ReadRequest", Request, {1, 0x03, 0x00, 0x65, 0x00, 0x04}, Damage::None, Ok, 1, 3, 101, 4, {}},
        DecodeCase{"ReadReply",
                   Reply,
                   {1, 0x03, 8, 0, 10, 0, 20, 0x01, 0x2C, 0xFF, 0xFF},
                   Damage::None,
                   Ok,
                   1,
                   3,
                   101,
                   4,
                   V{10, 20, 300, 65535}},
        DecodeCase{"ReadInputReply",
                   Reply,
                   {1, 0x04, 2, 0x12, 0x34},
                   Damage::None,
                   Ok,
                   1,
                   4,
                   std::nullopt,
                   1,
                   V{0x1234}},
        DecodeCase{"ReadCoilsReply", Reply, {1, 0x01, 1, 0x05}, Damage::None, Ok, 1, 1, std::nullopt, 8, {}},
        DecodeCase{"WriteRequest",
                   Request,
                   {1, 0x06, 0x00, 0x16, 0x01, 0x2C},
                   Damage::None,
                   Ok,
                   1,
                   6,
                   22,
                   1,
                   V{300}},
        DecodeCase{
            "WriteEcho", Reply, {1, 0x06, 0x00, 0x16, 0x01, 0x2C}, Damage::None, Ok, 1, 6, 22, 1, V{300}},
        DecodeCase{"WriteCoilRequest",
                   Request,
                   {1, 0x05, 0x00, 0x03, 0xFF, 0x00},
                   Damage::None,
                   Ok,
                   1,
                   5,
                   3,
                   1,
                   V{0xFF00}},
        DecodeCase{"WriteMultipleRequest",
                   Request,
                   {2, 0x10, 0x00, 0x20, 0x00, 0x02, 4, 0x00, 0x01, 0x00, 0x02},
                   Damage::None,
                   Ok,
                   2,
                   0x10,
                   32,
                   2,
                   V{1, 2}},
        DecodeCase{"WriteMultipleReply",
                   Reply,
                   {2, 0x10, 0x00, 0x20, 0x00, 0x02},
                   Damage::None,
                   Ok,
                   2,
                   0x10,
                   32,
                   2,
                   {}},
        DecodeCase{"ExceptionReply", Reply, {1, 0x83, 0x02}, Damage::None, Exception, 1, 3, 101, 4, {}, 2},
        DecodeCase{"ExceptionWithBadCrc", Reply, {1, 0x83, 0x02}, Damage::Crc, BadCrc, 1, 3, 101, 4, {}, 2},
        DecodeCase{
            "ExceptionTooLong", Reply, {1, 0x83, 0x02, 0x00}, Damage::None, Malformed, 1, 3, 101, 4, {}, 2},
        DecodeCase{"ExceptionFlagInARequest",
                   Request,
                   {1, 0x83, 0x02},
                   Damage::None,
                   Malformed,
                   1,
                   3,
                   101,
                   4,
                   {},
                   2},
        DecodeCase{"ReadReplyWithBadCrc", Reply, {1, 0x03, 2, 0, 7}, Damage::Crc, BadCrc, 1, 3, 101, 1, V{7}},
        DecodeCase{"ReadReplyShorterThanItsByteCount",
                   Reply,
                   {1, 0x03, 4, 0, 7, 0, 8},
                   Damage::DropLastData,
                   Malformed,
                   1,
                   3,
                   std::nullopt,
                   0,
                   {}},
        DecodeCase{"ReadRequestTooShort",
                   Request,
                   {1, 0x03, 0x00, 0x65, 0x00},
                   Damage::None,
                   Malformed,
                   1,
                   3,
                   std::nullopt,
                   0,
                   {}},
        DecodeCase{"ReplyFromAnotherStation",
                   Reply,
                   {9, 0x03, 2, 0, 7},
                   Damage::None,
                   Ok,
                   9,
                   3,
                   std::nullopt,
                   1,
                   V{7}},
        DecodeCase{
            "UnknownFunction", Request, {1, 0x41, 0x00}, Damage::None, Ok, 1, 0x41, std::nullopt, 0, {}},
        DecodeCase{"OneByte", Reply, {1}, Damage::None, Malformed, 1, 0, std::nullopt, 0, {}},
        DecodeCase{"Timeout", FrameKind::Timeout, {}, Damage::None, FrameVerdict::Timeout, 1, 3, 101, 4, {}},
        DecodeCase{"Mark", FrameKind::Mark, {}, Damage::None, FrameVerdict::Mark, 0, 0, std::nullopt, 0, {}}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// The expected length is derived from the first three bytes. A read header {1, 3, 8} needs 3 + 8
// data bytes + 2 CRC bytes = 13. A write reply is always 8 bytes, whatever its third byte. A
// refusal is station, function, code and CRC, which is 5. An unknown function gives 0.
TEST(FrameDecoder, ExpectsTheReplyLengthItsHeaderGives)
{
    const uint8_t read[] = {1, 0x03, 8};
    const uint8_t write[] = {1, 0x06, 0};
    const uint8_t refusal[] = {1, 0x86, 2};
    const uint8_t unknown[] = {1, 0x41, 0};
    EXPECT_EQ(ExpectedReplyLength(read), 13u);
    EXPECT_EQ(ExpectedReplyLength(write), 8u);
    EXPECT_EQ(ExpectedReplyLength(refusal), 5u);
    EXPECT_EQ(ExpectedReplyLength(unknown), 0u);
}

// Known functions, and exception codes 2 and 11, get their protocol names. Function 0x41,
// exception 9 and exception 0 fall back to a numbered label.
TEST(FrameDecoder, NamesFunctionsAndExceptionsAsTheProtocolDoes)
{
    EXPECT_EQ(FunctionName(0x03), QStringLiteral("Read Holding Registers"));
    EXPECT_EQ(FunctionName(0x06), QStringLiteral("Write Single Register"));
    EXPECT_EQ(FunctionName(0x41), QStringLiteral("Function 0x41"));
    EXPECT_EQ(ExceptionName(2), QStringLiteral("Illegal data address"));
    EXPECT_EQ(ExceptionName(11), QStringLiteral("Gateway target device failed to respond"));
    EXPECT_EQ(ExceptionName(9), QStringLiteral("Exception 9"));
    EXPECT_EQ(ExceptionName(0), QStringLiteral("Exception 0"));
}

// A description names the register from a name added to the table (101) or from the built-in map
// (253, "drive code"). A refusal repeats the asked request and then gives the exception number and
// name.
TEST(FrameDecoder, DescribesEntriesWithTheRegistersName)
{
    RegisterNames names;
    names.Add(101, QStringLiteral("Pulses per revolution"));
    DecodeCase read{"", Request, {1, 0x03, 0x00, 0x65, 0x00, 0x04}, Damage::None, Ok, 0, 0, {}, 0, {}};
    BusFrame frame = MakeEntry(read);
    EXPECT_EQ(DescribeFrame(frame, DecodeFrame(frame), names),
              QStringLiteral("station 1, Read Holding Registers 101 (Pulses per revolution) count 4"));

    DecodeCase write{"", Request, {1, 0x06, 0x00, 0xFD, 0x00, 0x01}, Damage::None, Ok, 0, 0, {}, 0, {}};
    frame = MakeEntry(write);
    EXPECT_EQ(DescribeFrame(frame, DecodeFrame(frame), names),
              QStringLiteral("station 1, Write Single Register 253 (drive code) = 1"));

    DecodeCase refusal{"", Reply, {1, 0x83, 0x02}, Damage::None, Ok, 0, 0, {}, 0, {}};
    frame = MakeEntry(refusal);
    EXPECT_EQ(
        DescribeFrame(frame, DecodeFrame(frame), names),
        QStringLiteral("station 1, Read Holding Registers 101 (Pulses per revolution) count 4: exception 2, "
                       "Illegal data address"));

    frame = MakeEntry({"", FrameKind::Timeout, {}, Damage::None, Ok, 0, 0, {}, 0, {}});
    // The latency is in microseconds, and 500400 of them are printed as 500.4 ms.
    frame.latencyUs = 500'400;
    EXPECT_EQ(DescribeFrame(frame, DecodeFrame(frame), names),
              QStringLiteral("no reply from station 1 to Read Holding Registers 101 (Pulses per revolution) "
                             "count 4 after 500.4 ms"));

    DecodeCase damaged{"", Reply, {1, 0x03, 2, 0, 7}, Damage::Crc, Ok, 0, 0, {}, 0, {}};
    // A damaged CRC still lets the decoded value be shown, followed by "[bad CRC]".
    frame = MakeEntry(damaged);
    EXPECT_EQ(DescribeFrame(frame, DecodeFrame(frame), names),
              QStringLiteral(
                  "station 1, Read Holding Registers 101 (Pulses per revolution) count 1 = 7 [bad CRC]"));
}

// Built-in names cover single registers and ranges, and an unknown address such as 30000 gives an
// empty string. A name added from the table takes precedence over the built-in one until
// ClearTableNames, after which the built-in name is used again.
TEST(RegisterNames, TheParameterTableNamesOverTheRegisterMap)
{
    RegisterNames names;
    EXPECT_EQ(names.Name(253), QStringLiteral("drive code"));
    EXPECT_EQ(names.Name(0x1000 + 0x400 + 5), QStringLiteral("sample memory, channel 2"));
    EXPECT_EQ(names.Name(0xAF05), QStringLiteral("object read 1 subindex"));
    EXPECT_EQ(names.Name(30000), QString());
    names.Add(253, QStringLiteral("Drive code (table)"));
    EXPECT_EQ(names.Name(253), QStringLiteral("Drive code (table)"));
    names.ClearTableNames();
    EXPECT_EQ(names.Name(253), QStringLiteral("drive code"));
}

} // namespace

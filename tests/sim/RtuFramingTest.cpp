// The RTU slave's framing and protocol handling, in-process: frames split, padded with garbage,
// addressed elsewhere or damaged, and the answers and faults of the line.
#include "RtuFraming.h"
#include "DriveModel.h"
#include "FaultInjector.h"
#include "RequestRecordPrinter.h"
#include "RtuServer.h"
#include "RtuSlave.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// This silence ends a frame. Chunks that come less than 20 ms apart form one burst; the 30 ms
// pauses in the cases below break a burst.
constexpr auto kGap = 20ms;

// Appends the CRC to the body.
RtuFrame Request(std::vector<uint8_t> body)
{
    AppendCrc(body);
    return body;
}

// Builds a function 3 frame with the address and the count high byte first; for example, first =
// 253 gives the bytes 0x00 0xFD.
RtuFrame ReadRequest(uint8_t station, uint16_t first, uint16_t count)
{
    return Request({station, 0x03, uint8_t(first >> 8), uint8_t(first), uint8_t(count >> 8), uint8_t(count)});
}

RtuFrame WriteRequest(uint8_t station, uint16_t address, uint16_t value)
{
    return Request(
        {station, 0x06, uint8_t(address >> 8), uint8_t(address), uint8_t(value >> 8), uint8_t(value)});
}

// The register count's high byte is written as 0, and the byte count as twice the number of
// values, so this suits short lists such as the ones used here.
RtuFrame WriteMultipleRequest(uint8_t station, uint16_t first, const std::vector<uint16_t>& values)
{
    std::vector<uint8_t> body{station,
                              0x10,
                              uint8_t(first >> 8),
                              uint8_t(first),
                              0,
                              uint8_t(values.size()),
                              uint8_t(2 * values.size())};
    for (uint16_t value : values) {
        body.push_back(uint8_t(value >> 8));
        body.push_back(uint8_t(value));
    }
    return Request(body);
}

// Joins byte vectors, so that several frames, or garbage and a frame, go out in one chunk with no
// pause between them.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Feeds chunks at the given moments (offsets from a common start) and collects every frame,
// letting the line fall silent at the end.
std::vector<RtuFrame>
Assemble(const std::vector<std::pair<std::chrono::milliseconds, std::vector<uint8_t>>>& chunks)
{
    RtuFrameAssembler assembler(kGap);
    const RtuClock::time_point start{};
    std::vector<RtuFrame> frames;
    // last holds the offset of the final chunk, so that Expire runs exactly one gap after it. At
    // that moment any bytes still waiting must be settled.
    std::chrono::milliseconds last{0};
    for (const auto& [at, bytes] : chunks) {
        auto got = assembler.Feed(bytes.data(), bytes.size(), start + at);
        frames.insert(frames.end(), got.begin(), got.end());
        last = at;
    }
    auto got = assembler.Expire(start + last + kGap);
    frames.insert(frames.end(), got.begin(), got.end());
    // GapDeadline is empty only when no bytes are waiting; bytes left here mean that Expire did
    // not resolve them.
    EXPECT_FALSE(assembler.GapDeadline()) << "bytes left in the buffer after the line fell silent";
    return frames;
}

TEST(SimFraming, CrcMatchesTheModbusCheckValue)
{
    // The check value of CRC-16/MODBUS over "123456789", and a frame known from the wire.
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The CRC is appended low byte first, so a check value of 0x4B37 lands as 0x37 and then 0x4B.
    std::vector<uint8_t> check(digits, digits + 9);
    AppendCrc(check);
    EXPECT_EQ(check[9], 0x37);
    EXPECT_EQ(check[10], 0x4B);
    // A read of register 253 from station 1, followed by its CRC bytes 0x15 0xFA.
    const uint8_t readDriveCode[] = {0x01, 0x03, 0x00, 0xFD, 0x00, 0x01, 0x15, 0xFA};
    EXPECT_TRUE(HasValidCrc(readDriveCode, sizeof readDriveCode));
}

struct FramingCase
{
    const char* name;
    std::vector<std::pair<std::chrono::milliseconds, std::vector<uint8_t>>> chunks;
    std::vector<RtuFrame> expected;
};

class SimFramingCases : public ::testing::TestWithParam<FramingCase>
{
};

TEST_P(SimFramingCases, DeliversTheFramesThatLineUp)
{
    // The frames must match the expected ones exactly and in order, so a frame that is lost, added
    // or joined fails the case.
    EXPECT_EQ(Assemble(GetParam().chunks), GetParam().expected);
}

// Frames shared by the cases: the read is 8 bytes, the write is 8 bytes, and the block write of
// three values is 7 + 6 + 2 = 15 bytes.
const RtuFrame kRead = ReadRequest(1, 253, 1);
const RtuFrame kWrite = WriteRequest(1, 22, 300);
const RtuFrame kBlockWrite = WriteMultipleRequest(1, 24, {5000, 3, 1});
const RtuFrame kOtherStation = ReadRequest(7, 253, 1);

RtuFrame WithBadCrc(RtuFrame frame)
{
    // Only the last byte, the CRC's high byte, is changed, so the header that sets the frame's
    // length stays intact.
    frame.back() ^= 0x55;
    return frame;
}

RtuFrame Head(const RtuFrame& frame, size_t n)
{
    return RtuFrame(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n));
}

RtuFrame Tail(const RtuFrame& frame, size_t n)
{
    return RtuFrame(frame.begin() + static_cast<std::ptrdiff_t>(n), frame.end());
}

// A block write whose four data words are the bytes of a valid write-single frame, sent with a
// wrong CRC: a slave that looks for frames inside rejected bytes carries out the hidden write.
RtuFrame BlockWriteHidingAWrite(const RtuFrame& hidden)
{
    // The hidden write is 8 bytes, so the count is 4 and the byte count is 8; the block starts at
    // register 21, and its four words carry the write to 22.
    std::vector<uint8_t> body{1, 0x10, 0x00, 21, 0x00, uint8_t(hidden.size() / 2), uint8_t(hidden.size())};
    body.insert(body.end(), hidden.begin(), hidden.end());
    return WithBadCrc(Request(body));
}

// SplitWithinTheGap pauses 5 ms, under the gap, so the two parts join. ByteByByte sends 1, 6 and 8
// bytes of the 15. In SplitByASilence, the 30 ms pause drops the 5-byte head, and the 3-byte tail
// is then dropped by the next silence. A frame is taken only after a silence, so garbage glued to
// a frame loses the frame too. In BadCrcTakesTheRestOfItsBurst, the chunks at 0, 5 and 10 ms make
// one burst that is lost, while the read at 40 ms follows 30 ms of silence and is kept. Station
// numbers are not filtered here. Function 0x2B's length is not known, so its frame is delivered at
// the gap.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimFramingCases,
    ::testing::Values(
        FramingCase{"WholeFrame", {{0ms, kRead}}, {kRead}},
        FramingCase{"TwoFramesInOneChunk", {{0ms, Concat({kRead, kWrite})}}, {kRead, kWrite}},
        FramingCase{"SplitWithinTheGap", {{0ms, Head(kRead, 3)}, {5ms, Tail(kRead, 3)}}, {kRead}},
        FramingCase{
            "ByteByByte",
            {{0ms, Head(kBlockWrite, 1)}, {1ms, Head(Tail(kBlockWrite, 1), 6)}, {2ms, Tail(kBlockWrite, 7)}},
            {kBlockWrite}},
        FramingCase{"SplitByASilenceIsDropped",
                    {{0ms, Head(kRead, 5)}, {30ms, Tail(kRead, 5)}, {60ms, kWrite}},
                    {kWrite}},
        FramingCase{"GarbageBeforeASilence", {{0ms, {0xFF, 0x00, 0x13}}, {30ms, kRead}}, {kRead}},
        FramingCase{"GarbageGluedToAFrameTakesItAlong", {{0ms, Concat({{0xFF, 0x00, 0x13}, kRead})}}, {}},
        FramingCase{"GarbageThatLooksLikeAFunction", {{0ms, {0x01, 0x03, 0x00}}, {30ms, kWrite}}, {kWrite}},
        FramingCase{
            "GarbageThatLooksLikeAFunctionGluedToAFrame", {{0ms, Concat({{0x01, 0x03, 0x00}, kWrite})}}, {}},
        FramingCase{"BadCrcIsDroppedAndTheFrameAfterASilenceKept",
                    {{0ms, WithBadCrc(kRead)}, {30ms, kWrite}},
                    {kWrite}},
        FramingCase{"BadCrcTakesTheRestOfItsBurstAlong",
                    {{0ms, WithBadCrc(kRead)}, {5ms, kWrite}, {10ms, kRead}, {40ms, kRead}},
                    {kRead}},
        FramingCase{"OtherStationIsFramedForTheSlaveToIgnore",
                    {{0ms, Concat({kOtherStation, kRead})}},
                    {kOtherStation, kRead}},
        FramingCase{"UnknownFunctionEndsAtTheGap",
                    {{0ms, Request({1, 0x2B, 0x0E, 0x01, 0x00})}},
                    {Request({1, 0x2B, 0x0E, 0x01, 0x00})}},
        FramingCase{"AWriteHiddenInABadBlockWriteIsNeverFramed", {{0ms, BlockWriteHidingAWrite(kWrite)}}, {}},
        FramingCase{"AWriteHiddenInABadBlockWriteSentSlowly",
                    {{0ms, Head(BlockWriteHidingAWrite(kWrite), 10)},
                     {5ms, Tail(BlockWriteHidingAWrite(kWrite), 10)}},
                    {}},
        FramingCase{
            "NoiseOnlyLeavesNothing", {{0ms, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}}}, {}}),
    [](const ::testing::TestParamInfo<FramingCase>& info) { return std::string(info.param.name); });

TEST(SimFraming, EndlessNoiseDoesNotGrowTheBuffer)
{
    RtuFrameAssembler assembler(kGap);
    // Chunks of 1000 bytes sent 1 ms apart are never silent for a whole gap, so only a size limit
    // can keep the buffer bounded.
    const std::vector<uint8_t> noise(1000, 0x5A); // station 0x5A, function 0x5A: unknown length
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(assembler.Feed(noise.data(), noise.size(), RtuClock::time_point{} + i * 1ms).empty());
    // At most twice the longest frame may be held back or left uncounted out of the 100000 bytes
    // fed.
    EXPECT_GE(assembler.DroppedBytes(), 100u * 1000 - 2 * RtuFrameAssembler::kMaxFrameLength);
}

// The slave's answers, with the real register map behind it.
class SimSlave : public ::testing::Test
{
protected:
    // HandleFrame returns the reply bytes; the result is empty when the request gets no answer.
    std::vector<uint8_t> Handle(const RtuFrame& frame) { return slave.HandleFrame(frame); }

    static std::vector<uint8_t> ExceptionReply(uint8_t function, uint8_t code)
    {
        // Station 1, the function with its high bit set, and the exception code.
        return Request({1, uint8_t(function | 0x80), code});
    }

    // Each test gets a fresh model. Registers 21 and 22 start at 100, as the Peek checks below
    // rely on.
    DriveModel model{DriveIdentity{}, BuiltInParameters(), NonVolatileStore(), 1};
    RtuSlave slave{1, model};
};

TEST_F(SimSlave, ReadReturnsTheRegistersHighByteFirst)
{
    // Register 253 holds 0x0101, which goes out as two bytes, high byte first. Two registers
    // starting at 73 read 6 and 123.
    EXPECT_EQ(Handle(ReadRequest(1, 253, 1)), Request({1, 0x03, 2, 0x01, 0x01}));
    EXPECT_EQ(Handle(ReadRequest(1, 73, 2)), Request({1, 0x03, 4, 0x00, 0x06, 0x00, 0x7B}));
}

TEST_F(SimSlave, WritesAreEchoedAndTakeEffect)
{
    EXPECT_EQ(Handle(kWrite), kWrite);
    EXPECT_EQ(model.Peek(22), 300);
    // The reply to a block write echoes the start address 24 and the count 3 without the data.
    EXPECT_EQ(Handle(kBlockWrite), Request({1, 0x10, 0x00, 24, 0x00, 3}));
    EXPECT_EQ(model.Peek(24), 5000);
    EXPECT_EQ(model.Peek(25), 3);
    EXPECT_EQ(model.Peek(26), 1);
    // A block across an unmapped register is refused whole.
    EXPECT_EQ(Handle(WriteMultipleRequest(1, 21, {150, 200, 300})), ExceptionReply(0x10, 2));
    // Register 21 keeps 100 even though its value 150 comes first in the block, so nothing is
    // stored unless the whole block passes.
    EXPECT_EQ(model.Peek(21), 100);
}

TEST_F(SimSlave, ExceptionsNameTheFault)
{
    struct Case
    {
        RtuFrame request;
        std::vector<uint8_t> reply;
    };
    // Exception code 1 means the function is not served, 2 means an address is not mapped or not
    // writable, and 3 means the count or the value is out of range. A count of 126 is one more
    // than the 125 registers that a Modbus read may return. A start of 0xFFFF with a count of 2
    // runs past 65535. In the block write to 21, the 9000 is refused with code 3.
    const Case cases[] = {
        {Request({1, 0x04, 0x00, 0x00, 0x00, 0x01}), ExceptionReply(0x04, 1)}, // input registers: not served
        {Request({1, 0x2B, 0x0E, 0x01, 0x00}), ExceptionReply(0x2B, 1)},
        {ReadRequest(1, 3000, 1), ExceptionReply(0x03, 2)},   // unmapped
        {ReadRequest(1, 253, 0), ExceptionReply(0x03, 3)},    // no registers
        {ReadRequest(1, 253, 126), ExceptionReply(0x03, 3)},  // more than one request may carry
        {ReadRequest(1, 0xFFFF, 2), ExceptionReply(0x03, 2)}, // beyond the address space
        {WriteRequest(1, 253, 5), ExceptionReply(0x06, 2)},   // read-only
        {WriteRequest(1, 22, 0), ExceptionReply(0x06, 3)},    // speed below its range
        {WriteMultipleRequest(1, 21, {100, 9000}), ExceptionReply(0x10, 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Handle(c.request), c.reply) << "function " << int(c.request[1]);
}

TEST_F(SimSlave, ARefusedBlockWriteChangesNothing)
{
    // 555 at register 21 comes before the refused 9000, yet 21 keeps its 100.
    ASSERT_EQ(Handle(WriteMultipleRequest(1, 21, {555, 9000})), ExceptionReply(0x10, 3));
    EXPECT_EQ(model.Peek(21), 100);
}

TEST_F(SimSlave, OtherStationsAndBroadcastsGetNoReply)
{
    // Broadcasts and other stations' requests get no reply. Of these writes, only the broadcast
    // one is carried out.
    EXPECT_TRUE(Handle(ReadRequest(2, 253, 1)).empty());
    EXPECT_TRUE(Handle(ReadRequest(RtuSlave::kBroadcast, 253, 1)).empty());
    EXPECT_TRUE(Handle(WriteRequest(2, 22, 400)).empty());
    EXPECT_EQ(model.Peek(22), 100) << "a write for another station was carried out";
    EXPECT_TRUE(Handle(WriteRequest(RtuSlave::kBroadcast, 22, 400)).empty());
    EXPECT_EQ(model.Peek(22), 400) << "a broadcast write was not carried out";
}

// The line: framing, slave and injected faults together.
class SimLine : public ::testing::Test
{
protected:
    // Delivers the request at now, moves the clock on by wait, lets the server act, and returns
    // what is due by then. Calls must keep now moving forward.
    std::vector<uint8_t> Exchange(const RtuFrame& request, std::chrono::milliseconds wait = 0ms)
    {
        server.Receive(request.data(), request.size(), now);
        now += wait;
        server.Advance(now);
        return server.TakeDueOutput(now);
    }

    DriveModel model{DriveIdentity{}, BuiltInParameters(), NonVolatileStore(), 1};
    RtuSlave slave{1, model};
    FaultInjector faults{42};
    // The server joins the slave and the fault injector, framing with the same 20 ms gap.
    RtuServer server{slave, faults, kGap};
    RtuClock::time_point now{};
};

TEST_F(SimLine, ALostReplyIsNeverSentButTheWriteHappened)
{
    // A loss of 1.0 drops every reply, yet the write to 22 is still applied, and the lost reply is
    // counted once.
    faults.SetSettings({.loss = 1.0});
    EXPECT_TRUE(Exchange(kWrite, 1s).empty());
    EXPECT_EQ(model.Peek(22), 300);
    EXPECT_EQ(faults.Count(SimFault::FailReplyLost), 1u);
}

TEST_F(SimLine, ABadCrcReplyFailsTheCheck)
{
    faults.SetSettings({.badCrc = 1.0});
    const std::vector<uint8_t> reply = Exchange(kRead);
    // A reply to a one-register read is 7 bytes: station, function, byte count, two data bytes and
    // two CRC bytes. reply[3] is the high data byte 0x01 of 257.
    ASSERT_EQ(reply.size(), 7u);
    EXPECT_FALSE(HasValidCrc(reply.data(), reply.size()));
    EXPECT_EQ(reply[3], 0x01); // the data itself is intact
}

TEST_F(SimLine, ADelayedReplyLeavesLateAndHoldsBackTheNext)
{
    // The reply is held 50 ms. At 10 ms it is not yet due, and the write's reply, sent with no
    // delay, must queue behind it. At 10 + 40 = 50 ms both replies leave, in order.
    faults.SetSettings({.delayMs = 50});
    EXPECT_TRUE(Exchange(kRead, 10ms).empty());
    ASSERT_TRUE(server.NextDeadline());
    faults.SetSettings({});
    EXPECT_TRUE(Exchange(kWrite).empty()) << "the second reply overtook the first";
    now += 40ms;
    EXPECT_EQ(server.TakeDueOutput(now), Concat({Request({1, 0x03, 2, 0x01, 0x01}), kWrite}));
}

TEST_F(SimLine, SilenceNeitherHearsNorAnswers)
{
    faults.SetSettings({.silent = true});
    EXPECT_TRUE(Exchange(kWrite, 1s).empty());
    EXPECT_EQ(model.Peek(22), 100);
    faults.SetSettings({});
    EXPECT_EQ(Exchange(kWrite), kWrite);
}

TEST_F(SimLine, EveryRequestIsRecordedWithItsArrivalAndWhatBecameOfIt)
{
    server.SetRecording(true);
    // The clock runs 5, then +10 to 15, +3 to 18, +1 to 19, +2 to 21 and +1 to 22 ms. These are
    // the times in microseconds in the expected records.
    now += 5ms;
    Exchange(kRead, 10ms);                 // at 5 ms
    Exchange(WriteRequest(1, 22, 0), 3ms); // at 15 ms: below the speed's range
    Exchange(ReadRequest(2, 253, 1), 1ms); // at 18 ms: another station's
    faults.SetSettings({.loss = 1.0});
    Exchange(kBlockWrite, 2ms); // at 19 ms: carried out, reply lost
    faults.SetSettings({.badCrc = 1.0});
    Exchange(kRead, 1ms); // at 21 ms
    faults.SetSettings({.silent = true});
    Exchange(kWrite); // at 22 ms: not heard
    // A lost reply, another station's request and a write that silence kept from being heard all
    // end with reply none. A bad CRC reply is recorded as corrupt.
    const std::vector<RequestRecord> expected = {
        {.timeUs = 5000, .station = 1, .function = 3, .address = 253, .count = 1, .reply = ReplyKind::Ok},
        {.timeUs = 15000,
         .station = 1,
         .function = 6,
         .address = 22,
         .values = {0},
         .reply = ReplyKind::Exception,
         .exceptionCode = 3},
        {.timeUs = 18000, .station = 2, .function = 3, .address = 253, .count = 1, .reply = ReplyKind::None},
        {.timeUs = 19000, .station = 1, .function = 16, .address = 24, .values = {5000, 3, 1}},
        {.timeUs = 21000,
         .station = 1,
         .function = 3,
         .address = 253,
         .count = 1,
         .reply = ReplyKind::Corrupt},
        {.timeUs = 22000, .station = 1, .function = 6, .address = 22, .values = {300}},
    };
    EXPECT_EQ(server.TakeRequests(), expected);
    // TakeRequests empties the log, so a second call finds nothing.
    EXPECT_TRUE(server.TakeRequests().empty()) << "records were handed out twice";

    server.SetRecording(false);
    faults.SetSettings({});
    Exchange(kRead);
    EXPECT_TRUE(server.TakeRequests().empty()) << "recorded while off";
}

TargetedFailure Failure(const char* text)
{
    QString error;
    // On failure, the parser explains why in error, which is printed with the text. The default
    // value lets the test run on after the failed expectation.
    const std::optional<TargetedFailure> failure = ParseTargetedFailure(QString::fromLatin1(text), error);
    EXPECT_TRUE(failure) << text << ": " << error.toStdString();
    return failure.value_or(TargetedFailure{});
}

TEST_F(SimLine, TargetedFailuresHitEveryRequestThatTouchesTheirRegisters)
{
    // Reads that touch 22 or 253 get no reply, and writes that touch 24 or 25 get exception 4. A
    // request is hit if any register it covers is listed.
    faults.AddFailure(Failure("read 22,253 noreply"));
    faults.AddFailure(Failure("write 24-25 exception 4"));
    const auto exception = [](uint8_t function, uint8_t code) {
        return Request({1, uint8_t(function | 0x80), code});
    };
    struct Case
    {
        RtuFrame request;
        std::vector<uint8_t> reply;
    };
    const Case cases[] = {
        {ReadRequest(1, 253, 1), {}},
        {ReadRequest(1, 22, 1), {}},
        {ReadRequest(1, 21, 2), {}}, // a block that covers 22 fails whole
        {ReadRequest(1, 73, 1), Request({1, 0x03, 2, 0x00, 0x06})},
        {ReadRequest(1, 24, 1), Request({1, 0x03, 2, 0x27, 0x10})}, // reads of 24 are untouched
        {WriteRequest(1, 22, 300), WriteRequest(1, 22, 300)},       // and so are writes of 22
        {WriteRequest(1, 25, 3), exception(0x06, 4)},
        {WriteMultipleRequest(1, 26, {1, 1}), Request({1, 0x10, 0x00, 26, 0x00, 2})},
        {WriteMultipleRequest(1, 23, {1, 1}), exception(0x10, 4)},
        {ReadRequest(2, 253, 1), {}}, // another station's: none of the drive's business
    };
    for (const Case& c : cases)
        EXPECT_EQ(Exchange(c.request), c.reply)
            << "function " << int(c.request[1]) << " at " << (c.request[2] << 8 | c.request[3]);
    // Register 25 keeps its starting value because the failed write of 3 was not applied. Register
    // 22 holds 300 from the write that only read failures could not touch.
    EXPECT_EQ(model.Peek(25), 1) << "a failed write was carried out";
    EXPECT_EQ(model.Peek(22), 300);
    // The reads of 253, of 22 and of 21–22 make three hits; the write of 25 and the block 23–24
    // make two. The block 26–27 is outside the list.
    EXPECT_EQ(faults.Count(SimFault::FailReadNoReply), 3u);
    EXPECT_EQ(faults.Count(SimFault::FailWriteException), 2u);

    // A broadcast write that fails is not carried out either; the newest failure decides.
    Exchange(WriteRequest(RtuSlave::kBroadcast, 25, 5));
    EXPECT_EQ(model.Peek(25), 1);
    // Register 253 is now covered by two failures, and the newer one gives exception 2 instead of
    // silence.
    faults.AddFailure(Failure("read 250-260 exception 2"));
    EXPECT_EQ(Exchange(ReadRequest(1, 253, 1)), exception(0x03, 2));
    faults.ClearFailures();
    EXPECT_EQ(Exchange(ReadRequest(1, 253, 1)), Request({1, 0x03, 2, 0x01, 0x01}));
    EXPECT_EQ(Exchange(WriteRequest(1, 25, 3)), WriteRequest(1, 25, 3));
}

TEST(SimTargetedFailure, TextsNameTheRequestsTheRegistersAndTheFate)
{
    struct Case
    {
        const char* text;
        bool onWrite;
        std::vector<std::pair<uint16_t, uint16_t>> registers;
        std::optional<uint8_t> exception;
    };
    // Addresses may be comma lists, ranges or hex numbers. Surrounding and repeated spaces are
    // allowed, and exception codes run from 0 to 255.
    const Case good[] = {
        {"read 101,255 noreply", false, {{101, 101}, {255, 255}}, std::nullopt},
        {"write 22 exception 3", true, {{22, 22}}, 3},
        {" read  0x65-120,0xFFFF  exception 0 ", false, {{101, 120}, {65535, 65535}}, 0},
        {"write 0-65535 exception 255", true, {{0, 65535}}, 255},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.text);
        const TargetedFailure failure = Failure(c.text);
        EXPECT_EQ(failure.onWrite, c.onWrite);
        ASSERT_EQ(failure.registers.size(), c.registers.size());
        for (size_t i = 0; i < c.registers.size(); ++i) {
            EXPECT_EQ(failure.registers[i].first, c.registers[i].first);
            EXPECT_EQ(failure.registers[i].last, c.registers[i].second);
        }
        EXPECT_EQ(failure.exception, c.exception);
    }
    // Each text is refused for one reason: it is empty, has no list or no fate, has an unknown
    // verb, has a code that is missing, above 255 or not a number, has words after noreply, has a
    // reversed range, has an address above 65535, has an empty list item, has a negative address,
    // or has an unknown fate.
    for (const char* bad :
         {"", "read", "read 22", "peek 22 noreply", "read 22 exception", "read 22 exception 256",
          "read 22 noreply 3", "read 120-101 noreply", "read 70000 noreply", "read 1,,2 noreply",
          "read -1 noreply", "write 22 exception x", "read 22 refuse"}) {
        QString error;
        EXPECT_FALSE(ParseTargetedFailure(QString::fromLatin1(bad), error)) << bad;
        // Every refusal's error names the grammar's "read|write" form.
        EXPECT_TRUE(error.contains(QLatin1String("read|write"))) << bad;
    }
}

TEST_F(SimLine, PacedRepliesLeaveAfterTheWireTimeAndTheTurnaround)
{
    struct Case
    {
        int baud;
        RtuFrame request;
        size_t replyBytes;
        std::chrono::nanoseconds due; // after the request's arrival
    };
    // The reply leaves once the request and the reply would have crossed the wire at 10 bits a
    // byte, plus 1 ms of turnaround. For example, 8 + 7 = 15 bytes is 150 bits, which at 38400
    // baud takes 3.90625 ms and at 9600 baud takes 15.625 ms. A write and its echo are 16 bytes,
    // or 160 bits, at 115200 baud. An exception reply makes 13 bytes, and five registers make a
    // 15-byte reply.
    const Case cases[] = {
        {38400, kRead, 7, 3'906'250ns + 1ms}, // 15 bytes of 10 bits
        {9600, kRead, 7, 15'625'000ns + 1ms},
        {115200, kWrite, 8, 1'388'888ns + 1ms},
        {38400, ReadRequest(1, 3000, 1), 5, 3'385'416ns + 1ms}, // an exception reply
        {115200, ReadRequest(1, 24, 5), 15, 1'996'527ns + 1ms}, // 8 + 15 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        server.SetPacingBaud(c.baud);
        const RtuClock::time_point arrival = now;
        server.Receive(c.request.data(), c.request.size(), arrival);
        ASSERT_EQ(server.NextDeadline(), arrival + c.due);
        // One nanosecond before the deadline, nothing may leave.
        EXPECT_TRUE(server.TakeDueOutput(arrival + c.due - 1ns).empty()) << "left early";
        EXPECT_EQ(server.TakeDueOutput(arrival + c.due).size(), c.replyBytes);
        // A second between cases keeps each arrival clear of the previous reply.
        now += 1s;
    }
    // A baud of 0 turns pacing off.
    server.SetPacingBaud(0);
    EXPECT_EQ(Exchange(kRead).size(), 7u) << "unpaced replies leave at once";
}

TEST_F(SimLine, SharesOfLossAreRoughlyKept)
{
    faults.SetSettings({.loss = 0.25});
    int answered = 0;
    for (int i = 0; i < 2000; ++i)
        answered += Exchange(kRead).empty() ? 0 : 1;
    // At a loss of 0.25, 2000 reads should give about 1500 answers. The allowed 100 is about five
    // standard deviations, since √(2000·0.25·0.75) ≈ 19.
    EXPECT_NEAR(answered, 1500, 100);
}

} // namespace

// The saved traces of a small fixture of entries (a read, a write, a refusal, a timeout, a mark, a
// reply with a wrong checksum): the pcapng file block by block, then read back by tshark with user
// link type 0 decoded as Modbus RTU; the text and CSV lines; the format chosen by the extension and a
// file that cannot be written.
#include "TraceFile.h"
#include "FrameDecoder.h"
#include "RegisterNames.h"
#include "RtuFrame.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <vector>

namespace {

// 2024-03-01T12:00:00Z in µs since the Unix epoch, minus the entries' monotonic start.
constexpr int64_t StartUs = 5'000'000;
// Adding this to an entry's monotonic time gives its wall time: the first entry, at 5,003,000 µs,
// becomes 1,709,294,400,003,000 µs.
constexpr int64_t WallOffsetUs = 1'709'294'400'000'000 - StartUs;

class Fixture
{
public:
    // The fixture builds 11 entries: read request and reply, a mark, write request and echo, a
    // refused request and its exception, an unanswered request and its timeout, then a request
    // whose reply has a flipped bit.
    Fixture()
    {
        names.Add(101, QStringLiteral("Pulses per revolution"));
        Frame(FrameKind::Request, {1, 0x03, 0x00, 0x65, 0x00, 0x04});
        Frame(FrameKind::Reply, BuildReadReply(1, std::vector<uint16_t>{10, 20, 30, 40}), 1900);
        Mark();
        Frame(FrameKind::Request, {1, 0x06, 0x00, 0x16, 0x01, 0x2C});
        Frame(FrameKind::Reply, {1, 0x06, 0x00, 0x16, 0x01, 0x2C}, 1500);
        Frame(FrameKind::Request, {1, 0x03, 0x9C, 0x40, 0x00, 0x01});
        Frame(FrameKind::Reply, {1, 0x83, 0x02}, 1200);
        Frame(FrameKind::Request, {1, 0x03, 0x00, 0xFD, 0x00, 0x01});
        Timeout(500'000);
        Frame(FrameKind::Request, {1, 0x03, 0x00, 0xFD, 0x00, 0x01});
        std::vector<uint8_t> damaged = BuildReadReply(1, std::vector<uint16_t>{257});
        // Byte 4 is the low byte of 257, so it turns from 0x01 into 0x00 while the stored CRC
        // stays the same, making the checksum wrong; the frame is pushed through Entry directly so
        // Frame adds no fresh CRC.
        damaged[4] ^= 0x01;
        entries.push_back(Entry(FrameKind::Reply, damaged, 1700));
    }

    // The source passes the register names, the wall offset and the port name that the interface
    // block must carry.
    TraceSource Source() const { return {names, WallOffsetUs, QStringLiteral("/dev/ttyUSB0")}; }

    RegisterNames names;
    std::vector<BusFrame> entries;

private:
    // Only six-byte requests (and the write echo) and three-byte exceptions get a CRC appended
    // here; BuildReadReply's output goes in unchanged, since the reply packet is expected to be 13
    // bytes.
    void Frame(FrameKind kind, std::vector<uint8_t> bytes, int64_t latencyUs = 0)
    {
        if (bytes.size() == 6 || bytes.size() == 3)
            AppendCrc(bytes); // a request, an exception
        entries.push_back(Entry(kind, bytes, latencyUs));
        if (kind == FrameKind::Request)
            m_request = entries.back();
    }

    void Mark() { entries.push_back(Entry(FrameKind::Mark, {}, 0)); }
    void Timeout(int64_t latencyUs) { entries.push_back(Entry(FrameKind::Timeout, {}, latencyUs)); }

    // Each entry's time advances by its latency, or by 3000 µs when it has none, so the first
    // request sits at 5,003,000 µs and its reply 1900 µs later.
    BusFrame Entry(FrameKind kind, const std::vector<uint8_t>& bytes, int64_t latencyUs)
    {
        BusFrame frame;
        frame.kind = kind;
        // Taken before the push, this makes sequence numbers start at 1.
        frame.sequence = entries.size() + 1;
        m_timeUs += latencyUs > 0 ? latencyUs : 3000;
        frame.timeUs = m_timeUs;
        frame.latencyUs = latencyUs;
        // Replies and timeouts copy station, function, address and count from the last request, so
        // a request must be recorded before its reply.
        if (kind == FrameKind::Reply || kind == FrameKind::Timeout) {
            frame.requestStation = m_request.bytes[0];
            frame.requestFunction = m_request.bytes[1];
            frame.requestAddress = uint16_t(m_request.bytes[2] << 8 | m_request.bytes[3]);
            frame.requestCount = uint16_t(m_request.bytes[4] << 8 | m_request.bytes[5]);
        }
        frame.length = uint16_t(bytes.size());
        std::copy(bytes.begin(), bytes.end(), frame.bytes.begin());
        return frame;
    }

    int64_t m_timeUs = StartUs;
    BusFrame m_request;
};

// The blocks of a pcapng file in little-endian order: type and body.
struct Block
{
    uint32_t type;
    QByteArray body;
};

uint32_t U32(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<uint32_t>(bytes.constData() + offset);
}

// Splits a pcapng file into blocks: each block holds type, total length, body and the length
// again, so 12 bytes is the smallest block and the body is the length minus 12.
std::vector<Block> Blocks(const QByteArray& file)
{
    std::vector<Block> blocks;
    for (qsizetype offset = 0; offset + 12 <= file.size();) {
        const uint32_t length = U32(file, offset + 4);
        EXPECT_EQ(length % 4, 0u);
        // The trailing copy of the length must match the leading one, which checks that the blocks
        // are chained without gaps.
        EXPECT_EQ(U32(file, offset + length - 4), length) << "trailing length of the block at " << offset;
        blocks.push_back({U32(file, offset), file.mid(offset + 8, length - 12)});
        offset += length;
    }
    return blocks;
}

TEST(PcapngTrace, HoldsOneInterfaceOfUserLinkTypeZeroAndOnePacketPerFrame)
{
    const Fixture fixture;
    const QByteArray file = PcapngTrace(fixture.entries, fixture.Source());
    const std::vector<Block> blocks = Blocks(file);
    // 11 entries give 9 packets because the mark and the timeout are not packets of their own;
    // they travel as comments on frames.
    ASSERT_EQ(blocks.size(), 2u + 9u) << "a section, an interface, and the nine frames";
    EXPECT_EQ(blocks[0].type, 0x0A0D0D0Au);
    EXPECT_EQ(U32(blocks[0].body, 0), 0x1A2B3C4Du);
    EXPECT_EQ(blocks[1].type, 1u);
    // The interface block's body starts with the link type, 147, the first user link type.
    EXPECT_EQ(qFromLittleEndian<uint16_t>(blocks[1].body.constData()), 147);
    EXPECT_TRUE(blocks[1].body.contains(QByteArrayLiteral("/dev/ttyUSB0")));

    // Packet 0: the read request, outbound, at its µs time.
    const Block& request = blocks[2];
    EXPECT_EQ(request.type, 6u);
    // An enhanced packet body holds interface id, timestamp high and low words, captured and
    // original length, then the data at offset 20.
    const uint64_t time = uint64_t(U32(request.body, 4)) << 32 | U32(request.body, 8);
    EXPECT_EQ(int64_t(time), fixture.entries[0].timeUs + WallOffsetUs);
    // Eight bytes: the six-byte read request plus its two-byte CRC.
    EXPECT_EQ(U32(request.body, 12), 8u);
    EXPECT_EQ(request.body.mid(20, 8),
              QByteArray(reinterpret_cast<const char*>(fixture.entries[0].bytes.data()), 8));
    // Options follow the packet data: the flags first (code 2, 4 bytes).
    EXPECT_EQ(qFromLittleEndian<uint16_t>(request.body.constData() + 28), 2);
    // Flags value 2 marks the packet outbound; 1 marks it inbound.
    EXPECT_EQ(U32(request.body, 32), 0x2u);
    const Block& reply = blocks[3];
    // The read reply is 13 bytes (station, function, byte count, eight data bytes, CRC), padded to
    // 16, so its flags value sits at 20 + 16 + 4.
    EXPECT_EQ(U32(reply.body, 12), 13u);
    EXPECT_EQ(U32(reply.body, 20 + 16 + 4), 0x1u) << "the reply is inbound";
    const Block& damaged = blocks.back();
    // The damaged reply is 7 bytes padded to 8, hence offset 20 + 8 + 4; bit 24 is set beside the
    // inbound bit.
    EXPECT_EQ(U32(damaged.body, 20 + 8 + 4), 0x1u | 1u << 24) << "a wrong checksum sets the CRC error bit";
}

// Wireshark's table of user link types: DLT 147 carries Modbus RTU, without header or trailer.
constexpr const char* UserLinkTypeZeroAsModbusRtu =
    "uat:user_dlts:\"User 0 (DLT=147)\",\"mbrtu\",\"0\",\"\",\"0\",\"\"";

// tshark, with user link type 0 mapped to Modbus RTU, fields of each packet separated by "|".
QStringList Tshark(const QString& path, const QStringList& fields)
{
    // Without tshark the test fails through ADD_FAILURE and gets an empty list, so the caller's
    // packet count check fails too.
    const QString tshark = QStandardPaths::findExecutable(QStringLiteral("tshark"));
    if (tshark.isEmpty()) {
        ADD_FAILURE() << "tshark is not installed (scripts/install-deps.sh installs it)";
        return {};
    }
    QStringList arguments{QStringLiteral("-r"), path,
                          QStringLiteral("-o"), QString::fromLatin1(UserLinkTypeZeroAsModbusRtu),
                          QStringLiteral("-T"), QStringLiteral("fields"),
                          QStringLiteral("-E"), QStringLiteral("separator=|")};
    for (const QString& field : fields)
        arguments << QStringLiteral("-e") << field;
    QProcess process;
    process.start(tshark, arguments);
    // A run longer than 60 seconds counts as a failure, and stderr is printed if tshark exits with
    // a non-zero code.
    EXPECT_TRUE(process.waitForFinished(60'000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Each non-empty line is one packet, with its fields in the requested order separated by "|".
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(PcapngTrace, TsharkDecodesFunctionRegisterValuesAndDirection)
{
    const Fixture fixture;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("trace.pcapng"));
    // SaveTrace returns an empty string on success and a message otherwise.
    ASSERT_EQ(SaveTrace(path, fixture.entries, fixture.Source()), QString());

    const QStringList packets =
        Tshark(path, {QStringLiteral("frame.p2p_dir"), QStringLiteral("modbus.func_code"),
                      QStringLiteral("modbus.reference_num"), QStringLiteral("modbus.regval_uint16"),
                      QStringLiteral("modbus.exception_code"), QStringLiteral("frame.comment")});
    ASSERT_EQ(packets.size(), 9) << packets.join(u'\n').toStdString();
    // Returns field index of packet packet; an empty field means tshark decoded nothing for it.
    const auto field = [&](int packet, int index) { return packets[packet].section(u'|', index, index); };
    // The read: request sent (0) with reference 101, reply received (1) with the four values.
    EXPECT_EQ(field(0, 0), QStringLiteral("0"));
    EXPECT_EQ(field(0, 1), QStringLiteral("3"));
    EXPECT_EQ(field(0, 2), QStringLiteral("101"));
    EXPECT_EQ(field(1, 0), QStringLiteral("1"));
    EXPECT_EQ(field(1, 3), QStringLiteral("10,20,30,40"));
    // The write: the decoder cannot tell a write's echo from its request; the comment names it.
    EXPECT_EQ(field(2, 1), QStringLiteral("6"));
    EXPECT_TRUE(field(2, 5).contains(QStringLiteral("mark"))) << "the mark goes with the frame after it";
    EXPECT_TRUE(field(2, 5).contains(QStringLiteral("Write Single Register 22 = 300")))
        << field(2, 5).toStdString();
    // The refusal: request with its register, reply with the exception code.
    EXPECT_EQ(field(4, 2), QStringLiteral("40000"));
    // Packet 5 is the exception reply to the request for register 40000; exception code 2 is the
    // refusal.
    EXPECT_EQ(field(5, 4), QStringLiteral("2"));
    EXPECT_EQ(field(5, 0), QStringLiteral("1"));
    // The timeout is told with its request.
    EXPECT_TRUE(field(6, 5).contains(QStringLiteral("no reply from station 1"))) << field(6, 5).toStdString();
    EXPECT_TRUE(field(8, 5).contains(QStringLiteral("bad CRC"))) << field(8, 5).toStdString();
}

TEST(TextTrace, OneLineAnEntryWithTimeDirectionHexadecimalAndWhatItMeans)
{
    const Fixture fixture;
    const QStringList lines =
        QString::fromUtf8(TextTrace(fixture.entries, fixture.Source())).split(u'\n', Qt::SkipEmptyParts);
    // Unlike the pcapng file, the text trace has one line for every entry, marks and timeouts
    // included.
    ASSERT_EQ(lines.size(), int(fixture.entries.size()));
    const QRegularExpression shape(QStringLiteral(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}[+-]\d\d:\d\d (TX|RX|--) [0-9A-F -]+ # .+$)"));
    for (const QString& line : lines)
        EXPECT_TRUE(shape.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(lines[0].endsWith(
        QStringLiteral(" TX 01 03 00 65 00 04 54 16 # station 1, Read Holding Registers 101 (Pulses per "
                       "revolution) count 4")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral(" RX 01 03 08 00 0A ")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("= 10, 20, 30, 40")));
    // A mark has no direction and no bytes, so both columns show "--".
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" -- -- # mark")));
    // Entry 8 is the timeout; its 500,000 µs latency is written as 500.0 ms, and register 253 gets
    // its built-in name.
    EXPECT_TRUE(lines[8].contains(QStringLiteral("no reply from station 1 to Read Holding Registers 253 "
                                                 "(drive code) count 1 after 500.0 ms")));
}

TEST(IsoTime, WritesMicrosecondsAndTheOffsetFromUtc)
{
    // Day and hour depend on the local time zone, so the pattern allows either of two days and
    // pins only seconds, microseconds and the offset's shape.
    const QRegularExpression shape(QStringLiteral(R"(^2024-03-0[12]T\d\d:\d\d:07\.000042[+-]\d\d:\d\d$)"));
    const QString text = IsoTime(1'709'294'407'000'042);
    EXPECT_TRUE(shape.match(text).hasMatch()) << text.toStdString();
    // The last microsecond before a new second stays .999999 rather than rounding up.
    EXPECT_TRUE(IsoTime(1'709'294'407'999'999).contains(QStringLiteral(":07.999999")));
}

TEST(CsvTrace, OneRowAnEntryUnderAHeader)
{
    const Fixture fixture;
    const QStringList rows =
        QString::fromUtf8(CsvTrace(fixture.entries, fixture.Source())).split(u'\n', Qt::SkipEmptyParts);
    // One header row plus one row per entry; rows[2] is entry 1, the read reply.
    ASSERT_EQ(rows.size(), int(fixture.entries.size()) + 1);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("time,monotonic_us,gap_us,latency_us,direction,station,")));
    const QStringList reply = rows[2].split(u',');
    EXPECT_EQ(reply[1], QString::number(fixture.entries[1].timeUs));
    EXPECT_EQ(reply[3], QStringLiteral("1900"));
    EXPECT_EQ(reply[4], QStringLiteral("RX"));
    EXPECT_EQ(reply[7], QStringLiteral("Read Holding Registers"));
    EXPECT_EQ(reply[8], QStringLiteral("101"));
    EXPECT_EQ(reply[10], QStringLiteral("10 20 30 40"));
    EXPECT_EQ(reply[11], QStringLiteral("Pulses per revolution"));
    EXPECT_EQ(reply[12], QStringLiteral("OK"));
    // rows[7] is entry 6, the exception reply to the refused read.
    EXPECT_TRUE(rows[7].contains(QStringLiteral(",exception,Illegal data address,")));
    // Splitting on commas above only holds for the fields before this last, quoted one.
    EXPECT_TRUE(
        rows[2].endsWith(QStringLiteral("\"station 1, Read Holding Registers 101 (Pulses per revolution) "
                                        "count 4 = 10, 20, 30, 40\"")))
        << "a field with a comma is quoted";
}

TEST(SaveTrace, ChoosesTheFormatByTheExtensionAndSaysWhatFailed)
{
    const Fixture fixture;
    QTemporaryDir folder;
    // The extension is matched without regard to case, and only the pcapng names may start with
    // the section block's type bytes.
    for (const char* name : {"t.pcapng", "t.PCAPNG", "t.txt", "t.log", "t.csv"}) {
        const QString path = folder.filePath(QLatin1String(name));
        ASSERT_EQ(SaveTrace(path, fixture.entries, fixture.Source()), QString()) << name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(4);
        EXPECT_EQ(head == QByteArray("\x0A\x0D\x0D\x0A", 4), QByteArray(name).toLower().endsWith("pcapng"))
            << name;
    }
    // .pcap is not a known format; SaveTrace's message for it names .pcapng.
    EXPECT_FALSE(TraceFormatOf(QStringLiteral("t.pcap")));
    EXPECT_TRUE(SaveTrace(folder.filePath(QStringLiteral("t.pcap")), fixture.entries, fixture.Source())
                    .contains(QStringLiteral(".pcapng")));
    // A folder that does not exist makes the save fail with a non-empty message.
    EXPECT_FALSE(
        SaveTrace(folder.filePath(QStringLiteral("missing/t.csv")), fixture.entries, fixture.Source())
            .isEmpty());
}

} // namespace

/*
 * Turns the bus monitor's entries into a pcapng, text or CSV trace and saves it. SaveTrace picks
 * the format from the file's extension through TraceFormatOf, builds the whole content in memory
 * with PcapngTrace, TextTrace or CsvTrace, then writes it through QSaveFile. Every format gives an
 * entry's time as its monotonic time plus source.wallClockOffsetUs. The pcapng writer emits a
 * section header, one interface description, then one enhanced packet block for each frame.
 */
#include "TraceFile.h"

#include "FrameDecoder.h"
#include "RegisterNames.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QtEndian>
#include <cstdlib>
#include <vector>

namespace {

// pcapng blocks and options (the PCAP Next Generation capture file format).
constexpr uint32_t SectionHeaderBlock = 0x0A0D0D0A;
constexpr uint32_t InterfaceDescriptionBlock = 1;
constexpr uint32_t EnhancedPacketBlock = 6;
constexpr uint32_t ByteOrderMagic = 0x1A2B3C4D;
constexpr uint16_t LinkTypeUser0 = 147;
constexpr uint16_t OptionEnd = 0;
constexpr uint16_t OptionComment = 1;
constexpr uint16_t OptionApplication = 4; // of the section header
constexpr uint16_t OptionInterfaceName = 2;
constexpr uint16_t OptionTimestampResolution = 9;
constexpr uint8_t Microseconds = 6; // timestamps in 10^-6 s
constexpr uint16_t OptionPacketFlags = 2;
constexpr uint32_t FlagInbound = 0x1;
constexpr uint32_t FlagOutbound = 0x2;
constexpr uint32_t FlagCrcError = 1u << 24;

// Writes the value little-endian whatever the host's byte order. Readers learn the order from
// ByteOrderMagic, which is written the same way.
template <typename T> void Append(QByteArray& out, T value)
{
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// pcapng needs 32-bit alignment. The buffer's size is padded, so this aligns relative to the
// buffer's start: after 5 bytes it appends 3 zeros.
void Pad(QByteArray& out)
{
    while (out.size() % 4 != 0)
        out.append('\0');
}

// The length field holds the value's size before padding. A 1-byte value takes 2+2+1+3 = 8 bytes.
void AppendOption(QByteArray& out, uint16_t code, const QByteArray& value)
{
    Append<uint16_t>(out, code);
    Append<uint16_t>(out, uint16_t(value.size()));
    out.append(value);
    Pad(out);
}

// Closes the options with an end option (4 bytes) and frames the body with type, total length,
// body and the length again; the second copy lets readers walk backwards. The 12 counts type and
// both lengths, so an empty body gives 12+4 = 16.
void AppendBlock(QByteArray& out, uint32_t type, QByteArray body)
{
    AppendOption(body, OptionEnd, {});
    const auto length = uint32_t(12 + body.size());
    Append(out, type);
    Append(out, length);
    out.append(body);
    Append(out, length);
}

// Magic, major version 1, minor 0, and a section length of -1, meaning unknown. The application
// option names this program.
QByteArray SectionHeader()
{
    QByteArray body;
    Append(body, ByteOrderMagic);
    Append<uint16_t>(body, 1); // version 1.0
    Append<uint16_t>(body, 0);
    Append<int64_t>(body, -1); // section length not given
    AppendOption(body, OptionApplication, QByteArrayLiteral("DrovaExt " DROVAEXT_VERSION));
    return body;
}

// The link type, a reserved 16-bit zero, and the snapshot length set to the longest bus frame. The
// name option appears only for a non-empty port. The resolution byte 6 makes every packet
// timestamp count microseconds.
QByteArray InterfaceDescription(const QString& port)
{
    QByteArray body;
    Append(body, LinkTypeUser0);
    Append<uint16_t>(body, 0);
    Append<uint32_t>(body, uint32_t(BusFrame::MaxLength));
    if (!port.isEmpty())
        AppendOption(body, OptionInterfaceName, port.toUtf8());
    AppendOption(body, OptionTimestampResolution, QByteArray(1, char(Microseconds)));
    return body;
}

// Interface id 0 refers to the single interface block. The 64-bit µs timestamp is split into high
// then low 32-bit halves. Captured and original lengths are both frame.length.
QByteArray EnhancedPacket(const BusFrame& frame, const DecodedFrame& decoded, int64_t wallUs,
                          const QStringList& comments)
{
    QByteArray body;
    const auto time = uint64_t(wallUs);
    Append<uint32_t>(body, 0); // the one interface
    Append<uint32_t>(body, uint32_t(time >> 32));
    Append<uint32_t>(body, uint32_t(time));
    Append<uint32_t>(body, frame.length);
    Append<uint32_t>(body, frame.length);
    body.append(reinterpret_cast<const char*>(frame.bytes.data()), frame.length);
    Pad(body);
    // Requests go out to the drive; every other frame counts as inbound. A failed checksum also
    // sets bit 24, one of the link-layer error bits.
    uint32_t flags = frame.kind == FrameKind::Request ? FlagOutbound : FlagInbound;
    if (decoded.verdict == FrameVerdict::BadCrc)
        flags |= FlagCrcError;
    QByteArray flagBytes;
    Append(flagBytes, flags);
    AppendOption(body, OptionPacketFlags, flagBytes);
    if (!comments.isEmpty())
        AppendOption(body, OptionComment, comments.join(QStringLiteral("; ")).toUtf8());
    return body;
}

QString DirectionWord(FrameKind kind)
{
    switch (kind) {
    case FrameKind::Request:
        return QStringLiteral("TX");
    case FrameKind::Reply:
        return QStringLiteral("RX");
    case FrameKind::Timeout:
    case FrameKind::Mark:
        break;
    }
    return QStringLiteral("--");
}

// Quotes a field only if it holds a comma, quote or newline, doubling inner quotes: a"b,c becomes
// "a""b,c".
QString CsvField(QString text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n'))
        return text;
    return u'"' + text.replace(u'"', QLatin1String("\"\"")) + u'"';
}

QString ValuesText(const std::vector<uint16_t>& values)
{
    QStringList texts;
    for (uint16_t value : values)
        texts << QString::number(value);
    return texts.join(u' ');
}

// The field order must match the header line in CsvTrace. Latency is given only for replies and
// timeouts; station, function and its name are blank for marks; address and register name only
// when the decoder found an address.
QString CsvRow(const BusFrame& frame, const TraceSource& source)
{
    const DecodedFrame decoded = DecodeFrame(frame);
    const bool isRequestOrAnswer = decoded.verdict != FrameVerdict::Mark;
    const QStringList fields{
        IsoTime(frame.timeUs + source.wallClockOffsetUs),
        QString::number(frame.timeUs),
        QString::number(frame.gapUs),
        frame.kind == FrameKind::Reply || frame.kind == FrameKind::Timeout ? QString::number(frame.latencyUs)
                                                                           : QString(),
        DirectionWord(frame.kind),
        isRequestOrAnswer ? QString::number(decoded.station) : QString(),
        isRequestOrAnswer ? QString::number(decoded.function) : QString(),
        isRequestOrAnswer ? FunctionName(decoded.function) : QString(),
        decoded.address ? QString::number(*decoded.address) : QString(),
        decoded.count > 0 ? QString::number(decoded.count) : QString(),
        ValuesText(decoded.values),
        decoded.address ? source.names.Name(*decoded.address) : QString(),
        QLatin1String(VerdictWord(decoded.verdict)),
        decoded.verdict == FrameVerdict::Exception ? ExceptionName(decoded.exceptionCode) : QString(),
        HexBytesText(frame.Bytes()),
        DescribeFrame(frame, decoded, source.names),
    };
    QStringList quoted;
    for (const QString& field : fields)
        quoted << CsvField(field);
    return quoted.join(u',');
}

} // namespace

// QFileInfo::suffix takes the part after the last dot, so "run.log.CSV" counts as CSV.
std::optional<TraceFormat> TraceFormatOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"pcapng")
        return TraceFormat::Pcapng;
    if (suffix == u"txt" || suffix == u"log")
        return TraceFormat::Text;
    if (suffix == u"csv")
        return TraceFormat::Csv;
    return std::nullopt;
}

QString TraceExtensionsText()
{
    return QStringLiteral(".pcapng, .txt, .log or .csv");
}

// Splits into milliseconds and µs with floor division, so the µs part stays 0..999 for times
// before the epoch: -1500 µs gives -2 ms and 500 µs. The UTC offset is that of the instant itself,
// so summer time is respected. The three µs digits follow the millisecond digits.
QString IsoTime(int64_t wallClockUs)
{
    const int64_t milliseconds = wallClockUs >= 0 ? wallClockUs / 1000 : (wallClockUs - 999) / 1000;
    const int64_t microseconds = wallClockUs - milliseconds * 1000;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds);
    const int offset = local.offsetFromUtc();
    const QString zone = QStringLiteral("%1%2:%3")
                             .arg(QChar(offset < 0 ? u'-' : u'+'))
                             .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("%1").arg(microseconds, 3, 10, QLatin1Char('0')) + zone;
}

// Marks pile up and become comments of the next frame. Entries that are neither marks nor frames
// are skipped; a timeout is described in the comment of the frame just before it only when it
// directly follows that frame.
QByteArray PcapngTrace(std::span<const BusFrame> entries, const TraceSource& source)
{
    QByteArray out;
    AppendBlock(out, SectionHeaderBlock, SectionHeader());
    AppendBlock(out, InterfaceDescriptionBlock, InterfaceDescription(source.port));
    QStringList marks; // set before the next frame
    for (size_t i = 0; i < entries.size(); ++i) {
        const BusFrame& frame = entries[i];
        if (frame.kind == FrameKind::Mark) {
            marks << QStringLiteral("mark");
            continue;
        }
        if (!frame.IsFrame())
            continue; // a timeout is told in its request's comment
        const DecodedFrame decoded = DecodeFrame(frame);
        QStringList comments = marks;
        marks.clear();
        comments << DescribeFrame(frame, decoded, source.names);
        if (i + 1 < entries.size() && entries[i + 1].kind == FrameKind::Timeout)
            comments << DescribeFrame(entries[i + 1], DecodeFrame(entries[i + 1]), source.names);
        AppendBlock(out, EnhancedPacketBlock,
                    EnhancedPacket(frame, decoded, frame.timeUs + source.wallClockOffsetUs, comments));
    }
    return out;
}

// Timeouts and marks get "--" for both direction and hexadecimal.
QByteArray TextTrace(std::span<const BusFrame> entries, const TraceSource& source)
{
    QString text;
    for (const BusFrame& frame : entries) {
        const QString hex = frame.IsFrame() ? HexBytesText(frame.Bytes()) : QStringLiteral("--");
        text += QStringLiteral("%1 %2 %3 # %4\n")
                    .arg(IsoTime(frame.timeUs + source.wallClockOffsetUs), DirectionWord(frame.kind), hex,
                         DescribeFrame(frame, DecodeFrame(frame), source.names));
    }
    return text.toUtf8();
}

// The column order here must match the field order in CsvRow.
QByteArray CsvTrace(std::span<const BusFrame> entries, const TraceSource& source)
{
    QString text = QStringLiteral("time,monotonic_us,gap_us,latency_us,direction,station,function,"
                                  "function_name,address,count,values,register,verdict,exception,hex,"
                                  "decoded\n");
    for (const BusFrame& frame : entries)
        text += CsvRow(frame, source) + u'\n';
    return text.toUtf8();
}

// An unknown extension returns a message before anything is opened. A failed open, short write or
// failed commit returns the path with QSaveFile's error, and the uncommitted temporary file is
// discarded, so the old file stays whole. Success returns an empty text.
QString SaveTrace(const QString& path, std::span<const BusFrame> entries, const TraceSource& source)
{
    const std::optional<TraceFormat> format = TraceFormatOf(path);
    if (!format)
        return QStringLiteral("%1: a trace file ends in %2").arg(path, TraceExtensionsText());
    QByteArray content;
    switch (*format) {
    case TraceFormat::Pcapng:
        content = PcapngTrace(entries, source);
        break;
    case TraceFormat::Text:
        content = TextTrace(entries, source);
        break;
    case TraceFormat::Csv:
        content = CsvTrace(entries, source);
        break;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return QStringLiteral("%1: %2").arg(path, file.errorString());
    return {};
}

/*
 * Decodes recorded bus frames (requests, replies, exception replies, timeouts and marks) into a
 * DecodedFrame with station, function, address, count, values and a verdict, and turns them into
 * text. DecodeFrame dispatches on the frame kind and sends requests and replies through
 * DecodeBytes. DecodeBytes checks the CRC and the exception flag, then lets DecodeRequest or
 * DecodeReply fit the length to the function. A reply to a read carries no address, so it takes
 * the address and count of the request recorded on the same BusFrame. DescribeFrame renders the
 * result, naming registers through RegisterNames, and ExpectedReplyLength tells from a reply's
 * first bytes how long it will be.
 */
#include "FrameDecoder.h"

#include "RegisterNames.h"
#include "RtuFrame.h"

#include <QStringList>
#include <array>

namespace {

using namespace ModbusFunction;

constexpr size_t HeaderLength = 2; // station, function
constexpr size_t CrcLength = 2;
// Replies to single and multiple writes have this same length, so DecodeReply and
// ExpectedReplyLength use it as well.
constexpr size_t ShortRequestLength = 8; // station, function, address, operand, CRC
constexpr size_t ExceptionLength = 5;    // station, function | 0x80, code, CRC

uint16_t WordAt(std::span<const uint8_t> bytes, size_t offset)
{
    // Words are high byte first: bytes 0x00 0x65 give 101. The caller must make sure that offset +
    // 1 is in range.
    return uint16_t(bytes[offset] << 8 | bytes[offset + 1]);
}

bool ReadsData(uint8_t function)
{
    // Relies on the four read functions having the adjacent codes 1 through 4.
    return function >= ReadCoils && function <= ReadInputRegisters;
}

bool ReadsRegisters(uint8_t function)
{
    return function == ReadHoldingRegisters || function == ReadInputRegisters;
}

bool WritesOne(uint8_t function)
{
    return function == WriteSingleCoil || function == WriteSingleRegister;
}

bool WritesMany(uint8_t function)
{
    return function == WriteMultipleCoils || function == WriteMultipleRegisters;
}

// A request: what it asks of which registers. False when its length does not fit its function.
bool DecodeRequest(std::span<const uint8_t> bytes, DecodedFrame& decoded)
{
    const uint8_t function = decoded.function;
    if (ReadsData(function) || WritesOne(function) || WritesMany(function)) {
        // Eight bytes at least, so that the reads at offsets 2, 4 and 6 below stay in range.
        if (bytes.size() < ShortRequestLength)
            return false;
        decoded.address = WordAt(bytes, 2);
    }
    if (ReadsData(function)) {
        decoded.count = WordAt(bytes, 4);
        // A wrong length still leaves address and count filled in, which the description then
        // shows next to the malformed verdict.
        return bytes.size() == ShortRequestLength;
    }
    if (WritesOne(function)) {
        decoded.count = 1;
        decoded.values = {WordAt(bytes, 4)};
        return bytes.size() == ShortRequestLength;
    }
    if (WritesMany(function)) {
        decoded.count = WordAt(bytes, 4);
        // Writing two registers gives byte count 4, so the frame must be 7 + 4 + 2 = 13 bytes.
        const size_t dataBytes = bytes.size() > 6 ? bytes[6] : 0;
        if (bytes.size() != 7 + dataBytes + CrcLength)
            return false;
        if (function == WriteMultipleRegisters) {
            // Coil data is packed bits, so values stay empty for multiple coils.
            for (size_t offset = 7; offset + 1 < 7 + dataBytes; offset += 2)
                decoded.values.push_back(WordAt(bytes, offset));
        }
    }
    // A function outside the known ones has no fields to check and counts as fitting.
    return true;
}

// A reply: the data it carries; a read's reply names its registers only through its request.
bool DecodeReply(const BusFrame& frame, std::span<const uint8_t> bytes, DecodedFrame& decoded)
{
    const uint8_t function = decoded.function;
    // Borrowing the request's fields is correct only when the reply matches both the station and
    // the function of the recorded request.
    const bool answersRequest = frame.requestFunction == function && frame.requestStation == decoded.station;
    if (ReadsData(function)) {
        // The size check comes first, so that bytes[2] is read only when it exists. Four registers
        // give byte count 8 and a 13-byte reply.
        if (bytes.size() < 3 || bytes.size() != 3 + size_t(bytes[2]) + CrcLength)
            return false;
        if (answersRequest)
            decoded.address = frame.requestAddress;
        if (ReadsRegisters(function)) {
            // Stops before the CRC. An odd byte count leaves its last byte out, and count is the
            // number of words decoded.
            for (size_t offset = 3; offset + 1 < bytes.size() - CrcLength; offset += 2)
                decoded.values.push_back(WordAt(bytes, offset));
            decoded.count = uint16_t(decoded.values.size());
        } else {
            // Without a matching request, two data bytes give 16: a bound only, since the last
            // byte may be padding.
            decoded.count = answersRequest ? frame.requestCount : uint16_t(bytes[2] * 8);
        }
        return true;
    }
    if (WritesOne(function) || WritesMany(function)) {
        // Write replies echo the address, then the value for a single write or the quantity for a
        // multiple write.
        if (bytes.size() != ShortRequestLength)
            return false;
        decoded.address = WordAt(bytes, 2);
        decoded.count = WritesOne(function) ? 1 : WordAt(bytes, 4);
        if (WritesOne(function))
            decoded.values = {WordAt(bytes, 4)};
    }
    return true;
}

void DecodeBytes(const BusFrame& frame, DecodedFrame& decoded)
{
    const std::span<const uint8_t> bytes = frame.Bytes();
    // Fewer than two bytes: there is no function to decode.
    if (bytes.size() < HeaderLength) {
        decoded.verdict = FrameVerdict::Malformed;
        if (!bytes.empty())
            decoded.station = bytes[0];
        return;
    }
    decoded.station = bytes[0];
    // The exception flag is cleared so that function names the request that failed.
    decoded.function = bytes[1] & ~ExceptionFlag;
    const bool crcGood = HasValidCrc(bytes.data(), bytes.size());
    if (bytes[1] & ExceptionFlag) {
        // Code 0 when the frame is too short to carry a code.
        decoded.exceptionCode = bytes.size() > 2 ? bytes[2] : 0;
        // Unlike DecodeReply, only the function is matched here, not the station.
        if (frame.requestFunction == decoded.function) {
            decoded.address = frame.requestAddress;
            decoded.count = ReadsData(decoded.function) ? frame.requestCount : 1;
        }
        // A bad CRC outranks a wrong length. A request carrying the exception flag is malformed.
        decoded.verdict = !crcGood                           ? FrameVerdict::BadCrc
                          : bytes.size() != ExceptionLength  ? FrameVerdict::Malformed
                          : frame.kind == FrameKind::Request ? FrameVerdict::Malformed
                                                             : FrameVerdict::Exception;
        return;
    }
    const bool fits =
        frame.kind == FrameKind::Request ? DecodeRequest(bytes, decoded) : DecodeReply(frame, bytes, decoded);
    // A CRC failure hides whether the length fit.
    decoded.verdict = !crcGood ? FrameVerdict::BadCrc : fits ? FrameVerdict::Ok : FrameVerdict::Malformed;
}

QString JoinedValues(const std::vector<uint16_t>& values)
{
    QStringList texts;
    texts.reserve(qsizetype(values.size()));
    for (uint16_t value : values)
        texts << QString::number(value);
    return texts.join(QStringLiteral(", "));
}

// "Read Holding Registers 101 (Pulses per revolution) count 4"
QString RequestText(uint8_t function, const DecodedFrame& decoded, const RegisterNames& names)
{
    QString text = FunctionName(function);
    if (!decoded.address)
        return text;
    text += u' ' + QString::number(*decoded.address);
    if (const QString name = names.Name(*decoded.address); !name.isEmpty())
        text += QStringLiteral(" (%1)").arg(name);
    if (!WritesOne(function) && decoded.count > 0)
        text += QStringLiteral(" count %1").arg(decoded.count);
    return text;
}

} // namespace

DecodedFrame DecodeFrame(const BusFrame& frame)
{
    DecodedFrame decoded;
    switch (frame.kind) {
    case FrameKind::Mark:
        decoded.verdict = FrameVerdict::Mark;
        return decoded;
    case FrameKind::Timeout:
        decoded.verdict = FrameVerdict::Timeout;
        decoded.station = frame.requestStation;
        decoded.function = frame.requestFunction;
        decoded.address = frame.requestAddress;
        // Writes count 1 here, even a multiple write.
        decoded.count = ReadsData(frame.requestFunction) ? frame.requestCount : 1;
        return decoded;
    case FrameKind::Request:
    case FrameKind::Reply:
        DecodeBytes(frame, decoded);
        return decoded;
    }
    return decoded;
}

size_t ExpectedReplyLength(const uint8_t* reply)
{
    // The caller must provide at least three bytes, since reads look at reply[2]. A result of 0
    // means the function is unknown and the length cannot be told.
    const uint8_t function = reply[1];
    if (function & ExceptionFlag)
        return ExceptionLength;
    if (ReadsData(function))
        return 3 + size_t(reply[2]) + CrcLength;
    if (WritesOne(function) || WritesMany(function))
        return ShortRequestLength;
    return 0;
}

QString FunctionName(uint8_t function)
{
    switch (function) {
    case ReadCoils:
        return QStringLiteral("Read Coils");
    case ReadDiscreteInputs:
        return QStringLiteral("Read Discrete Inputs");
    case ReadHoldingRegisters:
        return QStringLiteral("Read Holding Registers");
    case ReadInputRegisters:
        return QStringLiteral("Read Input Registers");
    case WriteSingleCoil:
        return QStringLiteral("Write Single Coil");
    case WriteSingleRegister:
        return QStringLiteral("Write Single Register");
    case WriteMultipleCoils:
        return QStringLiteral("Write Multiple Coils");
    case WriteMultipleRegisters:
        return QStringLiteral("Write Multiple Registers");
    default:
        // Unknown codes appear as two upper-case hex digits, for example 7 becomes "Function
        // 0x07".
        return QStringLiteral("Function 0x%1")
            .arg(QString::number(function, 16).toUpper().rightJustified(2, u'0'));
    }
}

QString ExceptionName(uint8_t code)
{
    // By code from 1; the protocol defines no code 9.
    static constexpr std::array<const char*, 11> kNames{"Illegal function",
                                                        "Illegal data address",
                                                        "Illegal data value",
                                                        "Server device failure",
                                                        "Acknowledge",
                                                        "Server device busy",
                                                        "Negative acknowledge",
                                                        "Memory parity error",
                                                        nullptr,
                                                        "Gateway path unavailable",
                                                        "Gateway target device failed to respond"};
    // Indexed from code 1. Code 9 finds the null entry, and codes from 12 up fall outside the
    // table; both give "Exception N".
    if (code >= 1 && code <= kNames.size() && kNames[code - 1])
        return QLatin1String(kNames[code - 1]);
    return QStringLiteral("Exception %1").arg(code);
}

const char* VerdictWord(FrameVerdict verdict)
{
    switch (verdict) {
    case FrameVerdict::Ok:
        return "OK";
    case FrameVerdict::BadCrc:
        return "bad CRC";
    case FrameVerdict::Malformed:
        return "malformed";
    case FrameVerdict::Exception:
        return "exception";
    case FrameVerdict::Timeout:
        return "timeout";
    case FrameVerdict::Mark:
        return "mark";
    }
    return "";
}

QString HexBytesText(std::span<const uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Each byte takes two digits and a separating space, and the last byte has no trailing space:
    // three bytes give 8 characters, such as "01 03 00".
    QString text(qsizetype(bytes.empty() ? 0 : 3 * bytes.size() - 1), u' ');
    QChar* out = text.data();
    for (size_t i = 0; i < bytes.size(); ++i) {
        out[3 * i] = QLatin1Char(kDigits[bytes[i] >> 4]);
        out[3 * i + 1] = QLatin1Char(kDigits[bytes[i] & 0xF]);
    }
    return text;
}

std::optional<uint16_t> CarriedValue(const DecodedFrame& frame, uint16_t address)
{
    // With address 100 and values [5, 6, 7], address 102 gives index 2 and value 7. Address 103 or
    // 99 gives nothing.
    if (!frame.address || address < *frame.address)
        return std::nullopt;
    const size_t index = size_t(address - *frame.address);
    if (index >= frame.values.size())
        return std::nullopt;
    return frame.values[index];
}

QString DescribeFrame(const BusFrame& frame, const DecodedFrame& decoded, const RegisterNames& names)
{
    switch (decoded.verdict) {
    case FrameVerdict::Mark:
        return QStringLiteral("mark");
    case FrameVerdict::Timeout:
        // Names come from the database: one arg() call, so that a "%" in them is never taken for a marker.
        return QStringLiteral("no reply from station %1 to %2 after %3 ms")
            .arg(QString::number(decoded.station), RequestText(decoded.function, decoded, names),
                 QString::number(double(frame.latencyUs) / 1000, 'f', 1));
    default:
        break;
    }
    QString text =
        QStringLiteral("station %1, ").arg(decoded.station) + RequestText(decoded.function, decoded, names);
    // An exception reply ends with its code and name, with no values and no verdict tag.
    if (decoded.verdict == FrameVerdict::Exception)
        return text + QStringLiteral(": exception %1, %2")
                          .arg(decoded.exceptionCode)
                          .arg(ExceptionName(decoded.exceptionCode));
    if (!decoded.values.empty())
        text += QStringLiteral(" = ") + JoinedValues(decoded.values);
    // Only BadCrc and Malformed reach this point with a verdict other than Ok, so only they get
    // the bracketed tag.
    if (decoded.verdict != FrameVerdict::Ok)
        text += QStringLiteral(" [%1]").arg(QLatin1String(VerdictWord(decoded.verdict)));
    return text;
}

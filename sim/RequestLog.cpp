/*
 * Records Modbus RTU requests and the replies given to them, one text line each, and reads those
 * lines back. DescribeRequest decodes station, function, address and either the count or the
 * written words from a request frame. NoteReply then classifies the reply. FormatRequestRecord
 * writes the record as space-separated key=value fields that ParseRequestRecord accepts again. A
 * frame that is too short or of an unexpected shape still gives a record holding only what could
 * be decoded.
 */
#include "RequestLog.h"

#include "TextConvert.h"

#include <QStringList>

namespace {

QString ReplyText(const RequestRecord& record)
{
    switch (record.reply) {
    case ReplyKind::Ok:
        return QStringLiteral("ok");
    case ReplyKind::Exception:
        return QStringLiteral("exception:%1").arg(record.exceptionCode);
    case ReplyKind::None:
        return QStringLiteral("none");
    case ReplyKind::Corrupt:
        return QStringLiteral("corrupt");
    }
    // None of the four listed kinds reaches this line; only a value outside the enum gives empty
    // reply text.
    return QString();
}

bool ParseReply(QStringView text, RequestRecord& record)
{
    if (text == u"ok")
        record.reply = ReplyKind::Ok;
    else if (text == u"none")
        record.reply = ReplyKind::None;
    else if (text == u"corrupt")
        record.reply = ReplyKind::Corrupt;
    else if (text.startsWith(u"exception:")) {
        // Offset 10 skips "exception:", so "exception:2" gives code 2, while a code above 255 or a
        // non-number rejects the line.
        const std::optional<int64_t> code = ParseWholeNumber(text.mid(10), 0, 255);
        if (!code)
            return false;
        record.reply = ReplyKind::Exception;
        record.exceptionCode = static_cast<uint8_t>(*code);
    } else {
        return false;
    }
    return true;
}

} // namespace

uint32_t RequestRecord::RegisterCount() const
{
    // A read whose count was not decoded, such as one from a malformed frame, counts as zero
    // registers.
    if (IsRead())
        return count.value_or(0);
    if (IsWrite())
        return static_cast<uint32_t>(values.size());
    return 0;
}

RequestRecord DescribeRequest(const RtuFrame& frame)
{
    RequestRecord record;
    // Four bytes cover station, function and a two-byte CRC; a shorter frame gives a default
    // record.
    if (frame.size() < 4)
        return record;
    record.station = frame[0];
    record.function = frame[1];
    // Reads and single writes are exactly 8 bytes: station, function, a two-byte address, a
    // two-byte count or value, and the CRC.
    if (record.IsRead() && frame.size() == 8) {
        record.address = WordAt(frame, 2);
        record.count = WordAt(frame, 4);
    } else if (record.function == 0x06 && frame.size() == 8) {
        record.address = WordAt(frame, 2);
        record.values = {WordAt(frame, 4)};
    } else if (record.function == 0x10 && frame.size() >= 9) {
        record.address = WordAt(frame, 2);
        const size_t byteCount = frame[6];
        // Example: writing 2 registers gives byteCount 4 and a frame of 9 + 4 = 13 bytes. A byte
        // count that is odd or disagrees with the frame length leaves values empty but keeps the
        // address.
        if (byteCount % 2 == 0 && frame.size() == 9 + byteCount) {
            for (size_t offset = 7; offset < 7 + byteCount; offset += 2)
                record.values.push_back(WordAt(frame, offset));
        }
    }
    return record;
}

void NoteReply(RequestRecord& record, const std::vector<uint8_t>& reply, bool corrupted)
{
    // Cleared first, so an exception code left from an earlier reply cannot remain in the record.
    record.exceptionCode = 0;
    // The order matters: no reply outranks corruption, and a corrupted reply is never checked for
    // the exception bit.
    if (reply.empty()) {
        record.reply = ReplyKind::None;
    } else if (corrupted) {
        record.reply = ReplyKind::Corrupt;
    } else if (reply.size() >= 3 && (reply[1] & 0x80) != 0) {
        record.reply = ReplyKind::Exception;
        record.exceptionCode = reply[2];
    } else {
        record.reply = ReplyKind::Ok;
    }
}

QString FormatRequestRecord(const RequestRecord& record)
{
    QString line = QStringLiteral("t=%1 station=%2 function=%3")
                       .arg(record.timeUs)
                       .arg(record.station)
                       .arg(record.function);
    if (record.address)
        line += QStringLiteral(" address=%1").arg(*record.address);
    if (record.count)
        line += QStringLiteral(" count=%1").arg(*record.count);
    // Values are written for every write, even an empty list, so a write whose data could not be
    // decoded is logged as "values=".
    if (record.IsWrite()) {
        QStringList values;
        for (uint16_t value : record.values)
            values << QString::number(value);
        line += QStringLiteral(" values=") + values.join(u',');
    }
    return line + QStringLiteral(" reply=") + ReplyText(record);
}

std::optional<RequestRecord> ParseRequestRecord(QStringView line)
{
    RequestRecord record;
    bool hasTime = false;
    bool hasReply = false;
    // Empty fields are skipped, so extra spaces are accepted, and fields may come in any order. A
    // repeated key overwrites its earlier value, except values, which appends.
    for (QStringView field : line.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype equals = field.indexOf(u'=');
        if (equals < 0)
            return std::nullopt;
        const QStringView key = field.left(equals);
        const QStringView value = field.mid(equals + 1);
        // Each number must be non-negative and fit its field's width, so "station=300" fails.
        const auto number = [&value](int64_t high) { return ParseWholeNumber(value, 0, high); };
        std::optional<int64_t> parsed;
        // A known key whose value fails to parse falls to the final else and rejects the whole
        // line, as an unknown key does.
        if (key == u"t" && (parsed = number(INT64_MAX))) {
            record.timeUs = *parsed;
            hasTime = true;
        } else if (key == u"station" && (parsed = number(UINT8_MAX))) {
            record.station = static_cast<uint8_t>(*parsed);
        } else if (key == u"function" && (parsed = number(UINT8_MAX))) {
            record.function = static_cast<uint8_t>(*parsed);
        } else if (key == u"address" && (parsed = number(UINT16_MAX))) {
            record.address = static_cast<uint16_t>(*parsed);
        } else if (key == u"count" && (parsed = number(UINT16_MAX))) {
            record.count = static_cast<uint16_t>(*parsed);
        } else if (key == u"values") {
            // An empty list, as in "values=", adds no words and is accepted.
            for (QStringView text : value.split(u',', Qt::SkipEmptyParts)) {
                const std::optional<int64_t> word = ParseWholeNumber(text, 0, UINT16_MAX);
                if (!word)
                    return std::nullopt;
                record.values.push_back(static_cast<uint16_t>(*word));
            }
        } else if (key == u"reply" && ParseReply(value, record)) {
            hasReply = true;
        } else {
            return std::nullopt;
        }
    }
    // Only t and reply are required; station and function keep their defaults when they are
    // absent.
    if (!hasTime || !hasReply)
        return std::nullopt;
    return record;
}

/*
 * Writes and reads parameter files as little-endian UTF-16 text without a byte-order mark, each
 * line ended by CRLF. A file holds two header lines, "DriverCode|…" and "DriverType|…", then one
 * line per row with the cells of kRowCells joined by "|". FormatParameterFile and
 * ParseParameterFile mirror each other, and SaveParameterFile and LoadParameterFile wrap them with
 * file I/O. Parsing refuses the whole file at its first problem, reported by kind, size and line
 * for DescribeFileProblem, and gives no partial content.
 */
#include "ParameterFile.h"

#include "CLanguageManager.h"
#include "TextConvert.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace {

constexpr char16_t LineFeed = 0x000A;
constexpr char16_t CarriageReturn = 0x000D;
constexpr char16_t Tab = 0x0009;
constexpr QChar FieldSeparator = u'|';

// The bytes as little-endian code units, read without ever touching a byte past the end.
class CodeUnits
{
public:
    explicit CodeUnits(QByteArrayView bytes) : m_bytes(bytes) {}

    // An odd trailing byte is no unit, so Count rounds down; ParseParameterFile refuses odd sizes
    // before splitting lines.
    qsizetype Count() const { return m_bytes.size() / 2; }
    char16_t At(qsizetype i) const
    {
        // There is no bounds check here; every caller keeps i below Count.
        return char16_t(uint8_t(m_bytes[2 * i]) | uint8_t(m_bytes[2 * i + 1]) << 8);
    }
    qsizetype Find(char16_t unit, qsizetype from) const
    {
        for (qsizetype i = from; i < Count(); ++i) {
            if (At(i) == unit)
                return i;
        }
        return -1;
    }
    QString Text(qsizetype first, qsizetype end) const
    {
        // end minus first units are allocated, and the loop overwrites each one.
        QString text(end - first, Qt::Uninitialized);
        for (qsizetype i = first; i < end; ++i)
            text[i - first] = QChar(At(i));
        return text;
    }

private:
    QByteArrayView m_bytes;
};

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// NUL and the other control characters but TAB and CR, the two noncharacters of the BMP's end, and
// surrogates that are not a high one followed by a low one.
bool HoldsOnlyText(const CodeUnits& units, qsizetype first, qsizetype end)
{
    for (qsizetype i = first; i < end; ++i) {
        const char16_t unit = units.At(i);
        // LF never reaches here because lines are cut at it; a CR inside a line, not only the
        // stripped trailing one, is accepted.
        if ((unit < 0x20 && unit != Tab && unit != CarriageReturn) || unit == 0xFFFE || unit == 0xFFFF)
            return false;
        if (IsLowSurrogate(unit))
            return false;
        if (IsHighSurrogate(unit)) {
            // A high surrogate at the line's end or before anything but a low one fails; a valid
            // pair is stepped over as one character.
            if (i + 1 >= end || !IsLowSurrogate(units.At(i + 1)))
                return false;
            ++i;
        }
    }
    return true;
}

bool StartsWithByteOrderMark(QByteArrayView bytes)
{
    // The UTF-16 marks of both byte orders and the UTF-8 mark are all refused, since files are
    // written without one.
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xEF\xBB\xBF");
}

ParameterFileRead Problem(FileProblem problem, qint64 size, int line = 0)
{
    ParameterFileRead read;
    read.problem = problem;
    read.size = size;
    read.line = line;
    return read;
}

// The text after the first "|" of a header line, when that "|" has at least two characters before it.
std::optional<QString> HeaderValue(const QString& line)
{
    const qsizetype separator = line.indexOf(FieldSeparator);
    // Example: "DriverCode|7" has its "|" at 10 and gives "7"; "X|7" has it at 1 and gives
    // nothing.
    if (separator < 2)
        return std::nullopt;
    return line.mid(separator + 1);
}

ParameterListRow RowOfLine(const QString& line, int lineNumber)
{
    ParameterListRow row{.fileLine = lineNumber};
    qsizetype start = 0;
    // The first cells but the last take one field each, and the last takes the rest. Example with
    // three cells: "a|b|c|d" gives "a", "b" and "c|d", while "a" alone gives "a" and leaves the
    // other two empty. A start beyond the size means no separator is left.
    for (size_t field = 0; field < kRowCells.size() - 1 && start <= line.size(); ++field) {
        const qsizetype separator = line.indexOf(FieldSeparator, start);
        const qsizetype end = separator < 0 ? line.size() : separator;
        row.*kRowCells[field] = line.mid(start, end - start);
        start = separator < 0 ? line.size() + 1 : separator + 1;
    }
    if (start <= line.size())
        row.*kRowCells.back() = line.mid(start);
    return row;
}

void AppendLine(QByteArray& bytes, const QString& line)
{
    for (const QChar c : line + QStringLiteral("\r\n")) {
        // Each UTF-16 code unit is written low byte first, the order CodeUnits::At reads back.
        const char16_t unit = qToLittleEndian(c.unicode());
        bytes.append(reinterpret_cast<const char*>(&unit), 2);
    }
}

} // namespace

QByteArray FormatParameterFile(const ParameterFileContent& content)
{
    QByteArray bytes;
    AppendLine(bytes, QStringLiteral("DriverCode|%1").arg(content.driverCode));
    AppendLine(bytes, QStringLiteral("DriverType|%1").arg(content.driverType));
    for (const ParameterListRow& row : content.rows) {
        QStringList cells;
        for (QString ParameterListRow::*cell : kRowCells)
            cells << row.*cell;
        AppendLine(bytes, cells.join(FieldSeparator));
    }
    return bytes;
}

ParameterFileRead ParseParameterFile(QByteArrayView bytes, const QString& unknownDriveType)
{
    const qint64 size = bytes.size();
    if (size == 0 || size > MaxParameterFileBytes)
        return Problem(FileProblem::BadSize, size);
    if (StartsWithByteOrderMark(bytes))
        return Problem(FileProblem::ByteOrderMark, size);
    const CodeUnits units(bytes);
    // Text with 8-bit line breaks can hold byte 0x0A with no unit 0x000A: "ab\ncd\n" reads as
    // units 0x6261, 0x630A and 0x0A64, so it is refused here.
    if (size % 2 != 0 || (units.Find(LineFeed, 0) < 0 && bytes.contains('\n')))
        return Problem(FileProblem::NotUtf16, size);

    std::vector<QString> lines;
    // A final CRLF ends the last line without adding an empty one, because start then equals
    // Count.
    for (qsizetype start = 0; start < units.Count();) {
        const int lineNumber = int(lines.size()) + 1;
        const qsizetype lineFeed = units.Find(LineFeed, start);
        const qsizetype next = lineFeed < 0 ? units.Count() : lineFeed + 1;
        qsizetype end = lineFeed < 0 ? units.Count() : lineFeed;
        if (end > start && units.At(end - 1) == CarriageReturn)
            --end;
        // The limit counts units without the line break, and lineNumber is 1-based.
        if (end - start > MaxParameterLineUnits)
            return Problem(FileProblem::LineTooLong, size, lineNumber);
        if (!HoldsOnlyText(units, start, end))
            return Problem(FileProblem::BadCharacter, size, lineNumber);
        lines.push_back(units.Text(start, end));
        start = next;
    }

    ParameterFileContent content;
    if (!lines.empty())
        content.driverCode = TextToInt(HeaderValue(lines[0]).value_or(QString()));
    content.driverType =
        lines.size() > 1 ? HeaderValue(lines[1]).value_or(unknownDriveType) : unknownDriveType;
    // Rows start at the third line, and fileLine keeps the file's 1-based line number.
    for (size_t i = 2; i < lines.size(); ++i)
        content.rows.push_back(RowOfLine(lines[i], int(i) + 1));
    ParameterFileRead read;
    read.content = std::move(content);
    read.size = size;
    return read;
}

QString DescribeFileProblem(const ParameterFileRead& read)
{
    switch (read.problem) {
    case FileProblem::None:
        return {};
    case FileProblem::BadSize:
        // The size or line fills the localized text; LineTooLong also gets the limit.
        return FormatLangText(TextId::FileBadSize, read.size);
    case FileProblem::ByteOrderMark:
        return GetLangText(TextId::FileByteOrderMark);
    case FileProblem::NotUtf16:
        return GetLangText(TextId::FileNotUtf16);
    case FileProblem::BadCharacter:
        return FormatLangText(TextId::FileBadCharacter, read.line);
    case FileProblem::LineTooLong:
        return FormatLangText(TextId::FileLineTooLong, read.line, MaxParameterLineUnits);
    }
    return {};
}

bool SaveParameterFile(const QString& path, const ParameterFileContent& content, QString& reason)
{
    QSaveFile file(path);
    const QByteArray bytes = FormatParameterFile(content);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        reason = file.errorString();
        return false;
    }
    return true;
}

ParameterFileLoad LoadParameterFile(const QString& path, const QString& unknownDriveType)
{
    ParameterFileLoad load;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        load.openFailure = file.errorString();
        return load;
    }
    // A device may report no size and never end: at most one byte more than a file may hold is read.
    if (file.size() > MaxParameterFileBytes) {
        load.read = Problem(FileProblem::BadSize, file.size());
        return load;
    }
    // One byte past the limit lets ParseParameterFile report BadSize for a device that gave no
    // size or a file that grew after the size check.
    const QByteArray bytes = file.read(MaxParameterFileBytes + 1);
    // A read error is reported like an open failure, with the device's text, rather than as a file
    // problem.
    if (file.error() != QFileDevice::NoError) {
        load.openFailure = file.errorString();
        return load;
    }
    load.read = ParseParameterFile(bytes, unknownDriveType);
    return load;
}

// Parameter files (*.vxr): a copy of the parameter list under a header naming the drive it came from.
//
// The bytes are UTF-16LE code units without a byte-order mark; every line, the last included, ends
// with CR LF:
//
//     DriverCode|257
//     DriverType|DVS-257 Closed-loop stepper 2-phase 24-80VDC
//     <Address>|<Number>|<ParameterName>|<ParameterValue>|<Range>|<Units>|<Remark>     (one per row)
//
// No field is quoted or escaped. A reader takes a line as the code units up to the next LF (a CR
// right before it dropped, a last line without an end read as well); the first six fields of a row
// end at the next "|", the seventh takes the rest of the line, "|" included. A file is outside input:
// the reader checks the bytes before it takes a single row from them.
#pragma once

#include "ParameterModel.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

struct ParameterFileContent
{
    int32_t driverCode = 0;
    QString driverType;
    std::vector<ParameterListRow> rows; // the seven cells; a row read from a file carries its line
};

// The largest file and the longest line a reader accepts; a parameter table is a few hundred lines.
inline constexpr qint64 MaxParameterFileBytes = 16 * 1024 * 1024;
inline constexpr int MaxParameterLineUnits = 65536;

// Why bytes are no parameter file.
enum class FileProblem
{
    None,
    BadSize,       // empty, or larger than MaxParameterFileBytes
    ByteOrderMark, // starts with a UTF-16 or UTF-8 byte-order mark
    NotUtf16,      // an odd number of bytes, or 8-bit text (line feeds without a UTF-16 line feed)
    BadCharacter,  // a NUL, another control character than TAB, CR and LF, a noncharacter or a lone surrogate
    LineTooLong,   // a line of more than MaxParameterLineUnits code units
};

struct ParameterFileRead
{
    std::optional<ParameterFileContent> content; // set when problem is None
    FileProblem problem = FileProblem::None;
    int line = 0;    // with BadCharacter and LineTooLong: the line (1-based)
    qint64 size = 0; // the number of bytes
};

// The file's bytes.
QByteArray FormatParameterFile(const ParameterFileContent& content);

// Reads a file's bytes. The header lines give the drive code (the decimal value after the first "|"
// when it has at least two characters before it, else 0) and the drive type (the text after that "|",
// else `unknownDriveType`); what stands before the "|" is not examined. A row line with fewer than
// seven fields leaves the rest of its cells empty.
ParameterFileRead ParseParameterFile(QByteArrayView bytes, const QString& unknownDriveType);

// The catalogue's words for why a file could not be taken.
QString DescribeFileProblem(const ParameterFileRead& read);

// Writes the file whole or not at all: into a temporary file beside `path`, renamed over it once
// complete. False with the system's reason when it fails; an earlier file of that name then stays.
bool SaveParameterFile(const QString& path, const ParameterFileContent& content, QString& reason);

// A file opened and read: its bytes parsed, or why it could not be opened (`openFailure`, the
// system's reason). A file larger than a parameter file can be is not read into memory at all.
struct ParameterFileLoad
{
    QString openFailure; // empty when the file was opened and read
    ParameterFileRead read;

    bool Opened() const { return openFailure.isEmpty(); }
};
ParameterFileLoad LoadParameterFile(const QString& path, const QString& unknownDriveType);

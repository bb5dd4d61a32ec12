// The bus monitor's entries saved for support, in the format the file name's extension asks for:
//   .pcapng            packets of link type 147 (user 0) with µs timestamps, each frame's direction in
//                      its packet flags, a checksum failure in its error bits, and what the monitor
//                      decoded as its comment (timeouts and marks go to the comments of the frames
//                      beside them); Wireshark decodes it as Modbus RTU once user link type 0 is
//                      mapped to "mbrtu";
//   .txt, .log         one line an entry: ISO-8601 time, direction, hexadecimal # decoded;
//   .csv               one row an entry with every field the monitor shows.
#pragma once

#include "BusFrame.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <span>

class RegisterNames;

enum class TraceFormat
{
    Pcapng,
    Text,
    Csv,
};

// The format of the extension (case ignored); none for any other.
std::optional<TraceFormat> TraceFormatOf(const QString& path);
// ".pcapng, .txt, .log or .csv", for messages.
QString TraceExtensionsText();

struct TraceSource
{
    const RegisterNames& names;
    int64_t wallClockOffsetUs = 0; // added to an entry's time gives µs since the Unix epoch
    QString port;                  // the interface's name in a pcapng file
};

QByteArray PcapngTrace(std::span<const BusFrame> entries, const TraceSource& source);
QByteArray TextTrace(std::span<const BusFrame> entries, const TraceSource& source);
QByteArray CsvTrace(std::span<const BusFrame> entries, const TraceSource& source);

// The entry's time as ISO-8601 in local time with µs and the offset from UTC:
// 2025-03-14T09:26:53.589793+01:00.
QString IsoTime(int64_t wallClockUs);

// Writes the entries to `path` in the format of its extension, replacing the file whole or leaving it
// as it was. Returns what went wrong, or an empty text.
QString SaveTrace(const QString& path, std::span<const BusFrame> entries, const TraceSource& source);

/*
 * Turns raw drive register values and typed field text into the numbers the run-test page shows
 * and writes back, and the reverse. Out-of-range reads fall back to fixed defaults, and text is
 * parsed with C-locale rules, so what is written does not depend on the user's locale.
 */
#include "RunTestValues.h"

#include "DriveRegisters.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDefaultScopePoints = 200;
constexpr int kMaxScopePoints = SampleMemory::MaxSamplesPerChannel;
constexpr int16_t kDefaultBasePeriod = 100;
// Used when a track time read from the drive comes out negative.
constexpr int16_t kDefaultTrackTime = 1000;

// The sizes of a position read-out reply: header and CRC around the 8 data bytes of two 32-bit values,
// and the longest reply the page takes.
constexpr size_t kShortestPositionReply = 5 + 8;
// Replies outside 13 to 21 bytes are refused before any words are read.
constexpr size_t kLongestPositionReply = 21;

// The high word comes first: words 0x0001 and 0x0002 give 65538.
int32_t Signed32(const BlockRead& read, size_t firstWord)
{
    return int32_t(uint32_t(read.Word(firstWord)) << 16 | read.Word(firstWord + 1));
}

// The leading real number of the text times `scale`, truncated as a C conversion to int does; values
// beyond 32 bits saturate.
int32_t TruncatedScaled(QStringView text, double scale)
{
    // Truncation goes toward zero: "1.239" at scale 100 gives 123, and "-1.239" gives -123.
    const double scaled = std::trunc(TextToReal(text) * scale);
    // Clamping in double before the cast keeps a huge value such as "1e12" from an undefined
    // conversion; it becomes INT32_MAX.
    return int32_t(std::clamp(scaled, double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

const QStringList& TrackTimeEntries()
{
    // Built once on first call: 100 to 2000 in steps of 100, then 2500 and 3000, 22 entries in
    // all.
    static const QStringList entries = [] {
        QStringList list;
        for (int ms = 100; ms <= 2000; ms += 100)
            list << QString::number(ms);
        return list << QStringLiteral("2500") << QStringLiteral("3000");
    }();
    return entries;
}

int ScopePointsFrom(const RegisterRead& read)
{
    const int16_t value = read.Signed();
    // A read of exactly 200 also lands on the default, so the result is never below 200.
    return read.Ok() && value > kDefaultScopePoints && value <= kMaxScopePoints ? value : kDefaultScopePoints;
}

int16_t BasePeriodFrom(const RegisterRead& read)
{
    return read.Ok() && read.Signed() > 0 ? read.Signed() : kDefaultBasePeriod;
}

int16_t SampleIntervalFrom(const RegisterRead& read)
{
    return read.Ok() && read.Signed() > 0 ? read.Signed() : int16_t{1};
}

int16_t TrackTimeFrom(uint16_t value)
{
    // The product wraps in 16 bits and is then taken as signed: 500 gives 5000 ms, but 4000 gives
    // 40000, read as -25536, so the default 1000 is returned.
    const auto trackTime = int16_t(uint16_t(value * 10));
    return trackTime < 0 ? kDefaultTrackTime : trackTime;
}

std::optional<ChannelTableRow> ChannelTableFor(int16_t count)
{
    switch (count) {
    case -1:
    case 0:
        // A count of -1 is treated like 0.
        return ChannelTableRow{{true, true, false, false}, {true, false, false, false}};
    case 1:
        return ChannelTableRow{{true, false, false, false}, {true, true, false, false}};
    case 2:
        return ChannelTableRow{{true, true, false, false}, {true, true, false, false}};
    case 3:
        return ChannelTableRow{{true, true, true, false}, {true, true, true, false}};
    case 4:
        return ChannelTableRow{{true, true, true, true}, {true, true, true, true}};
    default:
        return std::nullopt;
    }
}

QString SampleIntervalLabel(const QString& label, int16_t basePeriodUs)
{
    // A base period of 100 µs shows as "0.1", one decimal place.
    return QStringLiteral("%1（%2ms）").arg(label).arg(basePeriodUs / 1000.0, 0, 'f', 1);
}

double TextToReal(QStringView text)
{
    static const QRegularExpression leadingNumber(
        QStringLiteral(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?))"));
    const QRegularExpressionMatch match = leadingNumber.match(text.toString());
    if (!match.hasMatch())
        return 0;
    const double value = QLocale::c().toDouble(match.capturedView(1));
    // A number too large for a double, such as "1e999", gives 0 rather than infinity.
    return std::isfinite(value) ? value : 0;
}

int32_t AccelerationFromText(QStringView text)
{
    return TruncatedScaled(text, 100);
}

QString AccelerationText(int16_t centi)
{
    return QString::number(centi / 100.0, 'f', 1);
}

int32_t CurrentFromText(QStringView text)
{
    return TruncatedScaled(text, 1000);
}

QString CurrentText(int16_t milliamperes)
{
    return QString::number(milliamperes / 1000.0, 'f', 2);
}

std::optional<PositionReadout> DecodePositionReadout(const BlockRead& read)
{
    if (!read.Ok() || read.frame.size() < kShortestPositionReply || read.frame.size() > kLongestPositionReply)
        return std::nullopt;
    return PositionReadout{Signed32(read, 0), Signed32(read, 2)};
}

// The values of the run-test page as the drive gives them and as its fields show them: the defaults that
// stand in for values out of range, the channel table, the track times, the text of the panels' numbers
// and the position read-out.
#pragma once

#include "LinkStatus.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

// The track times a capture may span below protocol 300, ms, in list order.
const QStringList& TrackTimeEntries();

// Samples per channel from register 70: 201 to 2048 as read, anything else (a failed read too) 200.
int ScopePointsFrom(const RegisterRead& read);
// The base sample period from register 209, µs: 100 when it is 0 or less or the read failed.
int16_t BasePeriodFrom(const RegisterRead& read);
// The sample interval from register 208: 1 when it is 0 or less or the read failed.
int16_t SampleIntervalFrom(const RegisterRead& read);
// The track time from register 208 (10 ms units) as a signed 16-bit number of ms: 1000 when negative.
int16_t TrackTimeFrom(uint16_t value);

// What register 69 (the channel count) says of the channel lists and boxes, channels 1 to 4.
struct ChannelTableRow
{
    std::array<bool, 4> listEnabled{};
    std::array<bool, 4> boxChecked{};
};
// Nothing for a count outside -1 to 4: the lists and boxes stay as they are.
std::optional<ChannelTableRow> ChannelTableFor(int16_t count);

// "Sample Interval（0.1ms）": the label text followed by the base period in ms, in full-width parentheses.
QString SampleIntervalLabel(const QString& label, int16_t basePeriodUs);

// The leading real number of a text, as the C library reads it ("12.34abc" gives 12.34, "." the point
// whatever the locale); 0 when the text starts with no number.
double TextToReal(QStringView text);
// The acceleration field, r/s², to register 24 (hundredths, truncated) and back ("%.1f").
int32_t AccelerationFromText(QStringView text);
QString AccelerationText(int16_t centi);
// The test current field, A, to register 4 (mA, truncated) and back ("%.2f").
int32_t CurrentFromText(QStringView text);
QString CurrentText(int16_t milliamperes);

// The absolute position command and feedback of a block read of registers 183 to 186.
struct PositionReadout
{
    int32_t command = 0;
    int32_t feedback = 0;
};
// Nothing unless the read succeeded with a reply of 13 to 21 bytes (8 data bytes at least).
std::optional<PositionReadout> DecodePositionReadout(const BlockRead& read);

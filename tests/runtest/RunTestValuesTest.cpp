// The run-test page's values: defaults for values out of range, the channel table, the track times,
// the panels' numbers in text and the position read-out.
#include "RunTestValues.h"

#include <gtest/gtest.h>

namespace {

// Read hands the tested functions the signed value as a raw 16-bit register word with a successful
// status, so -1 arrives as 0xFFFF and each function must decide the sign itself.
RegisterRead Read(int16_t value)
{
    return {uint16_t(value), LinkStatus::Success()};
}

// FailedRead is a read that timed out and carries a zero word.
RegisterRead FailedRead()
{
    return {0, LinkStatus::Failure(LinkError::Timeout, QStringLiteral("no reply"))};
}

// A block-read reply of `length` bytes whose data bytes count up from 1.
BlockRead Reply(size_t length)
{
    // Bytes 3 up to length - 3 count up from 1, and the first three and last two bytes stay zero;
    // for length 13, bytes 3..10 hold 1..8.
    BlockRead read;
    read.frame.resize(length);
    for (size_t i = 3; i + 2 < length; ++i)
        read.frame[i] = uint8_t(i - 2);
    return read;
}

TEST(RunTestValues, OutOfRangeValuesFallBackToTheirDefaults)
{
    // Scope points accept 200 through 2048; 2049, a negative word and a failed read all give the
    // default 200.
    EXPECT_EQ(ScopePointsFrom(Read(200)), 200);
    EXPECT_EQ(ScopePointsFrom(Read(201)), 201);
    EXPECT_EQ(ScopePointsFrom(Read(2048)), 2048);
    EXPECT_EQ(ScopePointsFrom(Read(2049)), 200);
    EXPECT_EQ(ScopePointsFrom(Read(-1)), 200);
    EXPECT_EQ(ScopePointsFrom(FailedRead()), 200);
    EXPECT_EQ(BasePeriodFrom(Read(0)), 100);
    EXPECT_EQ(BasePeriodFrom(Read(250)), 250);
    EXPECT_EQ(BasePeriodFrom(FailedRead()), 100);
    // A negative interval such as -3 falls back to 1, while 4 is kept.
    EXPECT_EQ(SampleIntervalFrom(Read(-3)), 1);
    EXPECT_EQ(SampleIntervalFrom(Read(4)), 4);
    // Track times are ten times the word; 5000 gives 50000, which does not fit a signed 16-bit
    // value, so the default 1000 is used, as for 65534.
    EXPECT_EQ(TrackTimeFrom(150), 1500);
    EXPECT_EQ(TrackTimeFrom(250), 2500);
    EXPECT_EQ(TrackTimeFrom(5000), 1000) << "50000 ms is negative as 16 bits";
    EXPECT_EQ(TrackTimeFrom(uint16_t(-2)), 1000);
}

TEST(RunTestValues, TrackTimesAreTheTwentyTwoEntries)
{
    // The list runs from "100" to "3000" and ends with 2000, 2500 and 3000, so an in-between value
    // such as 1230 is not offered.
    const QStringList& entries = TrackTimeEntries();
    ASSERT_EQ(entries.size(), 22);
    EXPECT_EQ(entries.front(), QStringLiteral("100"));
    EXPECT_EQ(entries[19], QStringLiteral("2000"));
    EXPECT_EQ(entries[20], QStringLiteral("2500"));
    EXPECT_EQ(entries.back(), QStringLiteral("3000"));
    EXPECT_FALSE(entries.contains(QStringLiteral("1230")));
}

TEST(RunTestValues, ChannelTableEnablesListsAndChecksBoxes)
{
    using Row = std::pair<std::array<bool, 4>, std::array<bool, 4>>;
    // Each row pairs a channel count with the enabled lists and checked boxes; -1 and 0 give the
    // same table, count 1 enables one list but checks two boxes, and counts outside -1..4 give
    // none.
    const std::pair<int16_t, Row> rows[] = {
        {-1, {{true, true, false, false}, {true, false, false, false}}},
        {0, {{true, true, false, false}, {true, false, false, false}}},
        {1, {{true, false, false, false}, {true, true, false, false}}},
        {2, {{true, true, false, false}, {true, true, false, false}}},
        {3, {{true, true, true, false}, {true, true, true, false}}},
        {4, {{true, true, true, true}, {true, true, true, true}}},
    };
    for (const auto& [count, row] : rows) {
        const std::optional<ChannelTableRow> table = ChannelTableFor(count);
        ASSERT_TRUE(table) << count;
        EXPECT_EQ(table->listEnabled, row.first) << count;
        EXPECT_EQ(table->boxChecked, row.second) << count;
    }
    EXPECT_FALSE(ChannelTableFor(5));
    EXPECT_FALSE(ChannelTableFor(-2));
}

TEST(RunTestValues, PanelNumbersReadAndShowAsTheDriveHoldsThem)
{
    // Text is scaled by 100 and truncated toward zero, so "-1.239" gives -123; leading space, an
    // exponent and trailing units still parse, and text with no number gives 0.
    EXPECT_EQ(AccelerationFromText(u"12.34"), 1234);
    EXPECT_EQ(AccelerationFromText(u"0.5"), 50);
    EXPECT_EQ(AccelerationFromText(u" 2.5e1 r/s"), 2500);
    EXPECT_EQ(AccelerationFromText(u"-1.239"), -123);
    EXPECT_EQ(AccelerationFromText(u"fast"), 0);
    // Showing divides by 100 with one decimal: 1234 gives "12.3".
    EXPECT_EQ(AccelerationText(1234), QStringLiteral("12.3"));
    // Current text is scaled by 1000, so "1000" gives 1000000, beyond 16 bits.
    EXPECT_EQ(CurrentFromText(u"1.5"), 1500);
    EXPECT_EQ(CurrentFromText(u"1000"), 1000000) << "kept to 16 bits only when written";
    EXPECT_EQ(CurrentText(250), QStringLiteral("0.25"));
    // The interval is shown in milliseconds with one decimal inside full-width parentheses: 100
    // gives 0.1, 1000 gives 1.0.
    EXPECT_EQ(SampleIntervalLabel(QStringLiteral("Sample Interval"), 100),
              QStringLiteral("Sample Interval（0.1ms）"));
    EXPECT_EQ(SampleIntervalLabel(QStringLiteral("Sample Interval"), 1000),
              QStringLiteral("Sample Interval（1.0ms）"));
}

TEST(RunTestValues, APositionReadOutNeedsEightDataBytes)
{
    // Of these lengths only 13, three leading bytes plus eight data bytes plus two, decodes; both
    // shorter and longer frames are refused.
    for (const size_t length : {6, 12, 22})
        EXPECT_FALSE(DecodePositionReadout(Reply(length))) << length;
    const std::optional<PositionReadout> position = DecodePositionReadout(Reply(13));
    ASSERT_TRUE(position);
    // The command is data bytes 3..6 read most significant first, and the feedback is bytes 7..10.
    EXPECT_EQ(position->command, 0x01020304);
    EXPECT_EQ(position->feedback, 0x05060708);
    BlockRead negative = Reply(13);
    // Four 0xFF bytes read as -1, so the command is a signed 32-bit value.
    std::fill(negative.frame.begin() + 3, negative.frame.begin() + 7, 0xFF);
    EXPECT_EQ(DecodePositionReadout(negative)->command, -1);
    BlockRead failed = Reply(13);
    // A frame of the right length is still refused when its status reports a failure.
    failed.status = LinkStatus::Failure(LinkError::BadCrc, QStringLiteral("bad CRC"));
    EXPECT_FALSE(DecodePositionReadout(failed));
}

} // namespace

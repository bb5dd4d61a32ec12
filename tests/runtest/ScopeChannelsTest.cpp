// The oscilloscope's channels: ranges, auto-ranging and unit groups, and the captures they show, shared
// rather than copied.
#include "ScopeChannels.h"
#include "Quantities.h"
#include "ScopeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ChannelRange, RangesNarrowerThanTenAreWidenedByFiveEachWay)
{
    struct Case
    {
        double minimum, maximum;
        ValueRange stored;
    };
    const Case cases[] = {
        {-5, 5, {-5, 5}}, {0, 0, {-5, 5}},        {1, 9, {-4, 14}},         {-100, 100, {-100, 100}},
        {3, -3, {-2, 2}}, {20, 29.5, {15, 34.5}}, {-1e9, 1e9, {-1e9, 1e9}}, {7, 17, {7, 17}},
    };
    for (const Case& c : cases) {
        ScopeChannels channels;
        channels.SetChannelRange(2, c.minimum, c.maximum);
        EXPECT_EQ(channels.Unzoomed().channel[1], c.stored) << c.minimum << ".." << c.maximum;
    }
}

TEST(ShowCapture, RangesGrowToTheNextTenOrHundredAboveOnePointTwoTimesTheValue)
{
    struct Case
    {
        std::vector<int16_t> values;
        double bound;
    };
    const Case cases[] = {
        {{0, 0, 0}, 5},       // the page's ±5 stays
        {{8}, 10},            // 9.6
        {{9}, 20},            // 10.8
        {{80}, 100},          // 96
        {{84}, 200},          // 100.8
        {{-84}, 200},         // the magnitude counts
        {{500}, 700},         // 600 exactly: strictly above
        {{-250}, 400},        // 300
        {{84, 10, -20}, 200}, // ranges only grow
        {{32767}, 39400},     // the extremes of a 16-bit sample
        {{-32768}, 39400},
    };
    for (const Case& c : cases) {
        TestScope scope({Quantity::SpeedCommand}, 1000, 100, 5);
        scope.Show({c.values});
        EXPECT_EQ(scope.channels.Unzoomed().channel[0], (ValueRange{-c.bound, c.bound})) << c.values.front();
    }
}

TEST(ShowCapture, SamplesRangeOneByOneAndEachChannelUnifiesAfterItsLast)
{
    // Channel 1's 24 (28.8) gives ±30, unified onto channel 2 of the same unit before its samples come;
    // its 25 (30.0 exactly) stays within ±30. Ranging both channels first and unifying once would give
    // channel 2, and then both, ±40.
    TestScope scope({Quantity::SpeedCommand, Quantity::SpeedFeedback}, 3, 100, 5);
    scope.Show({{24, 0, 0}, {25, 0, 0}});
    const ScopeLevel& level = scope.channels.Unzoomed();
    EXPECT_EQ(level.channel[0], (ValueRange{-30, 30}));
    EXPECT_EQ(level.channel[1], (ValueRange{-30, 30}));
    // Channels without a quantity end with the acceleration group's range, which only they belong to.
    EXPECT_EQ(level.channel[2], (ValueRange{-5, 5}));
    EXPECT_EQ(level.channel[3], (ValueRange{-5, 5}));
    EXPECT_EQ(scope.channels.Samples(1).size(), 3u);
    EXPECT_TRUE(scope.channels.Samples(3).empty());

    // Speed command and feedback end with the larger of their ranges.
    scope.Show({{150, 0, 0}, {40, 0, 0}});
    EXPECT_EQ(scope.channels.Unzoomed().channel[0], (ValueRange{-200, 200}));
    EXPECT_EQ(scope.channels.Unzoomed().channel[1], (ValueRange{-200, 200}));
}

TEST(UnifyRanges, ChannelsOfOneUnitShareTheLargestMaximum)
{
    struct Case
    {
        std::array<uint32_t, 4> codes;
        std::array<double, 4> maxima;
        std::array<double, 4> unified;
    };
    const Case cases[] = {
        // two position and two current channels
        {{Quantity::PositionError, Quantity::PositionFeedback, Quantity::QCurrent, Quantity::TotalCurrent},
         {100, 300, 20, 50},
         {300, 300, 50, 50}},
        // every channel in its own group
        {{Quantity::PositionCommand, Quantity::SpeedFeedback, Quantity::BusVoltage, Quantity::AccelCommand},
         {100, 300, 20, 50},
         {100, 300, 20, 50}},
        // a channel without a quantity belongs to every group, and ends with the acceleration group's range
        {{Quantity::BusVoltage, 0, Quantity::AccelFeedback, Quantity::PhaseACurrent},
         {600, 40, 30, 200},
         {600, 40, 40, 200}},
    };
    for (const Case& c : cases) {
        ScopeChannels channels;
        for (int channel = 1; channel <= 4; ++channel) {
            channels.SetChannelCode(channel, c.codes[size_t(channel - 1)]);
            channels.SetChannelRange(channel, -c.maxima[size_t(channel - 1)], c.maxima[size_t(channel - 1)]);
        }
        channels.UnifyRanges();
        for (size_t slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(channels.Unzoomed().channel[slot], (ValueRange{-c.unified[slot], c.unified[slot]}))
                << "channel " << slot + 1 << " of case " << &c - cases;
        }
    }
}

class Captures : public testing::Test
{
protected:
    // A capture of 4 samples per channel on channels 1 and 2, handed out shared.
    static SharedCapture Shared(int16_t first)
    {
        return std::make_shared<const CapturedSamples>(
            CaptureOf({Quantity::SpeedCommand, Quantity::SpeedFeedback, 0, 0},
                      {{first, int16_t(first + 1), int16_t(first + 2), int16_t(first + 3)}, {7, 7, 7, 7}}));
    }

    TestScope m_scope{{Quantity::SpeedCommand, Quantity::SpeedFeedback}, 4, 8, 100};
    ScopeChannels& m_channels = m_scope.channels;
};

TEST_F(Captures, TheCaptureIsShownAsHandedOverNotCopied)
{
    const SharedCapture capture = Shared(10);
    m_channels.ShowCapture(capture);
    EXPECT_EQ(m_channels.Capture(), capture);
    EXPECT_EQ(m_channels.Samples(1).data(), capture->Channel(0));
    EXPECT_EQ(m_channels.ValueAt(1, 3), 13);
    EXPECT_FALSE(m_channels.ValueAt(1, 4)) << "beyond the capture";
    EXPECT_FALSE(m_channels.ValueAt(3, 0)) << "no quantity on channel 3";
    // Only the first point-count samples are drawn.
    m_channels.SetPointCount(2);
    EXPECT_EQ(m_channels.Samples(1).size(), 2u);
    EXPECT_FALSE(m_channels.ValueAt(1, 2));
}

TEST_F(Captures, ThePreviousCaptureIsKeptOnlyWhenAskedAndOnlyForTheSameQuantity)
{
    const SharedCapture first = Shared(10);
    m_channels.ShowCapture(first);
    m_channels.ClearTraces();
    EXPECT_FALSE(m_channels.PreviousOf(1)) << "nothing kept unless asked";
    EXPECT_FALSE(m_channels.Capture());

    m_channels.SetKeepPrevious(true);
    m_channels.ShowCapture(first);
    m_channels.ClearTraces();
    m_channels.SetTimeRange(0, 16); // the next capture at half the time base
    m_channels.ShowCapture(Shared(20));
    const std::optional<ScopeChannels::EarlierTrace> previous = m_channels.PreviousOf(1);
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous->samples.data(), first->Channel(0)) << "the same samples, not a copy";
    EXPECT_DOUBLE_EQ(previous->indexFactor, 0.5);

    m_channels.SetChannelCode(2, Quantity::QCurrent);
    EXPECT_FALSE(m_channels.PreviousOf(2)) << "channel 2 now shows another quantity";
    EXPECT_FALSE(m_channels.PreviousOf(3));
    m_channels.SetKeepPrevious(false);
    EXPECT_FALSE(m_channels.PreviousOf(1));
}

} // namespace

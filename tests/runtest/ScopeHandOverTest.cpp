// The hand-over of a capture to the oscilloscope's channels: the unzoomed view's ranges and time span,
// which channels show, each channel's samples with the last one repeating the one before, and the
// capture taken over rather than copied.
#include "ScopeHandOver.h"
#include "Quantities.h"
#include "ScopeTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr int kPoints = 300;

// Samples are stored channel after channel, channel k's sample i at k * points + i, valued (k + 1)
// * 10 + i % 7, so channel 1 runs 10..16 and channel 4 runs 40..46.
CapturedSamples Capture(std::array<uint16_t, 4> codes, int points = kPoints)
{
    CapturedSamples capture;
    capture.samplesPerChannel = points;
    capture.block.channelCodes = codes;
    capture.samples.resize(4 * size_t(points));
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < points; ++i)
            capture.samples[size_t(k * points + i)] = int16_t((k + 1) * 10 + i % 7);
    }
    return capture;
}

class HandOver : public testing::Test
{
protected:
    // By default all four boxes are checked and the capture spans 600 ms; the capture is moved in
    // so the channels can take over its buffer.
    void Give(CapturedSamples capture, std::array<bool, 4> boxes = {true, true, true, true},
              int64_t spanMs = 600)
    {
        HandOverCapture(m_channels, std::move(capture), boxes, spanMs);
    }

    ScopeChannels m_channels;
};

TEST_F(HandOver, SamplesArriveWithTheLastRepeatingTheOneBefore)
{
    const CapturedSamples capture =
        Capture({Quantity::SpeedCommand, Quantity::SpeedFeedback, Quantity::BusVoltage, Quantity::QCurrent});
    Give(capture);
    for (int channel = 1; channel <= 4; ++channel) {
        const std::span<const int16_t> samples = m_channels.Samples(channel);
        ASSERT_EQ(samples.size(), size_t(kPoints)) << channel;
        // Every sample but the last matches the capture; the last one is checked against its
        // predecessor instead.
        for (int i = 0; i + 1 < kPoints; ++i)
            EXPECT_EQ(samples[size_t(i)], capture.Channel(channel - 1)[i]) << channel << " " << i;
        EXPECT_EQ(samples.back(), samples[kPoints - 2]) << channel;
    }
    EXPECT_EQ(m_channels.PointCount(), kPoints);
    // Time per sample is the span over the point count: 600 / 300 = 2 ms.
    EXPECT_DOUBLE_EQ(m_channels.TimePerSample(), 600.0 / kPoints);
}

TEST_F(HandOver, TheCaptureIsTakenOverNotCopied)
{
    CapturedSamples capture = Capture({Quantity::SpeedCommand, 0, 0, 0});
    // The buffer's address is taken before the move, so equal addresses afterwards show that the
    // same buffer is shown.
    const int16_t* samples = capture.samples.data();
    Give(std::move(capture));
    EXPECT_EQ(m_channels.Capture()->samples.data(), samples);
    EXPECT_EQ(m_channels.Samples(1).data(), samples);
}

TEST_F(HandOver, BoxesDecideChannels1And2WhileChannels3And4ShowWhenTheyHaveAQuantity)
{
    Give(Capture({Quantity::SpeedCommand, Quantity::SpeedFeedback, Quantity::BusVoltage, 0}),
         {true, false, false, false});
    EXPECT_TRUE(m_channels.IsChannelDrawn(1));
    EXPECT_FALSE(m_channels.IsChannelDrawn(2));
    // Channels 3 and 4 ignore their boxes: channel 3 has a quantity and is drawn, while channel 4
    // has code 0, is not drawn and gets no samples.
    EXPECT_TRUE(m_channels.IsChannelDrawn(3)) << "its box is unchecked, yet it has a quantity";
    EXPECT_FALSE(m_channels.IsChannelDrawn(4));
    EXPECT_TRUE(m_channels.Samples(4).empty());

    Give(Capture({0, Quantity::SpeedFeedback, 0, 0}));
    // With code 0, channel 1 is hidden even though its box is checked.
    EXPECT_FALSE(m_channels.IsChannelVisible(1)) << "channel 1 without quantity is hidden";
    EXPECT_TRUE(m_channels.Samples(1).empty());
    EXPECT_TRUE(m_channels.IsChannelDrawn(2));
}

TEST_F(HandOver, TheNextCaptureGetsItsOwnRangesAndSpan)
{
    Give(Capture({Quantity::SpeedCommand, 0, 0, 0}));
    // Channel 1 peaks at 16, and 1.2 × 16 = 19.2, so the range grows to ±20.
    ASSERT_EQ(m_channels.Unzoomed().channel[0], (ValueRange{-20, 20})) << "samples up to 16";

    // A capture of small values and another length: the unzoomed view takes its span and ranges.
    CapturedSamples small = Capture({Quantity::SpeedCommand, 0, 0, 0}, 100);
    // All samples at 3 give 3.6, under 5, so the next capture keeps ±5 instead of inheriting the
    // earlier ±20.
    std::fill(small.samples.begin(), small.samples.end(), int16_t(3));
    Give(std::move(small), {true, true, true, true}, 250);
    const ScopeLevel& level = m_channels.Unzoomed();
    EXPECT_EQ(level.index, (ValueRange{0, 100}));
    EXPECT_EQ(level.time, (ValueRange{0, 250}));
    EXPECT_EQ(level.channel[0], (ValueRange{-5, 5})) << "the small values keep the range of ±5";
    // 250 ms over 100 samples gives 2.5 ms per sample.
    EXPECT_DOUBLE_EQ(m_channels.TimePerSample(), 2.5);
}

} // namespace

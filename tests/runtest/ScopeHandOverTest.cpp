// The hand-over of a capture to the oscilloscope's model: the unzoomed view's ranges whatever the zoom
// was, the time span, which channels show, and each channel's samples with the last one repeating the
// one before.
#include "ScopeHandOver.h"
#include "Quantities.h"
#include "ScopeTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr int kPoints = 300;

CapturedSamples Capture(std::array<uint16_t, 4> codes)
{
    CapturedSamples capture;
    capture.samplesPerChannel = kPoints;
    capture.block.channelCodes = codes;
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < kPoints; ++i)
            capture.samples[size_t(k * kPoints + i)] = int16_t((k + 1) * 10 + i % 7);
    }
    return capture;
}

class HandOver : public testing::Test
{
protected:
    void Give(const CapturedSamples& capture, std::array<bool, 4> boxes = {true, true, true, true})
    {
        HandOverCapture(m_target, capture, boxes, 600);
    }

    ScopeModel m_model;
    ScopeModelTarget m_target{m_model};
};

TEST_F(HandOver, SamplesArriveWithTheLastRepeatingTheOneBefore)
{
    const CapturedSamples capture =
        Capture({Quantity::SpeedCommand, Quantity::SpeedFeedback, Quantity::BusVoltage, Quantity::QCurrent});
    Give(capture);
    for (int channel = 1; channel <= 4; ++channel) {
        const ScopeModel::Trace& points = m_model.Points(channel);
        ASSERT_EQ(points.size(), size_t(kPoints)) << channel;
        for (int i = 0; i + 1 < kPoints; ++i)
            EXPECT_EQ(points[size_t(i)].value, capture.Channel(channel - 1)[i]) << channel << " " << i;
        EXPECT_EQ(points.back().value, points[kPoints - 2].value) << channel;
    }
    EXPECT_EQ(m_model.PointCount(), kPoints);
    EXPECT_DOUBLE_EQ(m_model.TimePerSample(), 600.0 / kPoints);
}

TEST_F(HandOver, BoxesDecideChannels1And2WhileChannels3And4ShowWhenTheyHaveAQuantity)
{
    Give(Capture({Quantity::SpeedCommand, Quantity::SpeedFeedback, Quantity::BusVoltage, 0}),
         {true, false, false, false});
    EXPECT_TRUE(m_model.IsChannelDrawn(1));
    EXPECT_FALSE(m_model.IsChannelDrawn(2));
    EXPECT_TRUE(m_model.IsChannelDrawn(3)) << "its box is unchecked, yet it has a quantity";
    EXPECT_FALSE(m_model.IsChannelDrawn(4));
    EXPECT_TRUE(m_model.Points(4).empty());

    Give(Capture({0, Quantity::SpeedFeedback, 0, 0}));
    EXPECT_FALSE(m_model.IsChannelVisible(1)) << "channel 1 without quantity is hidden";
    EXPECT_TRUE(m_model.Points(1).empty());
    EXPECT_TRUE(m_model.IsChannelDrawn(2));
}

TEST_F(HandOver, AZoomedViewGetsTheNewCapturesRangesAtLevelZero)
{
    Give(Capture({Quantity::SpeedCommand, 0, 0, 0}));
    m_model.Layout(FixedPitchMeasure(), QSize(700, 290));
    ASSERT_EQ(m_model.ZoomIn(m_model.Plot().left + 10, m_model.Plot().top + 10, m_model.Plot().left + 200,
                             m_model.Plot().top + 100),
              ScopeModel::ZoomOutcome::ZoomedIn);
    ASSERT_EQ(m_model.Level(), 1);

    // A capture of larger values and another length: level 0 must take its span and ranges.
    CapturedSamples large = Capture({Quantity::SpeedCommand, 0, 0, 0});
    large.samplesPerChannel = 100;
    for (int i = 0; i < 100; ++i)
        large.samples[size_t(i)] = 3;
    HandOverCapture(m_target, large, {true, true, true, true}, 250);
    EXPECT_EQ(m_model.Level(), 0);
    const ScopeLevel& level = m_model.LevelAt(0);
    EXPECT_EQ(level.index, (ValueRange{0, 100}));
    EXPECT_EQ(level.time, (ValueRange{0, 250}));
    EXPECT_EQ(level.channel[0], (ValueRange{-5, 5})) << "the small values keep the range of ±5";
    EXPECT_DOUBLE_EQ(m_model.TimePerSample(), 2.5);
}

// Kept for comparison, the five latest earlier captures stay with the gains each ran with, newest
// first; a sixth pushes the oldest out, and a channel that has since changed its quantity is not
// compared with them.
TEST_F(HandOver, FiveEarlierCapturesStayWithTheGainsTheyRanWith)
{
    m_model.SetKeepPrevious(true);
    for (int k = 1; k <= 7; ++k) {
        CapturedSamples capture = Capture({Quantity::SpeedCommand, Quantity::SpeedFeedback, 0, 0});
        capture.label = QStringLiteral("KP %1").arg(k * 100);
        Give(capture);
    }
    m_model.Layout(FixedPitchMeasure(), QSize(700, 290));
    EXPECT_EQ(m_model.CaptureLabel(), QStringLiteral("KP 700"));
    EXPECT_EQ(m_model.EarlierCaptureLabels(),
              (QStringList{QStringLiteral("KP 600"), QStringLiteral("KP 500"), QStringLiteral("KP 400"),
                           QStringLiteral("KP 300"), QStringLiteral("KP 200")}));
    EXPECT_EQ(m_model.EarlierTracesOf(2).size(), 5u);

    Give(Capture({Quantity::SpeedCommand, Quantity::BusVoltage, 0, 0}));
    m_model.Layout(FixedPitchMeasure(), QSize(700, 290));
    EXPECT_EQ(m_model.EarlierTracesOf(1).size(), 5u);
    EXPECT_TRUE(m_model.EarlierTracesOf(2).empty()) << "bus voltage is no speed feedback";
    EXPECT_EQ(m_model.CaptureLabel(), QString());

    m_model.SetKeepPrevious(false);
    EXPECT_TRUE(m_model.EarlierCaptureLabels().isEmpty());
}

} // namespace

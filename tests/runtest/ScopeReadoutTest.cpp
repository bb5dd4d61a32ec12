// The cursors of the oscilloscope and the readout they produce.
#include "ScopeReadout.h"
#include "CLanguageManager.h"
#include "DesktopTest.h"
#include "Quantities.h"
#include "ScopeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Cursors : public testing::Test
{
protected:
    Cursors()
    {
        // 200 samples over 200 ms on 532 columns: channel 1 steps from 0 to 100 at sample 50 with a
        // first-order rise of 5 ms; channel 2 is a slow ramp.
        m_model = PreparedModel({Quantity::SpeedCommand, Quantity::SpeedFeedback}, 200, 200, 100);
        std::vector<float> step(200, 0);
        std::vector<float> ramp(200, 0);
        for (int i = 0; i < 200; ++i) {
            step[size_t(i)] = i < 50 ? 0.0f : float(100 * (1 - std::exp(-(i - 50) / 5.0)));
            ramp[size_t(i)] = float(i) / 3;
        }
        AddTrace(m_model, 1, step);
        AddTrace(m_model, 2, ramp);
        m_model.Layout(FixedPitchMeasure(), kScopeSize);
    }

    int ColumnOfSample(int index) const { return int(m_model.ColumnOf(index)); }

    TestSettings m_english;
    ScopeModel m_model;
};

TEST_F(Cursors, PlacedOnTheNearestSampleAndFoundNearTheirLine)
{
    m_model.PlaceCursor(ScopeCursor::A, ColumnOfSample(50));
    m_model.PlaceCursor(ScopeCursor::B, ColumnOfSample(150) + 1);
    EXPECT_EQ(m_model.Cursor(ScopeCursor::A), 50);
    EXPECT_EQ(m_model.Cursor(ScopeCursor::B), 150);
    EXPECT_EQ(m_model.CursorAt(ColumnOfSample(50) + 3), ScopeCursor::A);
    EXPECT_EQ(m_model.CursorAt(ColumnOfSample(150) - 2), ScopeCursor::B);
    EXPECT_FALSE(m_model.CursorAt(ColumnOfSample(100)));
    // Beyond the capture a cursor stays on its last sample.
    m_model.PlaceCursor(ScopeCursor::B, m_model.Plot().right + 50);
    EXPECT_EQ(m_model.Cursor(ScopeCursor::B), 199);
    m_model.RemoveCursors();
    EXPECT_FALSE(m_model.Cursor(ScopeCursor::A));
    EXPECT_TRUE(CursorReadout(m_model, 1).empty());
}

TEST_F(Cursors, ACursorOutsideAZoomedViewIsNotDrawn)
{
    m_model.PlaceCursor(ScopeCursor::A, ColumnOfSample(20));
    const PixelRect plot = m_model.Plot();
    ASSERT_EQ(m_model.ZoomIn(ColumnOfSample(100), plot.top + 10, ColumnOfSample(180), plot.bottom - 10),
              ScopeModel::ZoomOutcome::ZoomedIn);
    m_model.Layout(FixedPitchMeasure(), kScopeSize);
    EXPECT_EQ(m_model.Cursor(ScopeCursor::A), 20);
    EXPECT_FALSE(m_model.CursorColumn(ScopeCursor::A));
}

TEST_F(Cursors, TheFeedbackWhoseCommandWasCapturedIsMeasuredUnlessAnotherIsChosen)
{
    EXPECT_EQ(CommandChannelOf(m_model, 2), 1);
    EXPECT_FALSE(CommandChannelOf(m_model, 1)) << "a command follows no command";
    EXPECT_EQ(DefaultMeasuredChannel(m_model), 2);
    m_model.SetChannelVisible(2, false);
    EXPECT_EQ(DefaultMeasuredChannel(m_model), 1);
}

TEST_F(Cursors, ReadoutGivesTimesValuesAndTheStepResponseBetweenTheCursors)
{
    m_model.PlaceCursor(ScopeCursor::A, ColumnOfSample(50));
    m_model.PlaceCursor(ScopeCursor::B, ColumnOfSample(150));
    const std::vector<ReadoutLine> lines = CursorReadout(m_model, 1);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].text, QStringLiteral("A 50.00 ms   B 150.00 ms   \u0394 100.00 ms"));
    EXPECT_EQ(lines[0].channel, 0);
    EXPECT_EQ(lines[1].text, QStringLiteral("\u25B8 Speed Command(rpm)   A 0   B 100   \u0394 100"));
    EXPECT_EQ(lines[1].channel, 1);
    EXPECT_EQ(lines[2].text, QStringLiteral("Speed Feedback(rpm)   A 17   B 50   \u0394 33"));
    // The command has no command of its own: its step is measured against its settled mean.
    EXPECT_EQ(lines[3].text, QStringLiteral("\u25B8 Speed Command(rpm): against the settled mean 100.0"));
    // A first-order rise of 5 ms sampled every millisecond.
    const std::optional<StepResponse> step = MeasureStep(SamplesBetweenCursors(m_model, 1), 1);
    ASSERT_TRUE(step && step->riseTime && step->settlingTime);
    EXPECT_NEAR(*step->riseTime, 5 * std::log(9.0), 0.2);
    EXPECT_EQ(lines[4].text,
              QStringLiteral("\u25B8 Rise time %1 ms   Overshoot 0.0 %").arg(*step->riseTime, 0, 'f', 2));
    EXPECT_EQ(lines[4].channel, 1);
    EXPECT_TRUE(lines[5].text.startsWith(
        QStringLiteral("\u25B8 Settling time %1 ms   Peak 100   Mean ").arg(*step->settlingTime, 0, 'f', 2)))
        << lines[5].text.toStdString();
}

// The feedback is measured against where its command ends, and that reference is what the view draws.
TEST_F(Cursors, AFeedbackIsMeasuredAgainstItsCommandsFinalValue)
{
    m_model.PlaceCursor(ScopeCursor::A, ColumnOfSample(0));
    m_model.PlaceCursor(ScopeCursor::B, ColumnOfSample(150));
    const std::vector<ReadoutLine> lines = CursorReadout(m_model, 2);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3].text,
              QStringLiteral("\u25B8 Speed Feedback(rpm): against Speed Command(rpm), final value 100.0"));
    EXPECT_EQ(lines[3].channel, 2);
    EXPECT_EQ(ReadoutReference(m_model, 2), 100.0);
    const std::optional<StepResponse> step = MeasureChannel(m_model, 2, 0, 150);
    ASSERT_TRUE(step && step->hasStep);
    EXPECT_EQ(step->reference, StepResponse::Reference::Command);
    EXPECT_EQ(step->final, 100);
    EXPECT_FALSE(step->settlingTime) << "the ramp is at 50 when the window ends";
}

TEST_F(Cursors, AWindowOfNoiseSaysThereIsNoStep)
{
    std::vector<float> noise(200);
    uint32_t state = 7;
    for (float& sample : noise) {
        state = state * 1664525u + 1013904223u; // a fixed sequence, uniform in ±6 around 1000
        sample = float(1000 + int(state >> 28) % 13 - 6);
    }
    m_model = PreparedModel({Quantity::BusVoltage}, 200, 200, 1100);
    AddTrace(m_model, 1, noise);
    m_model.Layout(FixedPitchMeasure(), kScopeSize);
    m_model.PlaceCursor(ScopeCursor::A, ColumnOfSample(0));
    m_model.PlaceCursor(ScopeCursor::B, ColumnOfSample(199));
    const std::vector<ReadoutLine> lines = CursorReadout(m_model, 1);
    ASSERT_EQ(lines.size(), 3u) << "no rise, overshoot or settling lines";
    EXPECT_EQ(lines[2].text,
              QStringLiteral("\u25B8 Bus Voltage(0.1V): no step (not above five times the noise)"));
    EXPECT_FALSE(ReadoutReference(m_model, 1));
}

TEST_F(Cursors, OneCursorShowsItsTimeAndValuesOnly)
{
    m_model.PlaceCursor(ScopeCursor::B, ColumnOfSample(40));
    const std::vector<ReadoutLine> lines = CursorReadout(m_model, 1);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, QStringLiteral("B 40.00 ms"));
    EXPECT_EQ(lines[2].text, QStringLiteral("Speed Feedback(rpm)   B 13"));
}

} // namespace

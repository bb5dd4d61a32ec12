// The cursors of the oscilloscope and the readout they produce.
#include "ScopeReadout.h"
#include "CLanguageManager.h"
#include "DesktopTest.h"
#include "Quantities.h"
#include "ScopeCursors.h"
#include "ScopeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each test gets a two-channel scope of 200 points over 200 ms with ±100 ranges, plus its own
// cursors. Members are built in declaration order, so m_english exists before m_scope lays out.
class Cursors : public testing::Test
{
protected:
    Cursors()
    {
        // 200 samples over 200 ms on 532 columns: channel 1 steps from 0 to 1000 at sample 50 with a
        // first-order rise of 5 ms; channel 2 is a slow ramp.
        std::vector<int16_t> step(200, 0);
        std::vector<int16_t> ramp(200, 0);
        for (int i = 0; i < 200; ++i) {
            // Sample 50 gives 0, sample 55 gives 1000·(1 − e⁻¹) ≈ 632, and sample 150 rounds to
            // 1000.
            step[size_t(i)] = int16_t(i < 50 ? 0 : std::lround(1000 * (1 - std::exp(-(i - 50) / 5.0))));
            // Sample 50 gives 16.67, which rounds to 17, and sample 150 gives 50. These are the
            // readout's A 17, B 50 and Δ 33.
            ramp[size_t(i)] = int16_t(std::lround(i / 3.0));
        }
        // Channels 3 and 4 receive no samples, so their capture codes are 0.
        m_scope.Show({step, ramp});
    }

    int ColumnOfSample(int index) const { return int(Projection().ColumnOf(index)); }
    const ScopeProjection& Projection() const { return m_scope.Projection(); }
    void Place(ScopeCursor cursor, int x)
    {
        // The point count stops a cursor at the last sample (199) when x lies beyond the capture.
        m_cursors.Place(cursor, x, Projection(), m_scope.channels.PointCount());
    }
    std::vector<ReadoutLine> Readout(std::optional<int> measured) const
    {
        // measured picks the channel marked ▸ whose step response is appended.
        return CursorReadout(m_scope.channels, m_cursors, m_scope.zoom.Level(), measured);
    }

    TestSettings m_english;
    TestScope m_scope{{Quantity::SpeedCommand, Quantity::SpeedFeedback}, 200, 200, 100};
    ScopeCursors m_cursors;
};

TEST_F(Cursors, PlacedOnTheNearestSampleAndFoundNearTheirLine)
{
    Place(ScopeCursor::A, ColumnOfSample(50));
    // There are 2.66 columns per sample, so one column to the right is still nearest sample 150.
    Place(ScopeCursor::B, ColumnOfSample(150) + 1);
    EXPECT_EQ(m_cursors.Cursor(ScopeCursor::A), 50);
    EXPECT_EQ(m_cursors.Cursor(ScopeCursor::B), 150);
    EXPECT_EQ(m_cursors.At(ColumnOfSample(50) + 3, Projection()), ScopeCursor::A);
    EXPECT_EQ(m_cursors.At(ColumnOfSample(150) - 2, Projection()), ScopeCursor::B);
    // Sample 100's column lies far from both cursor lines.
    EXPECT_FALSE(m_cursors.At(ColumnOfSample(100), Projection()));
    // Beyond the capture a cursor stays on its last sample.
    Place(ScopeCursor::B, m_scope.Plot().right + 50);
    EXPECT_EQ(m_cursors.Cursor(ScopeCursor::B), 199);
    m_cursors.Remove();
    EXPECT_FALSE(m_cursors.Cursor(ScopeCursor::A));
    EXPECT_TRUE(Readout(1).empty());
}

TEST_F(Cursors, ACursorOutsideAZoomedViewIsNotDrawn)
{
    Place(ScopeCursor::A, ColumnOfSample(20));
    const PixelRect plot = m_scope.Plot();
    ASSERT_EQ(m_scope.ZoomIn(ColumnOfSample(100), plot.top + 10, ColumnOfSample(180), plot.bottom - 10),
              ZoomOutcome::ZoomedIn);
    // Relaying out lets Projection reflect level 1. Sample 20 then lies outside the view, so it
    // has no column, yet the cursor keeps its index.
    m_scope.LayOut();
    EXPECT_EQ(m_cursors.Cursor(ScopeCursor::A), 20);
    EXPECT_FALSE(m_cursors.Column(ScopeCursor::A, Projection()));
}

TEST_F(Cursors, NothingIsPlacedWithoutAPlot)
{
    // A 60 × 40 client leaves no plot, so placement and the nearest-channel search both come up
    // empty.
    m_scope.LayOut(QSize(60, 40));
    Place(ScopeCursor::A, 30);
    EXPECT_FALSE(m_cursors.Cursor(ScopeCursor::A));
    EXPECT_FALSE(ChannelNearest(m_scope.channels, Projection(), {30, 20}));
}

TEST_F(Cursors, TheChannelNearestThePointerIsMeasured)
{
    const int x = ColumnOfSample(120);
    const ScopeChannels& channels = m_scope.channels;
    // At sample 120, channel 1 is near 1000 and the ramp is 40. Each pointer sits a few rows off
    // its own trace.
    EXPECT_EQ(ChannelNearest(channels, Projection(), {x, int(Projection().RowOf(1, 1000)) + 3}), 1);
    EXPECT_EQ(ChannelNearest(channels, Projection(), {x, int(Projection().RowOf(2, 40)) + 2}), 2);
    m_scope.channels.SetChannelVisible(2, false);
    // The hidden channel 2 is skipped even with the pointer right on its row.
    EXPECT_EQ(ChannelNearest(channels, Projection(), {x, int(Projection().RowOf(2, 30))}), 1);
}

TEST_F(Cursors, ReadoutGivesTimesValuesAndTheStepResponseBetweenTheCursors)
{
    Place(ScopeCursor::A, ColumnOfSample(50));
    Place(ScopeCursor::B, ColumnOfSample(150));
    const std::vector<ReadoutLine> lines = Readout(1);
    // The lines are: times, channel 1, channel 2, rise and overshoot, then settling, peak and
    // mean.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].text, QStringLiteral("A 50.00 ms   B 150.00 ms   \u0394 100.00 ms"));
    EXPECT_EQ(lines[0].channel, 0);
    EXPECT_EQ(lines[1].text, QStringLiteral("\u25B8 Speed Command(rpm)   A 0   B 1000   \u0394 1000"));
    EXPECT_EQ(lines[1].channel, 1);
    EXPECT_EQ(lines[2].text, QStringLiteral("Speed Feedback(rpm)   A 17   B 50   \u0394 33"));
    // A first-order rise of 5 ms sampled every millisecond.
    const std::vector<double> between = SamplesBetweenCursors(m_scope.channels, m_cursors, 1);
    // Samples 50 to 150 inclusive make 101.
    ASSERT_EQ(between.size(), 101u);
    const std::optional<StepResponse> step = MeasureStep(between, 1);
    ASSERT_TRUE(step && step->riseTime && step->settlingTime);
    // The 10 % to 90 % rise of a first-order response is τ·ln 9 = 5 · 2.197 ≈ 11 ms.
    EXPECT_NEAR(*step->riseTime, 5 * std::log(9.0), 0.2);
    EXPECT_EQ(lines[3].text,
              QStringLiteral("\u25B8 Rise time %1 ms   Overshoot 0.0 %").arg(*step->riseTime, 0, 'f', 2));
    EXPECT_EQ(lines[3].channel, 1);
    // Only the prefix is compared, so the mean's digits stay unchecked.
    EXPECT_TRUE(lines[4].text.startsWith(
        QStringLiteral("\u25B8 Settling time %1 ms   Peak 1000   Mean ").arg(*step->settlingTime, 0, 'f', 2)))
        << lines[4].text.toStdString();
}

TEST_F(Cursors, OneCursorShowsItsTimeAndValuesOnly)
{
    Place(ScopeCursor::B, ColumnOfSample(40));
    const std::vector<ReadoutLine> lines = Readout(1);
    // With one cursor there is no Δ and no step lines: one time line and one line per channel.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, QStringLiteral("B 40.00 ms"));
    EXPECT_EQ(lines[2].text, QStringLiteral("Speed Feedback(rpm)   B 13"));
}

} // namespace

// The oscilloscope's ranges, auto-ranging and unit groups, and its zoom stack with the zoom box.
#include "ScopeModel.h"
#include "Quantities.h"
#include "ScopeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Outcome = ScopeModel::ZoomOutcome;

TEST(ChannelRange, LevelZeroWidensRangesNarrowerThanTen)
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
        ScopeModel model;
        model.SetChannelRange(2, c.minimum, c.maximum);
        EXPECT_EQ(model.LevelAt(0).channel[1], c.stored) << c.minimum << ".." << c.maximum;
    }
}

TEST(AddPoint, RangesGrowToTheNextTenOrHundredAboveOnePointTwoTimesTheValue)
{
    struct Case
    {
        std::vector<float> values;
        double bound;
    };
    const Case cases[] = {
        {{0, 0, 0}, 5},       // the page's ±5 stays
        {{8}, 10},            // 9.6
        {{8.4f}, 20},         // 10.08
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
        ScopeModel model = PreparedModel({Quantity::SpeedCommand}, 1000, 100, 5);
        AddTrace(model, 1, c.values);
        EXPECT_EQ(model.LevelAt(0).channel[0], (ValueRange{-c.bound, c.bound})) << c.values.front();
    }
}

TEST(AddPoint, TheLastPointOfAChannelUnifiesAndAsksForARedraw)
{
    ScopeModel model = PreparedModel({Quantity::SpeedCommand, Quantity::SpeedFeedback}, 3, 100, 5);
    EXPECT_FALSE(model.AddPoint(1, 0, 150));
    EXPECT_FALSE(model.AddPoint(1, 1, 0));
    EXPECT_TRUE(model.AddPoint(1, 2, 0));
    EXPECT_FALSE(model.AddPoint(2, 0, 40));
    EXPECT_FALSE(model.AddPoint(2, 1, 0));
    EXPECT_TRUE(model.AddPoint(2, 2, 0));
    // Speed command and feedback share the larger range; channels without a quantity end with the
    // acceleration group's, which only they belong to.
    const ScopeLevel& level = model.LevelAt(0);
    EXPECT_EQ(level.channel[0], (ValueRange{-200, 200}));
    EXPECT_EQ(level.channel[1], (ValueRange{-200, 200}));
    EXPECT_EQ(level.channel[2], (ValueRange{-5, 5}));
    EXPECT_EQ(level.channel[3], (ValueRange{-5, 5}));
    EXPECT_EQ(model.Points(1).size(), 3u);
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
        ScopeModel model;
        for (int channel = 1; channel <= 4; ++channel) {
            model.SetChannelCode(channel, c.codes[size_t(channel - 1)]);
            model.SetChannelRange(channel, -c.maxima[size_t(channel - 1)], c.maxima[size_t(channel - 1)]);
        }
        model.UnifyRanges();
        for (size_t slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(model.LevelAt(0).channel[slot], (ValueRange{-c.unified[slot], c.unified[slot]}))
                << "channel " << slot + 1 << " of case " << &c - cases;
        }
    }
}

// The prepared model at 700 × 290 with the fixed-pitch measure: labels of four characters are 28 pixels
// wide, so the margins are 28 + 28 + 3·7 on the left, 28 + 28 + 5·7 on the right, 14 on top and
// 3·14 below; the plot's 234 rows lose 4 + 10 at the top.
constexpr PixelRect kPlot{77, 28, 609, 248};

// 200 samples over the plot's 532 columns, channel 1 ±range over its 220 rows, channel 2 ±500.
ScopeModel ZoomableModel(int64_t timeSpanMs = 200, double range = 100)
{
    ScopeModel model =
        PreparedModel({Quantity::SpeedCommand, Quantity::SpeedFeedback}, 200, timeSpanMs, range);
    model.SetChannelRange(2, -500, 500);
    model.Layout(FixedPitchMeasure(), kScopeSize);
    return model;
}

TEST(Zoom, TheBoxBecomesTheNextLevelWithChannelsScaledLikeChannelOne)
{
    ScopeModel model = ZoomableModel();
    ASSERT_EQ(model.Plot(), kPlot);
    // A quarter to a half of the width (samples 50 to 100), a tenth to four tenths of the height
    // (channel 1 from 80 down to 20).
    EXPECT_EQ(model.ZoomIn(kPlot.left + 133, kPlot.top + 22, kPlot.left + 266, kPlot.top + 88),
              Outcome::ZoomedIn);
    ASSERT_EQ(model.Level(), 1);
    const ScopeLevel& level = model.CurrentLevel();
    EXPECT_DOUBLE_EQ(level.index.minimum, 50);
    EXPECT_DOUBLE_EQ(level.index.maximum, 100);
    EXPECT_DOUBLE_EQ(level.time.minimum, 50);
    EXPECT_DOUBLE_EQ(level.time.maximum, 100);
    EXPECT_NEAR(level.channel[0].minimum, 20, 1e-9);
    EXPECT_NEAR(level.channel[0].maximum, 80, 1e-9);
    EXPECT_NEAR(level.channel[1].minimum, 100, 1e-9); // -500 · 20 / -100
    EXPECT_NEAR(level.channel[1].maximum, 400, 1e-9); //  500 · 80 / 100
    EXPECT_EQ(model.LevelAt(0).channel[0], (ValueRange{-100, 100}));
}

TEST(Zoom, TheTimeSpanIsCutToWholeTensOfMilliseconds)
{
    ScopeModel model = ZoomableModel();
    // Samples 50 to 107: 57 ms become 50, and the index range follows.
    ASSERT_EQ(model.ZoomIn(kPlot.left + 133, kPlot.top + 22, kPlot.left + 285, kPlot.top + 88),
              Outcome::ZoomedIn);
    const ScopeLevel& level = model.CurrentLevel();
    EXPECT_DOUBLE_EQ(level.time.minimum, 50);
    EXPECT_DOUBLE_EQ(level.time.maximum, 100);
    EXPECT_DOUBLE_EQ(level.index.maximum, 100);
}

TEST(Zoom, RefusalsLeaveEveryLevelAsItWas)
{
    struct Case
    {
        const char* what;
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        // 20 pixels are 7.5 ms: no whole ten
        {"time span under 10 ms", kPlot.left + 133, kPlot.top + 22, kPlot.left + 153, kPlot.top + 88},
        // zero height: channel 1's span is empty
        {"empty channel span", kPlot.left + 133, kPlot.top + 22, kPlot.left + 266, kPlot.top + 22},
    };
    for (const Case& c : cases) {
        ScopeModel model = ZoomableModel();
        const ScopeLevel before = model.LevelAt(1);
        EXPECT_EQ(model.ZoomIn(c.x1, c.y1, c.x2, c.y2), Outcome::Refused) << c.what;
        EXPECT_EQ(model.Level(), 0) << c.what;
        EXPECT_TRUE(model.HasZoomed()) << c.what;
        EXPECT_EQ(model.LevelAt(1).index, before.index) << c.what;
        EXPECT_EQ(model.LevelAt(1).channel, before.channel) << c.what;
    }
}

TEST(Zoom, ALevelWithAChannelOneBoundOfZeroCannotBeZoomedFrom)
{
    // ±110 over 220 rows: one unit a row, so the middle row is exactly 0.
    ScopeModel model = ZoomableModel(200, 110);
    ASSERT_EQ(model.Plot(), kPlot);
    // The box's lower edge on the zero line: level 1 shows channel 1 from 0 to 88.
    ASSERT_EQ(model.ZoomIn(kPlot.left + 133, kPlot.top + 22, kPlot.left + 266, kPlot.top + 110),
              Outcome::ZoomedIn);
    ASSERT_EQ(model.CurrentLevel().channel[0].minimum, 0);
    model.Layout(FixedPitchMeasure(), kScopeSize);
    EXPECT_EQ(model.ZoomIn(kPlot.left + 100, kPlot.top + 50, kPlot.left + 400, kPlot.top + 150),
              Outcome::Refused);
    EXPECT_EQ(model.Level(), 1);
}

TEST(Zoom, FourteenLevelsDeepTheFifteenthIsRefused)
{
    // A long time base keeps every level's span above 10 ms; boxes in the upper half keep channel 1
    // away from zero.
    ScopeModel model = PreparedModel({Quantity::SpeedCommand}, 200, 10'000'000, 100);
    for (int level = 1; level <= 14; ++level) {
        model.Layout(FixedPitchMeasure(), kScopeSize);
        const PixelRect plot = model.Plot();
        ASSERT_EQ(model.ZoomIn(plot.left + plot.Width() / 4, plot.top + plot.Height() / 10,
                               plot.left + plot.Width() * 3 / 4, plot.top + plot.Height() * 4 / 10),
                  Outcome::ZoomedIn)
            << "level " << level;
        EXPECT_EQ(model.Level(), level);
        EXPECT_EQ(std::fmod(model.CurrentLevel().time.Span(), 10), 0);
    }
    model.Layout(FixedPitchMeasure(), kScopeSize);
    const PixelRect plot = model.Plot();
    EXPECT_EQ(model.ZoomIn(plot.left + 10, plot.top + 10, plot.right - 10, plot.bottom - 10),
              Outcome::Refused);
    EXPECT_EQ(model.Level(), 14);
}

TEST(ZoomBox, ADragWiderAndTallerThanFivePixelsZoomsAClickStepsBackAfterAZoom)
{
    ScopeModel model = ZoomableModel(200'000);
    const QPoint start(kPlot.left + 100, kPlot.top + 30);

    // A click at level 0 does nothing.
    ASSERT_TRUE(model.PressZoomBox(start));
    EXPECT_EQ(model.ReleaseZoomBox(start + QPoint(5, 5)), Outcome::None);
    EXPECT_EQ(model.Level(), 0);
    EXPECT_FALSE(model.IsZoomBoxActive());

    // 6 pixels both ways is a box.
    for (int level = 1; level <= 3; ++level) {
        model.Layout(FixedPitchMeasure(), kScopeSize);
        ASSERT_TRUE(model.PressZoomBox(start));
        EXPECT_TRUE(model.DragZoomBox(start + QPoint(200, 100)));
        EXPECT_EQ(model.ReleaseZoomBox(start + QPoint(200, 100)), Outcome::ZoomedIn);
        EXPECT_EQ(model.Level(), level);
    }
    // A box of 5 pixels one way is a click: back one level.
    ASSERT_TRUE(model.PressZoomBox(start));
    EXPECT_EQ(model.ReleaseZoomBox(start + QPoint(100, 5)), Outcome::SteppedBack);
    EXPECT_EQ(model.Level(), 2);
}

TEST(ZoomBox, AClickAfterARefusedFirstZoomAtLevelZeroStaysThere)
{
    ScopeModel model = ZoomableModel();
    ASSERT_EQ(model.ZoomIn(kPlot.left + 133, kPlot.top + 22, kPlot.left + 153, kPlot.top + 88),
              Outcome::Refused);
    ASSERT_TRUE(model.PressZoomBox({kPlot.left + 100, kPlot.top + 30}));
    EXPECT_EQ(model.ReleaseZoomBox({kPlot.left + 100, kPlot.top + 30}), Outcome::None);
    EXPECT_EQ(model.Level(), 0);
}

TEST(ZoomBox, EdgesSnapWithinNinePixelsAndTheBoxStopsAtThePlot)
{
    ScopeModel model = ZoomableModel();
    struct Press
    {
        int x;
        int startX;
    };
    for (const Press press : {Press{kPlot.left + 9, kPlot.left}, Press{kPlot.left + 10, kPlot.left + 10}}) {
        ASSERT_TRUE(model.PressZoomBox({press.x, kPlot.top + 50}));
        EXPECT_EQ(model.ZoomBox().left(), press.startX) << press.x;
        model.ReleaseZoomBox({-1, -1});
    }

    ASSERT_TRUE(model.PressZoomBox({kPlot.left + 100, kPlot.top + 50}));
    model.DragZoomBox({kPlot.right - 9, kPlot.top + 80});
    EXPECT_EQ(model.ZoomBox().right(), kPlot.right);
    model.DragZoomBox({kPlot.right - 10, kPlot.top + 80});
    EXPECT_EQ(model.ZoomBox().right(), kPlot.right - 10);
    // Below the plot: the end stops at the bottom edge and keeps its x.
    model.DragZoomBox({kPlot.left + 150, kPlot.bottom + 40});
    EXPECT_EQ(model.ZoomBox(),
              QRect(QPoint(kPlot.left + 100, kPlot.top + 50), QPoint(kPlot.right - 10, kPlot.bottom)));
    // Up and left beyond the plot: both coordinates stop at the edges.
    model.DragZoomBox({kPlot.left - 30, kPlot.top - 30});
    EXPECT_EQ(model.ZoomBox(),
              QRect(QPoint(kPlot.left, kPlot.top), QPoint(kPlot.left + 100, kPlot.top + 50)));
    // Released outside the plot, the box goes away without a zoom.
    EXPECT_EQ(model.ReleaseZoomBox({kPlot.left - 30, kPlot.top - 30}), Outcome::None);
    EXPECT_FALSE(model.IsZoomBoxActive());
    EXPECT_EQ(model.Level(), 0);
}

TEST(ZoomBox, APressOutsideThePlotStartsNoBox)
{
    ScopeModel model = ZoomableModel();
    EXPECT_FALSE(model.PressZoomBox({kPlot.left - 20, kPlot.top + 50}));
    EXPECT_FALSE(model.IsZoomBoxActive());
    EXPECT_FALSE(model.DragZoomBox({kPlot.left + 50, kPlot.top + 80}));
}

TEST(LongCaptures, TimesBeyondThirtyTwoBitsKeepTheirValue)
{
    // A sample interval of 65535 × 32767 µs over 2048 samples: about 4.4 · 10^9 ms.
    const int64_t span = int64_t(65535) * 32767 * 2048 / 1000;
    ASSERT_GT(span, int64_t(1) << 32);
    ScopeModel model = PreparedModel({Quantity::SpeedCommand}, 2048, span, 100);
    AddTrace(model, 1, std::vector<float>(2048, 32767));
    const ScopeFrame frame = model.Layout(FixedPitchMeasure(), kScopeSize);
    bool found = false;
    for (const ScopeText& text : frame.texts)
        found = found || text.text == QString::number(span);
    EXPECT_TRUE(found) << "the time axis ends at " << span;

    const PixelRect plot = model.Plot();
    ASSERT_EQ(model.ZoomIn(plot.left, plot.top + 10, plot.left + plot.Width() / 2, plot.top + 60),
              Outcome::ZoomedIn);
    const ValueRange time = model.CurrentLevel().time;
    EXPECT_GT(time.Span(), double(int64_t(1) << 31));
    EXPECT_EQ(std::fmod(time.Span(), 10), 0);
}

} // namespace

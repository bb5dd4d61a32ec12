// The oscilloscope's zoom stack and the zoom box drawn with the mouse.
#include "ScopeZoom.h"
#include "Quantities.h"
#include "ScopeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using Outcome = ZoomOutcome;

// The parts with the zoom box, released as the view releases it: a box released inside the plot is
// selected on the zoom stack.
struct BoxedScope : TestScope
{
    using TestScope::TestScope;

    bool Press(QPoint point) { return box.Press(point, Plot()); }
    bool Drag(QPoint point) { return box.Drag(point, Plot()); }
    Outcome Release(QPoint point)
    {
        const std::optional<QRect> released = box.Release(point, Plot());
        return released ? zoom.Select(*released, Projection(), channels.TimePerSample()) : Outcome::None;
    }

    ZoomBox box;
};

// The prepared scope at 700 × 290 with the fixed-pitch measure: labels of four characters are 28 pixels
// wide, so the margins are 28 + 28 + 3·7 on the left, 28 + 28 + 5·7 on the right, 14 on top and
// 3·14 below; the plot's 234 rows lose 4 + 10 at the top.
constexpr PixelRect kPlot{77, 28, 609, 248};

// 200 samples over the plot's 532 columns, channel 1 ±range over its 220 rows, channel 2 ±500.
BoxedScope ZoomableScope(int64_t timeSpanMs = 200, double range = 100)
{
    BoxedScope scope({Quantity::SpeedCommand, Quantity::SpeedFeedback}, 200, timeSpanMs, range);
    scope.channels.SetChannelRange(2, -500, 500);
    scope.LayOut();
    return scope;
}

TEST(Zoom, TheBoxBecomesTheNextLevelWithChannelsScaledLikeChannelOne)
{
    BoxedScope scope = ZoomableScope();
    ASSERT_EQ(scope.Plot(), kPlot);
    // A quarter to a half of the width (samples 50 to 100), a tenth to four tenths of the height
    // (channel 1 from 80 down to 20).
    EXPECT_EQ(scope.ZoomIn(kPlot.left + 133, kPlot.top + 22, kPlot.left + 266, kPlot.top + 88),
              Outcome::ZoomedIn);
    ASSERT_EQ(scope.zoom.Level(), 1);
    const ScopeLevel& level = scope.Shown();
    EXPECT_DOUBLE_EQ(level.index.minimum, 50);
    EXPECT_DOUBLE_EQ(level.index.maximum, 100);
    EXPECT_DOUBLE_EQ(level.time.minimum, 50);
    EXPECT_DOUBLE_EQ(level.time.maximum, 100);
    EXPECT_NEAR(level.channel[0].minimum, 20, 1e-9);
    EXPECT_NEAR(level.channel[0].maximum, 80, 1e-9);
    EXPECT_NEAR(level.channel[1].minimum, 100, 1e-9); // -500 · 20 / -100
    EXPECT_NEAR(level.channel[1].maximum, 400, 1e-9); //  500 · 80 / 100
    EXPECT_EQ(scope.channels.Unzoomed().channel[0], (ValueRange{-100, 100}));
}

TEST(Zoom, TheTimeSpanIsCutToWholeTensOfMilliseconds)
{
    BoxedScope scope = ZoomableScope();
    // Samples 50 to 107: 57 ms become 50, and the index range follows.
    ASSERT_EQ(scope.ZoomIn(kPlot.left + 133, kPlot.top + 22, kPlot.left + 285, kPlot.top + 88),
              Outcome::ZoomedIn);
    const ScopeLevel& level = scope.Shown();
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
        BoxedScope scope = ZoomableScope();
        EXPECT_EQ(scope.ZoomIn(c.x1, c.y1, c.x2, c.y2), Outcome::Refused) << c.what;
        EXPECT_EQ(scope.zoom.Level(), 0) << c.what;
        EXPECT_TRUE(scope.zoom.HasZoomed()) << c.what;
        EXPECT_EQ(scope.Shown(), scope.channels.Unzoomed()) << c.what;
    }
}

TEST(Zoom, ALevelWithAChannelOneBoundOfZeroCannotBeZoomedFrom)
{
    // ±110 over 220 rows: one unit a row, so the middle row is exactly 0.
    BoxedScope scope = ZoomableScope(200, 110);
    ASSERT_EQ(scope.Plot(), kPlot);
    // The box's lower edge on the zero line: level 1 shows channel 1 from 0 to 88.
    ASSERT_EQ(scope.ZoomIn(kPlot.left + 133, kPlot.top + 22, kPlot.left + 266, kPlot.top + 110),
              Outcome::ZoomedIn);
    ASSERT_EQ(scope.Shown().channel[0].minimum, 0);
    scope.LayOut();
    EXPECT_EQ(scope.ZoomIn(kPlot.left + 100, kPlot.top + 50, kPlot.left + 400, kPlot.top + 150),
              Outcome::Refused);
    EXPECT_EQ(scope.zoom.Level(), 1);
}

TEST(Zoom, FourteenLevelsDeepTheFifteenthIsRefused)
{
    // A long time base keeps every level's span above 10 ms; boxes in the upper half keep channel 1
    // away from zero.
    TestScope scope({Quantity::SpeedCommand}, 200, 10'000'000, 100);
    for (int level = 1; level <= 14; ++level) {
        scope.LayOut();
        const PixelRect plot = scope.Plot();
        ASSERT_EQ(scope.ZoomIn(plot.left + plot.Width() / 4, plot.top + plot.Height() / 10,
                               plot.left + plot.Width() * 3 / 4, plot.top + plot.Height() * 4 / 10),
                  Outcome::ZoomedIn)
            << "level " << level;
        EXPECT_EQ(scope.zoom.Level(), level);
        EXPECT_EQ(std::fmod(scope.Shown().time.Span(), 10), 0);
    }
    scope.LayOut();
    const PixelRect plot = scope.Plot();
    EXPECT_EQ(scope.ZoomIn(plot.left + 10, plot.top + 10, plot.right - 10, plot.bottom - 10),
              Outcome::Refused);
    EXPECT_EQ(scope.zoom.Level(), 14);
}

TEST(ZoomBox, ADragWiderAndTallerThanFivePixelsZoomsAClickStepsBackAfterAZoom)
{
    BoxedScope scope = ZoomableScope(200'000);
    const QPoint start(kPlot.left + 100, kPlot.top + 30);

    // A click at level 0 does nothing.
    ASSERT_TRUE(scope.Press(start));
    EXPECT_EQ(scope.Release(start + QPoint(5, 5)), Outcome::None);
    EXPECT_EQ(scope.zoom.Level(), 0);
    EXPECT_FALSE(scope.box.IsActive());

    // 6 pixels both ways is a box.
    for (int level = 1; level <= 3; ++level) {
        scope.LayOut();
        ASSERT_TRUE(scope.Press(start));
        EXPECT_TRUE(scope.Drag(start + QPoint(200, 100)));
        EXPECT_EQ(scope.Release(start + QPoint(200, 100)), Outcome::ZoomedIn);
        EXPECT_EQ(scope.zoom.Level(), level);
    }
    // A box of 5 pixels one way is a click: back one level.
    ASSERT_TRUE(scope.Press(start));
    EXPECT_EQ(scope.Release(start + QPoint(100, 5)), Outcome::SteppedBack);
    EXPECT_EQ(scope.zoom.Level(), 2);
}

TEST(ZoomBox, AClickAfterARefusedFirstZoomAtLevelZeroStaysThere)
{
    BoxedScope scope = ZoomableScope();
    ASSERT_EQ(scope.ZoomIn(kPlot.left + 133, kPlot.top + 22, kPlot.left + 153, kPlot.top + 88),
              Outcome::Refused);
    ASSERT_TRUE(scope.Press({kPlot.left + 100, kPlot.top + 30}));
    EXPECT_EQ(scope.Release({kPlot.left + 100, kPlot.top + 30}), Outcome::None);
    EXPECT_EQ(scope.zoom.Level(), 0);
}

TEST(ZoomBox, EdgesSnapWithinNinePixelsAndTheBoxStopsAtThePlot)
{
    BoxedScope scope = ZoomableScope();
    struct Press
    {
        int x;
        int startX;
    };
    for (const Press press : {Press{kPlot.left + 9, kPlot.left}, Press{kPlot.left + 10, kPlot.left + 10}}) {
        ASSERT_TRUE(scope.Press({press.x, kPlot.top + 50}));
        EXPECT_EQ(scope.box.Box().left(), press.startX) << press.x;
        scope.Release({-1, -1});
    }

    ASSERT_TRUE(scope.Press({kPlot.left + 100, kPlot.top + 50}));
    scope.Drag({kPlot.right - 9, kPlot.top + 80});
    EXPECT_EQ(scope.box.Box().right(), kPlot.right);
    scope.Drag({kPlot.right - 10, kPlot.top + 80});
    EXPECT_EQ(scope.box.Box().right(), kPlot.right - 10);
    // Below the plot: the end stops at the bottom edge and keeps its x.
    scope.Drag({kPlot.left + 150, kPlot.bottom + 40});
    EXPECT_EQ(scope.box.Box(),
              QRect(QPoint(kPlot.left + 100, kPlot.top + 50), QPoint(kPlot.right - 10, kPlot.bottom)));
    // Up and left beyond the plot: both coordinates stop at the edges.
    scope.Drag({kPlot.left - 30, kPlot.top - 30});
    EXPECT_EQ(scope.box.Box(),
              QRect(QPoint(kPlot.left, kPlot.top), QPoint(kPlot.left + 100, kPlot.top + 50)));
    // Released outside the plot, the box goes away without a zoom.
    EXPECT_EQ(scope.Release({kPlot.left - 30, kPlot.top - 30}), Outcome::None);
    EXPECT_FALSE(scope.box.IsActive());
    EXPECT_EQ(scope.zoom.Level(), 0);
}

TEST(ZoomBox, APressOutsideThePlotStartsNoBox)
{
    BoxedScope scope = ZoomableScope();
    EXPECT_FALSE(scope.Press({kPlot.left - 20, kPlot.top + 50}));
    EXPECT_FALSE(scope.box.IsActive());
    EXPECT_FALSE(scope.Drag({kPlot.left + 50, kPlot.top + 80}));
    // Released inside all the same, it zooms into the box from the plot's top-left corner.
    EXPECT_EQ(scope.Release({kPlot.left + 266, kPlot.top + 110}), Outcome::ZoomedIn);
    EXPECT_DOUBLE_EQ(scope.Shown().index.minimum, 0);
    EXPECT_DOUBLE_EQ(scope.Shown().channel[0].maximum, 100);
}

TEST(LongCaptures, TimesBeyondThirtyTwoBitsKeepTheirValue)
{
    // A sample interval of 65535 × 32767 µs over 2048 samples: about 4.4 · 10^9 ms.
    const int64_t span = int64_t(65535) * 32767 * 2048 / 1000;
    ASSERT_GT(span, int64_t(1) << 32);
    TestScope scope({Quantity::SpeedCommand}, 2048, span, 100);
    scope.Show({std::vector<int16_t>(2048, 32767)});
    const ScopeFrame frame = scope.LayOut();
    bool found = false;
    for (const ScopeText& text : frame.texts)
        found = found || text.text == QString::number(span);
    EXPECT_TRUE(found) << "the time axis ends at " << span;

    const PixelRect plot = scope.Plot();
    ASSERT_EQ(scope.ZoomIn(plot.left, plot.top + 10, plot.left + plot.Width() / 2, plot.top + 60),
              Outcome::ZoomedIn);
    const ValueRange time = scope.Shown().time;
    EXPECT_GT(time.Span(), double(int64_t(1) << 31));
    EXPECT_EQ(std::fmod(time.Span(), 10), 0);
}

} // namespace

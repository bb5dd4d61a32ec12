// The redraw arithmetic: subdivisions, label formats, margins, the grid and where labels and titles go.
#include "ScopeLayout.h"
#include "CLanguageManager.h"
#include "DesktopTest.h"
#include "Quantities.h"
#include "ScopeTestSupport.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(Subdivisions, HorizontalFollowTheTimeSpan)
{
    // Each pair maps a time span to its horizontal subdivisions; spans under 30 and negative spans
    // give 1, while 30, 70, 110 and 120 give 3, 7, 2 and 6, and large spans settle at 5.
    const std::pair<double, int> cases[] = {
        {0, 1},   {20, 1},  {29, 1},   {30, 3},   {70, 7},   {110, 2},    {120, 6},
        {200, 5}, {420, 7}, {1000, 5}, {1e12, 5}, {-300, 1}, {4.4e12, 5},
    };
    for (const auto& [span, count] : cases)
        EXPECT_EQ(HorizontalSubdivisions({0, span}), count) << span;
}

TEST(Subdivisions, VerticalFollowChannelOneAndKeepThePreviousCountWhenNoDivisorFits)
{
    struct Case
    {
        double range; // ± this
        int previous;
        int count;
    };
    // Each case gives the channel range, the previous count and the expected count; ±55 finds no
    // divisor, so it returns the previous count, 0 or 4, and -15 behaves like 15.
    const Case cases[] = {
        {5, 0, 1},  {10, 4, 1}, {15, 0, 3}, {20, 0, 4}, {100, 0, 5}, {200, 0, 5}, {250, 3, 2},
        {35, 0, 2}, {55, 4, 4}, {55, 0, 0}, {60, 0, 6}, {1e9, 3, 2}, {-15, 0, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VerticalSubdivisions({-c.range, c.range}, c.previous), c.count) << c.range;
}

TEST(LabelFormats, ChannelLabelsGainADecimalPerZoomLevelUpToThree)
{
    // Decimals follow the zoom level, capped at 3.
    const std::pair<int, int> decimals[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {14, 3}};
    for (const auto& [level, count] : decimals)
        EXPECT_EQ(ChannelLabelDecimals(level), count) << level;
    // With German as the default locale the expected dots and ungrouped digits show that labels
    // ignore the default locale; restoring it keeps later tests unaffected.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(FormatScopeLabel(1234.5678, 2), QStringLiteral("1234.57"));
    EXPECT_EQ(FormatScopeLabel(-20, 3), QStringLiteral("-20.000"));
    // A value beyond 32 bits is printed in full, with no exponent.
    EXPECT_EQ(FormatScopeLabel(4397845186.0, 0), QStringLiteral("4397845186"));
    QLocale::setDefault(previous);
}

class Layout : public testing::Test
{
protected:
    TestSettings m_english; // channel titles come from the catalogue

    // TextsOf keeps one channel's texts in one font, in frame order; channel 0 holds the time
    // axis.
    static std::vector<ScopeText> TextsOf(const ScopeFrame& frame, int channel, ScopeText::Font font)
    {
        std::vector<ScopeText> texts;
        std::copy_if(frame.texts.begin(), frame.texts.end(), std::back_inserter(texts),
                     [&](const ScopeText& text) { return text.channel == channel && text.font == font; });
        return texts;
    }
};

TEST_F(Layout, MarginsMakeRoomForTheWidestLabelsAndTenEqualRows)
{
    TestScope scope({Quantity::SpeedCommand, Quantity::SpeedFeedback}, 200, 200, 100);
    scope.channels.SetChannelRange(4, -10000, 10000); // channel 4's labels are 42 pixels wide
    const ScopeFrame frame = scope.LayOut();
    // left 28 + 42 + 21, right 28 + 28 + 35; 290 - 42 - 14 = 234 rows, 4 + 10 of them above.
    EXPECT_EQ(frame.projection.Plot(), (PixelRect{91, 28, 609, 248}));
    EXPECT_EQ(frame.projection.Plot().Height() % 10, 0);
}

TEST_F(Layout, GridHasNineMajorLinesEachWayAndMinorLinesPerSubdivision)
{
    TestScope scope({Quantity::SpeedCommand}, 200, 200, 200); // 5 and 5 subdivisions
    const ScopeFrame frame = scope.LayOut();
    // Ten columns of 532 / 10 = 53 pixels and ten rows of 22, with major lines on the nine inner
    // boundaries.
    const PixelRect plot = frame.projection.Plot(); // 532 × 220: divisions of 53 and 22 pixels
    ASSERT_EQ(plot, (PixelRect{77, 28, 609, 248}));
    EXPECT_EQ(frame.majorColumns.size(), 9u);
    EXPECT_EQ(frame.majorColumns.front(), plot.left + 53);
    EXPECT_EQ(frame.majorColumns.back(), plot.left + 9 * 53);
    EXPECT_EQ(frame.majorRows.back(), plot.top + 9 * 22);
    // Five subdivisions in each of ten divisions give 50 steps, and 49 minor lines are drawn.
    EXPECT_EQ(frame.minorColumns.size(), 49u);
    EXPECT_EQ(frame.minorColumns[0], plot.left + 10); // 53 / 5 = 10.6, truncated
    // The second line sits at 21 = 2 × 10.6 truncated, not 2 × 10, so each position comes from the
    // fractional step.
    EXPECT_EQ(frame.minorColumns[1], plot.left + 21);
    EXPECT_EQ(frame.minorRows.size(), 49u);
    EXPECT_EQ(frame.minorRows[0], plot.top + 4); // 22 / 5 = 4.4
    EXPECT_EQ(frame.verticalSubdivisions, 5);
}

TEST_F(Layout, NoHorizontalMinorLinesBeforeAVerticalCountIsSet)
{
    TestScope scope({Quantity::SpeedCommand}, 200, 200, 55); // 11 tenths: no divisor
    const ScopeFrame frame = scope.LayOut();
    // With no previous count, ±55 gets no minor rows, but the nine major rows stay.
    EXPECT_TRUE(frame.minorRows.empty());
    EXPECT_EQ(frame.majorRows.size(), 9u);
}

TEST_F(Layout, TimeLabelsRunFromMinimumToMaximumInWholeMilliseconds)
{
    TestScope scope({Quantity::SpeedCommand}, 200, 200, 100);
    const ScopeFrame frame = scope.LayOut();
    const std::vector<ScopeText> axis = TextsOf(frame, 0, ScopeText::Font::Label);
    // At 7 pixels per character, "ms" is 14 wide and "200" is 21 wide; the labels run from 200
    // down to 0 in steps of 20.
    ASSERT_EQ(axis.size(), 12u); // the unit and eleven labels
    EXPECT_EQ(axis[0].text, QStringLiteral("ms"));
    EXPECT_EQ(axis[0].topLeft, QPoint(77 + (532 - 14) / 2, 248 + 21));
    // The last label centred on the right edge, the others set off to the left of their line.
    EXPECT_EQ(axis[1].text, QStringLiteral("200"));
    // "200" is centred on the plot's right edge: 609 - 10.
    EXPECT_EQ(axis[1].topLeft, QPoint(609 - 21 / 2, 248 + 7));
    EXPECT_EQ(axis[2].text, QStringLiteral("180"));
    // Other labels start their width / 1.4, truncated, left of their line: 21 / 1.4 = 15, and 7 /
    // 1.4 = 5 for "0".
    EXPECT_EQ(axis[2].topLeft.x(), 77 + 9 * 53 - int(21 / 1.4));
    EXPECT_EQ(axis[11].text, QStringLiteral("0"));
    EXPECT_EQ(axis[11].topLeft.x(), 77 - int(7 / 1.4));
}

TEST_F(Layout, ChannelLabelsAndTitlesSitOnTheirSides)
{
    TestScope scope(
        {Quantity::SpeedCommand, Quantity::SpeedFeedback, Quantity::BusVoltage, Quantity::TotalCurrent}, 200,
        200, 100);
    const ScopeFrame frame = scope.LayOut();
    const PixelRect plot = frame.projection.Plot();
    for (int channel = 1; channel <= 4; ++channel) {
        SCOPED_TRACE(channel);
        const std::vector<ScopeText> labels = TextsOf(frame, channel, ScopeText::Font::Label);
        // Each channel has eleven labels from 100 down to -100 in steps of 20, and the middle one
        // sits 7 pixels above the fifth row line.
        ASSERT_EQ(labels.size(), 11u);
        EXPECT_EQ(labels.front().text, QStringLiteral("100"));
        EXPECT_EQ(labels[5].text, QStringLiteral("0"));
        EXPECT_EQ(labels.back().text, QStringLiteral("-100"));
        EXPECT_EQ(labels[5].topLeft.y(), plot.top + 5 * 22 - 7);
        const std::vector<ScopeText> titles = TextsOf(frame, channel, ScopeText::Font::Title);
        ASSERT_EQ(titles.size(), 1u);
        EXPECT_EQ(titles[0].text, QuantityName(scope.channels.ChannelCode(channel)));
    }
    const auto x = [&](int channel, int label) {
        return TextsOf(frame, channel, ScopeText::Font::Label)[size_t(label)].topLeft.x();
    };
    // Channel 1's labels end 5 pixels left of the plot: "100" is 21 wide and "-100" is 28 wide.
    EXPECT_EQ(x(1, 0), plot.left - 21 - 5); // right-aligned to the plot
    EXPECT_EQ(x(1, 10), plot.left - 28 - 5);
    EXPECT_EQ(x(2, 0), plot.right + 8);
    // Channel 3 starts after the widest of channel 2's labels, 28 for "-100", plus 18, while
    // channel 4 sits at x = 5.
    EXPECT_EQ(x(3, 0), plot.right + 28 + 18); // beyond channel 2's labels
    EXPECT_EQ(x(4, 0), 5);
    const auto title = [&](int channel) { return TextsOf(frame, channel, ScopeText::Font::Title)[0]; };
    // Channel 1's title starts a third of its width left of the plot; titles 2 and 3 end 15 and 5
    // pixels short of x = 700.
    const int width1 = int(title(1).text.size()) * 7;
    EXPECT_EQ(title(1).topLeft, QPoint(plot.left - width1 / 3, 3));
    EXPECT_EQ(title(2).topLeft, QPoint(700 - int(title(2).text.size()) * 7 - 15, 3));
    EXPECT_EQ(title(3).topLeft, QPoint(700 - int(title(3).text.size()) * 7 - 5, plot.bottom + 20));
    EXPECT_EQ(title(4).topLeft, QPoint(5, plot.bottom + 20));
}

TEST_F(Layout, ChannelThreeMovesRightWhenChannelTwosLabelsAreWider)
{
    TestScope scope({Quantity::SpeedCommand, Quantity::SpeedFeedback, Quantity::BusVoltage}, 200, 200, 100);
    const auto channel3Left = [&scope] {
        const ScopeFrame frame = scope.LayOut();
        const auto first = std::find_if(frame.texts.begin(), frame.texts.end(),
                                        [](const ScopeText& text) { return text.channel == 3; });
        return first->topLeft.x() - frame.projection.Plot().right;
    };
    // Channel 2's widest label sets the offset: "-100" is 28, "-20000" is 42, and over 0..20000
    // the top "20000" gives 35.
    EXPECT_EQ(channel3Left(), 28 + 18);
    scope.channels.SetChannelRange(2, -20000, 20000);
    EXPECT_EQ(channel3Left(), 42 + 18);
    // A narrow bottom label does not pull channel 3 over channel 2's wider top label.
    scope.channels.SetChannelRange(2, 0, 20000);
    EXPECT_EQ(channel3Left(), 35 + 18);
}

TEST_F(Layout, HiddenChannelsAndChannelsWithoutAQuantityGetNoLabelsYetKeepTheirMargin)
{
    // Channel 2 has no quantity and channel 3 is hidden, so only time and channel 1 texts remain,
    // yet the right edge stays at 609.
    TestScope scope({Quantity::SpeedCommand, 0, Quantity::BusVoltage}, 200, 200, 100);
    scope.channels.SetChannelVisible(3, false);
    const ScopeFrame frame = scope.LayOut();
    for (const ScopeText& text : frame.texts)
        EXPECT_TRUE(text.channel == 0 || text.channel == 1) << text.channel;
    EXPECT_EQ(frame.projection.Plot().right, 609);
}

TEST_F(Layout, ZoomedLabelsShowTheLevelsDecimals)
{
    TestScope scope({Quantity::SpeedCommand}, 200, 200'000, 100);
    for (int level = 1; level <= 4; ++level) {
        const PixelRect plot = scope.Plot();
        // Each zoom selects the plot less 20 pixels on every side.
        ASSERT_EQ(scope.ZoomIn(plot.left + 20, plot.top + 20, plot.right - 20, plot.bottom - 20),
                  ZoomOutcome::ZoomedIn);
        const ScopeFrame frame = scope.LayOut();
        const auto label = std::find_if(frame.texts.begin(), frame.texts.end(),
                                        [](const ScopeText& text) { return text.channel == 1; });
        const qsizetype point = label->text.indexOf(QLatin1Char('.'));
        ASSERT_GE(point, 0) << label->text.toStdString();
        // Channel labels gain one decimal per level up to three, while the time labels stay whole.
        EXPECT_EQ(label->text.size() - point - 1, std::min(level, 3)) << label->text.toStdString();
        const auto time = std::find_if(frame.texts.begin() + 1, frame.texts.end(),
                                       [](const ScopeText& text) { return text.channel == 0; });
        EXPECT_FALSE(time->text.contains(QLatin1Char('.'))) << time->text.toStdString();
    }
}

TEST_F(Layout, AWindowTooSmallHasNoPlotMapsNothingAndCarriesItsCountsOver)
{
    TestScope scope({Quantity::SpeedCommand}, 200, 200, 200); // 5 vertical subdivisions
    // Showing 200 samples of 50 before layout settles 5 vertical subdivisions in the frame.
    scope.Show({std::vector<int16_t>(200, 50)});
    ASSERT_EQ(scope.frame.verticalSubdivisions, 5);
    // A 60 × 40 client leaves no plot, texts, grid or time mapping, yet the count of 5 is carried,
    // and the next full-size layout returns the usual plot.
    const ScopeFrame frame = scope.LayOut(QSize(60, 40));
    EXPECT_TRUE(frame.projection.Plot().IsEmpty());
    EXPECT_TRUE(frame.texts.empty());
    EXPECT_TRUE(frame.minorColumns.empty());
    EXPECT_FALSE(frame.projection.MapsTime());
    EXPECT_TRUE(frame.projection.TraceOf(1, scope.channels.Samples(1)).Spans().empty());
    EXPECT_EQ(frame.verticalSubdivisions, 5) << "kept for the next layout";
    EXPECT_EQ(scope.LayOut().projection.Plot(), (PixelRect{77, 28, 609, 248}));
}

TEST_F(Layout, TitlesAreNeverCutByTheWindowsEdges)
{
    // Labels of ±5 leave a narrow margin left of the plot, where a third of channel 1's long title
    // would reach beyond the window's left edge.
    TestScope scope(
        {Quantity::AccelFeedback, Quantity::AccelCommand, Quantity::PhaseACurrent, Quantity::PhaseBCurrent},
        200, 200, 5);
    // Titles are checked at the default size and at a narrower 300 × 200.
    for (const QSize client : {kScopeSize, QSize(300, 200)}) {
        const ScopeFrame frame = scope.LayOut(client);
        ASSERT_FALSE(frame.projection.Plot().IsEmpty());
        const std::vector<ScopeText> titles = [&] {
            std::vector<ScopeText> found;
            for (int channel = 1; channel <= 4; ++channel) {
                const std::vector<ScopeText> texts = TextsOf(frame, channel, ScopeText::Font::Title);
                found.insert(found.end(), texts.begin(), texts.end());
            }
            return found;
        }();
        ASSERT_EQ(titles.size(), 4u);
        for (const ScopeText& title : titles) {
            const QRect place(title.topLeft, FixedPitchMeasure().TitleSize(title.text));
            // Each title's measured box must lie inside the client less a 2-pixel border on every
            // side.
            EXPECT_TRUE(QRect(QPoint(2, 2), client - QSize(4, 4)).contains(place))
                << title.text.toStdString() << " at " << place.x() << "," << place.y() << " in "
                << client.width();
        }
    }
}

} // namespace

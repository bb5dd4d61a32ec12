// The oscilloscope widget, offscreen: the pixels of traces ORed onto the grid, the zoom box that leaves
// grid and traces alone, the plot's layer sized to the plot, the context menu's colours, the previous
// capture, the cursors and the exports.
#include "Cscope.h"
#include "CLanguageManager.h"
#include "CaptureCsv.h"
#include "DesktopTest.h"
#include "Quantities.h"

#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

// Registers the desktop test environment during static initialisation; the comma operator makes
// the call produce an int that can initialise a namespace-scope constant.
const int kRegistered = (RegisterDesktopTestEnvironment(), 0);

// Samples per channel in every capture handed over. The cursor tests place cursors at positions
// 50, 80 and 150, which lie inside this range.
constexpr int kPoints = 200;

// A scope whose colour dialog answers from a table, recording where each dialog started.
class ScriptedScope : public Cscope
{
public:
    using Cscope::CreateContextMenu;

    // Looked up by the title that ChooseColor receives. The menu test keys it by the text of the
    // channel 2 item and expects that dialog to be answered.
    std::map<QString, QColor> answers; // by dialog title
    // Start colour of each dialog opened, in order, whether it was answered or not.
    std::vector<QColor> starts;

protected:
    std::optional<QColor> ChooseColor(const QColor& start, const QString& title) override
    {
        starts.push_back(start);
        const auto found = answers.find(title);
        // A title without an entry yields nullopt, which stands for a cancelled dialog and leaves
        // the colour as it was.
        return found != answers.end() ? std::optional(found->second) : std::nullopt;
    }
};

class CscopeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_scope.show();
        m_scope.SetUnitTitle(QStringLiteral("ms"));
        m_scope.SetUpTraces();
        // Every test starts from the same capture: channel 1 flat at 50 and channel 2 flat at -50.
        HandOver(50, -50);
    }

    // A capture handed over as the run-test page does: flat traces at the given values on channels 1
    // and 2, both visible.
    void HandOver(int16_t channel1, int16_t channel2)
    {
        CapturedSamples capture;
        capture.samplesPerChannel = kPoints;
        // Only channels 1 and 2 get quantity codes; channels 3 and 4 get 0 and are also hidden by
        // the visibility flags below.
        capture.block.channelCodes = {Quantity::SpeedCommand, Quantity::SpeedFeedback, 0, 0};
        // Samples are stored channel after channel, so channel k fills [k * kPoints, (k + 1) *
        // kPoints). Channel 2 therefore starts at index 200.
        capture.samples.resize(4 * kPoints);
        std::fill_n(capture.samples.begin(), kPoints, channel1);
        std::fill_n(capture.samples.begin() + kPoints, kPoints, channel2);
        m_scope.HandOver(std::move(capture), {true, true, false, false}, 200);
    }

    // Reads m_view, which changes only in Render; a test must render again after any change before
    // reading pixels.
    QRgb Pixel(int x, int y) const { return m_view.pixel(x, y); }
    // Converting to RGB32 lets pixels be compared exactly with qRgb values, whatever format the
    // scope renders in.
    void Render() { m_view = m_scope.RenderView().convertToFormat(QImage::Format_RGB32); }
    const PixelRect& Plot() const { return m_scope.Projection().Plot(); }
    // Truncates the projection's row to the pixel row where that value of that channel is drawn in
    // the current view.
    int Row(int channel, double value) const { return int(m_scope.Projection().RowOf(channel, value)); }

    // Columns of the plot that show major grid lines, minor ones and none, read along a row that no
    // trace crosses and that is no grid row.
    struct GridColumns
    {
        std::vector<int> major, minor, clear;
    };
    // Sorts each pixel strictly inside the frame (left + 1 up to right - 1) by exact colour. The
    // colours are the major green, the minor green and the plain background, each already ORed
    // with the trace layer's (5, 0, 0) ground. Any other colour lands in no list.
    GridColumns ReadGridColumns(int row) const
    {
        GridColumns columns;
        for (int x = Plot().left + 1; x < Plot().right; ++x) {
            const QRgb pixel = Pixel(x, row);
            if (pixel == qRgb(5, 130, 0))
                columns.major.push_back(x);
            else if (pixel == qRgb(5, 60, 0))
                columns.minor.push_back(x);
            else if (pixel == qRgb(5, 0, 0))
                columns.clear.push_back(x);
        }
        return columns;
    }
    int ClearRow() const
    {
        // Just below the top frame line, where neither trace nor grid row runs.
        return Plot().top + 1;
    }

    // Declared before m_scope, so it is constructed before the scope and destroyed after it.
    TestSettings m_english;
    ScriptedScope m_scope;
    QImage m_view;
};

TEST_F(CscopeTest, TracesAreORedOntoTheGridAndBackground)
{
    Render();
    ASSERT_FALSE(Plot().IsEmpty());
    const GridColumns grid = ReadGridColumns(ClearRow());
    // Along the clear row exactly nine major grid columns must lie inside the frame.
    ASSERT_EQ(grid.major.size(), 9u);
    ASSERT_FALSE(grid.minor.empty());
    ASSERT_FALSE(grid.clear.empty());

    // The values handed over in SetUp, so these rows are where the two flat traces run.
    const int red = Row(1, 50);
    const int blue = Row(2, -50);
    ASSERT_NE(red, blue);
    // On the background a trace shows in its colour.
    EXPECT_EQ(Pixel(grid.clear[5], red), qRgb(255, 0, 0));
    EXPECT_EQ(Pixel(grid.clear[5], blue), qRgb(0, 0, 255));
    // On a grid line the grid's green shows through the trace.
    EXPECT_EQ(Pixel(grid.major[4], red), qRgb(255, 130, 0));
    EXPECT_EQ(Pixel(grid.minor[3], blue), qRgb(0, 60, 255));
    // Off the traces the trace layer's ground, (5, 0, 0), tints background and frames alike; the white
    // outside and the window's frame are left as they are.
    EXPECT_EQ(Pixel(grid.clear[5], red - 3), qRgb(5, 0, 0));
    // The frame lines are tinted too: (0, 130, 0) | (5, 0, 0) = (5, 130, 0).
    EXPECT_EQ(Pixel(grid.clear[5], Plot().top), qRgb(5, 130, 0));
    EXPECT_EQ(Pixel(Plot().left, red - 3), qRgb(5, 130, 0));
    // (2, 2) lies outside the plot and stays white; the window frame at (0, 0) is left untinted.
    EXPECT_EQ(Pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(Pixel(0, 0), qRgb(0, 130, 0));
}

TEST_F(CscopeTest, AHiddenChannelIsNotDrawnAndResizingLaysTheViewOutAgain)
{
    // After hiding channel 2 and redrawing, only the ground may show where its trace ran.
    m_scope.SetChannelVisible(2, false);
    m_scope.Redraw();
    Render();
    const GridColumns grid = ReadGridColumns(ClearRow());
    EXPECT_EQ(Pixel(grid.clear[5], Row(2, -50)), qRgb(5, 0, 0));

    // Row and ReadGridColumns read the projection afresh, so they follow the new layout. A right
    // edge past 700 shows that the plot spread into the wider widget.
    m_scope.resize(900, 400);
    Render();
    EXPECT_EQ(m_view.size(), QSize(900, 400));
    EXPECT_GT(Plot().right, 700);
    EXPECT_EQ(Pixel(ReadGridColumns(ClearRow()).clear[5], Row(1, 50)), qRgb(255, 0, 0));
}

TEST_F(CscopeTest, MovingTheZoomBoxLeavesGridAndTracesAlone)
{
    const QPoint start(Plot().left + 60, Plot().top + 20);
    // A snapshot of how often each layer has been redrawn, so a later comparison shows which
    // layers an action repainted.
    const Cscope::LayerDraws before = m_scope.Draws();
    QMouseEvent press(QEvent::MouseButtonPress, start, m_scope.mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&m_scope, &press);
    // Ten steps of (20, 8) end at start + (200, 80), the `end` used below. None of the moves may
    // redraw the grid or the traces.
    for (int step = 1; step <= 10; ++step) {
        const QPoint point = start + QPoint(20 * step, 8 * step);
        QMouseEvent move(QEvent::MouseMove, point, m_scope.mapToGlobal(point), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&m_scope, &move);
    }
    EXPECT_EQ(m_scope.Draws().grid, before.grid);
    EXPECT_EQ(m_scope.Draws().traces, before.traces);

    // The box's frame is white over everything; its inside leaves the view as it was.
    Render();
    const QPoint end = start + QPoint(200, 80);
    // The first point lies on the box's top edge and the second on its right edge.
    EXPECT_EQ(Pixel(start.x() + 50, start.y()), qRgb(255, 255, 255));
    EXPECT_EQ(Pixel(end.x(), end.y() - 20), qRgb(255, 255, 255));
    // Inside the box the red trace shows unchanged.
    EXPECT_EQ(Pixel(start.x() + 50, Row(1, 50)), qRgb(255, 0, 0));

    QMouseEvent release(QEvent::MouseButtonRelease, end, m_scope.mapToGlobal(end), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&m_scope, &release);
    // Releasing a box of this size zooms in one level and redraws the trace layer exactly once.
    EXPECT_EQ(m_scope.ZoomLevel(), 1);
    EXPECT_EQ(m_scope.Draws().traces, before.traces + 1);
    Render();
    EXPECT_NE(Pixel(start.x() + 50, start.y()), qRgb(255, 255, 255)) << "the box is gone";
}

TEST_F(CscopeTest, ANewCaptureIsShownUnzoomed)
{
    // A 290 by 90 pixel box, large enough to zoom, unlike the 10-pixel box that is refused further
    // down.
    const QPoint start(Plot().left + 10, Plot().top + 10);
    const QPoint end(Plot().left + 300, Plot().top + 100);
    QMouseEvent press(QEvent::MouseButtonPress, start, m_scope.mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, end, m_scope.mapToGlobal(end), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&m_scope, &press);
    QCoreApplication::sendEvent(&m_scope, &release);
    ASSERT_EQ(m_scope.ZoomLevel(), 1);

    HandOver(300, -50);
    // Handing over a new capture drops the zoom. The shown ranges equal the unzoomed ones, and
    // channel 1's range is [-400, 400] for a flat trace at 300.
    EXPECT_EQ(m_scope.ZoomLevel(), 0);
    EXPECT_EQ(m_scope.Projection().Shown(), m_scope.Channels().Unzoomed());
    EXPECT_EQ(m_scope.Channels().Unzoomed().channel[0], (ValueRange{-400, 400}));
}

TEST_F(CscopeTest, ThePlotsLayerIsSizedToThePlotAndOnlyGrows)
{
    // Bytes of a 32-bit image spanning the plot with both edges included: a plot 600 by 300 gives
    // 601 * 301 * 4 = 723,604.
    const auto plotBytes = [this] { return qsizetype(Plot().Width() + 1) * (Plot().Height() + 1) * 4; };
    // Channel 1's red, ORed onto whatever grid line it may run along at that size.
    const auto traceShows = [this] {
        Render();
        return qRed(Pixel(ReadGridColumns(ClearRow()).clear[5], Row(1, 50))) == 255;
    };
    const qsizetype first = m_scope.LayerBytes();
    EXPECT_GE(first, plotBytes());
    EXPECT_LT(first, qsizetype(m_scope.width()) * m_scope.height() * 4) << "less than one full-frame image";

    // Shrinking keeps the layer's allocation, while growing past it enlarges the layer. Channel
    // 1's red has to show at both sizes.
    m_scope.resize(400, 200);
    EXPECT_EQ(m_scope.LayerBytes(), first) << "kept when the plot shrinks";
    EXPECT_TRUE(traceShows());
    m_scope.resize(1200, 600);
    EXPECT_GT(m_scope.LayerBytes(), first);
    EXPECT_GE(m_scope.LayerBytes(), plotBytes());
    EXPECT_TRUE(traceShows());
}

TEST_F(CscopeTest, TheGridIsLaidAgainOnlyWhenItChanges)
{
    Render();
    const int x = ReadGridColumns(ClearRow()).clear[5];
    const Cscope::LayerDraws before = m_scope.Draws();
    // Redraw repaints only the traces; a colour change repaints the grid once.
    m_scope.Redraw();
    EXPECT_EQ(m_scope.Draws().grid, before.grid);
    EXPECT_EQ(m_scope.Draws().traces, before.traces + 1);
    m_scope.SetColor(Cscope::ColorRole::Background, QColor(0, 0, 40));
    EXPECT_EQ(m_scope.Draws().grid, before.grid + 1);
    Render();
    // The new background (0, 0, 40) ORed with the ground gives (5, 0, 40), and under the red trace
    // it gives (255, 0, 40).
    EXPECT_EQ(Pixel(x, ClearRow()), qRgb(5, 0, 40));
    EXPECT_EQ(Pixel(x, Row(1, 50)), qRgb(255, 0, 40));
}

TEST_F(CscopeTest, ARefusedZoomIsShownWithItsMessage)
{
    MessageRecorder messages;
    // 10 pixels are under 10 ms of this capture.
    const QPoint start(Plot().left + 100, Plot().top + 20);
    const QPoint end = start + QPoint(10, 60);
    QMouseEvent press(QEvent::MouseButtonPress, start, m_scope.mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, end, m_scope.mapToGlobal(end), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&m_scope, &press);
    QCoreApplication::sendEvent(&m_scope, &release);
    // The refused zoom raises exactly one message, which the recorder holds, and the zoom level
    // stays 0.
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, GetLangText(TextId::ZoomRefusedText));
    EXPECT_EQ(messages.Messages()[0].caption, GetLangText(TextId::ZoomRefusedCaption));
    EXPECT_EQ(m_scope.ZoomLevel(), 0);
}

TEST_F(CscopeTest, ContextMenuColoursStartWhereTheyShouldAndRecolourTheView)
{
    // The using declaration makes CreateContextMenu callable here; unique_ptr owns the returned
    // menu.
    std::unique_ptr<QMenu> menu(m_scope.CreateContextMenu(QPoint(Plot().left + 100, Plot().top + 50)));
    std::vector<QAction*> items;
    // Separators are dropped so that items line up one to one with `expected`.
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            items.push_back(action);
    }
    const TextId expected[] = {
        TextId::ScopeBackgroundColorItem, TextId::Channel1ColorItem,      TextId::Channel2ColorItem,
        TextId::Channel3ColorItem,        TextId::Channel4ColorItem,      TextId::ScopeCursorAItem,
        TextId::ScopeCursorBItem,         TextId::ScopeRemoveCursorsItem, TextId::ScopeKeepPreviousItem,
        TextId::ScopeSaveCsvItem,         TextId::ScopeSavePngItem};
    ASSERT_EQ(items.size(), std::size(expected));
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]->text(), GetLangText(expected[i])) << i;

    m_scope.answers[GetLangText(TextId::Channel2ColorItem)] = QColor(0, 255, 255);
    // The first five items are the background and the four channel colours. Only the channel 2
    // title has an answer, so the other four dialogs behave as cancelled.
    for (size_t i = 0; i < 5; ++i)
        items[i]->trigger();
    // One start colour is recorded per triggered item, in menu order.
    EXPECT_EQ(m_scope.starts, (std::vector<QColor>{QColor(255, 0, 0), QColor(196, 8, 21), QColor(0, 64, 0),
                                                   QColor(128, 0, 255), QColor(0, 0, 255)}));
    EXPECT_EQ(m_scope.Color(Cscope::ColorRole::Channel2), QColor(0, 255, 255));
    EXPECT_EQ(m_scope.Color(Cscope::ColorRole::Channel1), QColor(255, 0, 0))
        << "a cancelled dialog changes nothing";
    Render();
    // The channel 2 trace now shows in the colour that was answered.
    EXPECT_EQ(Pixel(ReadGridColumns(ClearRow()).clear[5], Row(2, -50)), qRgb(0, 255, 255));
}

TEST_F(CscopeTest, ThePreviousCaptureStaysDimmedUnderTheNewOne)
{
    std::unique_ptr<QMenu> menu(m_scope.CreateContextMenu(QPoint()));
    QAction* keep = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == GetLangText(TextId::ScopeKeepPreviousItem))
            keep = action;
    }
    // The item has to be checkable, since each trigger switches keeping the previous capture on or
    // off.
    ASSERT_TRUE(keep && keep->isCheckable());
    keep->trigger();
    EXPECT_TRUE(m_scope.Channels().KeepsPrevious());

    HandOver(-20, -50);
    Render();
    const int x = ReadGridColumns(ClearRow()).clear[5];
    EXPECT_EQ(Pixel(x, Row(1, -20)), qRgb(255, 0, 0));
    // The previous capture's channel 1, at 50, shows at 45 % of full red: 255 * 45 / 100 = 114 in
    // integer arithmetic.
    EXPECT_EQ(Pixel(x, Row(1, 50)), qRgb(255 * 45 / 100, 0, 0));

    keep->trigger(); // off: the previous capture goes
    Render();
    // Once keeping is off, only the (5, 0, 0) ground remains where the old trace ran.
    EXPECT_EQ(Pixel(x, Row(1, 50)), qRgb(5, 0, 0));
}

TEST_F(CscopeTest, CursorsAreDrawnOverTheView)
{
    Render();
    const GridColumns grid = ReadGridColumns(ClearRow());
    // The fifth clear column from the right end of the plot.
    const int x = grid.clear[grid.clear.size() - 5];
    m_scope.PlaceCursor(ScopeCursor::A, x);
    const std::optional<int> column = m_scope.Cursors().Column(ScopeCursor::A, m_scope.Projection());
    ASSERT_TRUE(column);
    Render();
    // The cursor draws a white line, tested 40 rows above the plot's bottom edge.
    EXPECT_EQ(Pixel(*column, Plot().bottom - 40), qRgb(255, 255, 255));
    m_scope.RemoveCursors();
    Render();
    EXPECT_NE(Pixel(*column, Plot().bottom - 40), qRgb(255, 255, 255));
}

TEST_F(CscopeTest, ModifierClicksPlaceTheCursorsAndADragMovesOneWithoutZooming)
{
    // Presses and releases carry the left button; moves carry none. The left button counts as held
    // except on release, and every event lands on row top + 40.
    const auto send = [this](QEvent::Type type, int x, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPoint point(x, Plot().top + 40);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, m_scope.mapToGlobal(point), button, held, modifiers);
        QCoreApplication::sendEvent(&m_scope, &event);
    };
    // Pixel columns of sample positions 50 and 150 in the unzoomed view.
    const int columnA = int(m_scope.Projection().ColumnOf(50));
    const int columnB = int(m_scope.Projection().ColumnOf(150));
    // A Shift-click places cursor A and a Control-click places cursor B.
    send(QEvent::MouseButtonPress, columnA, Qt::ShiftModifier);
    send(QEvent::MouseButtonRelease, columnA, Qt::ShiftModifier);
    send(QEvent::MouseButtonPress, columnB, Qt::ControlModifier);
    send(QEvent::MouseButtonRelease, columnB, Qt::ControlModifier);
    EXPECT_EQ(m_scope.Cursors().Cursor(ScopeCursor::A), 50);
    EXPECT_EQ(m_scope.Cursors().Cursor(ScopeCursor::B), 150);

    const Cscope::LayerDraws before = m_scope.Draws();
    // A press two pixels right of cursor A grabs that cursor. Dragging it to the column of 80
    // moves only A, without zooming and without relaying the grid.
    send(QEvent::MouseButtonPress, columnA + 2);
    send(QEvent::MouseMove, int(m_scope.Projection().ColumnOf(80)));
    send(QEvent::MouseButtonRelease, int(m_scope.Projection().ColumnOf(80)));
    EXPECT_EQ(m_scope.Cursors().Cursor(ScopeCursor::A), 80);
    EXPECT_EQ(m_scope.Cursors().Cursor(ScopeCursor::B), 150);
    EXPECT_EQ(m_scope.ZoomLevel(), 0);
    EXPECT_FALSE(m_scope.Zoom().HasZoomed());
    EXPECT_EQ(m_scope.Draws().grid, before.grid);
}

TEST_F(CscopeTest, ExportsWriteTheCaptureAndTheViewOrSayWhyNot)
{
    QTemporaryDir directory;
    const QString csvPath = directory.filePath(QStringLiteral("capture.csv"));
    ASSERT_TRUE(m_scope.SaveCsv(csvPath));
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The file must match CaptureCsv byte for byte, with the localised time heading.
    EXPECT_EQ(csv.readAll(), CaptureCsv(m_scope.Channels(), GetLangText(TextId::CsvTimeHeading)));

    const QString pngPath = directory.filePath(QStringLiteral("view.png"));
    ASSERT_TRUE(m_scope.SavePng(pngPath));
    Render();
    // The saved PNG must read back equal to a fresh render of the view.
    EXPECT_EQ(QImage(pngPath).convertToFormat(QImage::Format_RGB32), m_view);

    MessageRecorder messages;
    // The folders in this path don't exist, so SavePng fails. It raises one message that starts
    // with the path, adds more than 20 characters after it and carries the export-failed caption.
    const QString missing = directory.filePath(QStringLiteral("no/such/folder/view.png"));
    EXPECT_FALSE(m_scope.SavePng(missing));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_TRUE(messages.Messages()[0].text.startsWith(missing)) << messages.Messages()[0].text.toStdString();
    EXPECT_GT(messages.Messages()[0].text.size(), missing.size() + 20);
    EXPECT_EQ(messages.Messages()[0].caption, GetLangText(TextId::ExportFailedCaption));
}

} // namespace

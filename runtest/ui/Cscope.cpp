/*
 * Implements the scope widget. Redraw lays out a frame from the channels and the zoom level,
 * re-lays the grid layer only when its lines changed, always redraws the traces, then schedules a
 * paint. paintEvent and RenderView share PaintView, which fills the outside, copies the layer
 * image and draws the zoom box, the cursors and the readout over it. A left-button press records
 * in m_press whether it places a cursor (Shift or Ctrl), drags one, or starts a zoom box. The
 * following moves and the release act on that choice. The context menu offers colours, cursors,
 * keeping the previous capture and the exports.
 */
#include "Cscope.h"

#include "CLanguageManager.h"
#include "CaptureCsv.h"
#include "DialogUnits.h"
#include "Message.h"
#include "ScopeHandOver.h"
#include "ScopeReadout.h"

#include <QColorDialog>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <limits>
#include <utility>

namespace {

constexpr QRgb kOutside = qRgb(255, 255, 255);
constexpr QRgb kAxisText = qRgb(0, 0, 0);
constexpr QRgb kZoomBoxFrame = qRgb(255, 255, 255);
// The previous capture is drawn at this share of its channel's colour.
constexpr int kPreviousPercent = 45;
// The widget's size until its parent resizes it.
constexpr QSize kInitialSize(700, 290);

// The menu's colour commands: the item's text, the colour it changes and where the dialog starts.
struct ColorCommand
{
    TextId item;
    Cscope::ColorRole role;
    QColor start;
};
// The colour dialog opens at these fixed colours, not at the colour the role currently has.
const ColorCommand kColorCommands[] = {
    {TextId::ScopeBackgroundColorItem, Cscope::ColorRole::Background, QColor(255, 0, 0)},
    {TextId::Channel1ColorItem, Cscope::ColorRole::Channel1, QColor(196, 8, 21)},
    {TextId::Channel2ColorItem, Cscope::ColorRole::Channel2, QColor(0, 64, 0)},
    {TextId::Channel3ColorItem, Cscope::ColorRole::Channel3, QColor(128, 0, 255)},
    {TextId::Channel4ColorItem, Cscope::ColorRole::Channel4, QColor(0, 0, 255)},
};

// The label and title font: a sans-serif face in a character cell 14 pixels high. The face it was
// designed for has no light cut and drew its light weight as regular; the Linux faces do have one,
// too thin to read at this size, so the weight stays regular.
QFont ScopeFont()
{
    return FontWithCellHeight({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("DejaVu Sans"),
                               QStringLiteral("Noto Sans CJK SC")},
                              14);
}

// A channel's colour made light enough to read on the readout's dark panel.
QColor Legible(const QColor& colour)
{
    // A dark channel colour, with lightness below 140, is lightened with lighter(170); a lighter
    // one is used as it is.
    return colour.lightness() < 140 ? colour.lighter(170) : colour;
}

QRgb Dimmed(QRgb colour)
{
    // Each component is cut to 45 percent with integer division, e.g. red 255 becomes 255*45/100 =
    // 114.
    return qRgb(qRed(colour) * kPreviousPercent / 100, qGreen(colour) * kPreviousPercent / 100,
                qBlue(colour) * kPreviousPercent / 100);
}

// The one-pixel outline of a rectangle, its corners included.
void FillOutline(QPainter& painter, const QRect& rect, QRgb colour)
{
    const QColor fill = QColor::fromRgb(colour);
    // Qt's bottom() and right() are the last row and column inside the rect, so these four strips
    // cover exactly its edge.
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), fill);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), fill);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), fill);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), fill);
}

} // namespace

Cscope::Cscope(QWidget* parent) : QWidget(parent), m_texts(ScopeFont(), ScopeFont())
{
    // PaintView covers every pixel of the area (outside region plus plot image), so Qt need not
    // erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events then arrive without a button held; the hover picks the channel the readout
    // measures.
    setMouseTracking(true);
    setToolTip(GetLangText(TextId::ScopeToolTip));
    resize(kInitialSize);
}

Cscope::~Cscope() = default;

// --- Page operations -------------------------------------------------------------------------------

void Cscope::HandOver(CapturedSamples capture, const std::array<bool, 4>& boxesChecked, int64_t timeSpanMs)
{
    // A new capture always starts unzoomed; the old zoom stack would not fit its ranges.
    m_zoom.Reset();
    HandOverCapture(m_channels, std::move(capture), boxesChecked, timeSpanMs);
    Redraw();
}

void Cscope::ClearTraces()
{
    SetUpTraces();
    Redraw();
}

void Cscope::SetUpTraces()
{
    m_zoom.Reset();
    m_channels.ClearTraces();
}

void Cscope::Redraw()
{
    m_frame = LayOutScope(m_channels, m_zoom.Shown(m_channels.Unzoomed()), m_zoom.Level(), m_texts, size(),
                          m_frame);
    // SetGrid reports false when the grid lines are identical, so the counter counts only real
    // lays; the traces are redrawn every time.
    if (m_layers.SetGrid(m_frame, m_background.rgb()))
        ++m_draws.grid;
    m_layers.SetTraces(TracesToDraw());
    ++m_draws.traces;
    update();
}

// The previous capture dimmed under the capture on show.
std::vector<DrawnTrace> Cscope::TracesToDraw() const
{
    std::vector<DrawnTrace> traces;
    const ScopeProjection& projection = m_frame.projection;
    // Without a time mapping (no plot or no capture laid out) there is nothing to draw.
    if (!projection.MapsTime())
        return traces;
    for (int channel = 1; channel <= ScopeChannels::kChannelCount; ++channel) {
        if (!m_channels.IsChannelDrawn(channel))
            continue;
        if (const std::optional<ScopeChannels::EarlierTrace> previous = m_channels.PreviousOf(channel))
            traces.push_back({projection.TraceOf(channel, previous->samples, previous->indexFactor),
                              Dimmed(ChannelRgb(channel))});
    }
    for (int channel = 1; channel <= ScopeChannels::kChannelCount; ++channel) {
        if (m_channels.IsChannelDrawn(channel))
            traces.push_back({projection.TraceOf(channel, m_channels.Samples(channel)), ChannelRgb(channel)});
    }
    return traces;
}

// --- Painting ------------------------------------------------------------------------------------------

void Cscope::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    PaintView(painter, event->rect());
}

QImage Cscope::RenderView()
{
    // A widget of zero width or height gives a null image, which is returned unpainted.
    QImage view(size(), QImage::Format_RGB32);
    if (!view.isNull()) {
        QPainter painter(&view);
        PaintView(painter, view.rect());
    }
    return view;
}

void Cscope::PaintView(QPainter& painter, const QRect& area)
{
    PaintOutside(painter, area);
    const QRect plot = m_layers.Area();
    // Only the part of the plot inside the area is copied, shifted into layer coordinates: with
    // the plot at (50,20) and the area from (60,30), the source starts at (10,10).
    if (const QRect part = area & plot; !part.isEmpty())
        painter.drawImage(part.topLeft(), m_layers.Image(), part.translated(-plot.topLeft()));
    PaintZoomBox(painter);
    PaintCursors(painter);
}

// White around the plot, the window's frame, the labels and the titles.
void Cscope::PaintOutside(QPainter& painter, const QRect& area)
{
    // Fills and texts are limited to this region, so they never cover the plot image.
    const QRegion outside = QRegion(area).subtracted(m_layers.Area());
    for (const QRect& part : outside)
        painter.fillRect(part, QColor::fromRgb(kOutside));
    // The widget's one-pixel frame is drawn after the white fill so that it stays visible.
    FillOutline(painter, rect(), kScopeMajorGrid);
    for (const ScopeText& text : m_frame.texts) {
        // Channel 0 marks an axis text, drawn black; others take their channel's colour.
        const QRgb colour = text.channel != 0 ? ChannelRgb(text.channel) : kAxisText;
        const QImage& image = m_texts.Rendered(text.text, text.font, colour);
        // Texts outside the repainted region are skipped.
        if (outside.intersects(QRect(text.topLeft, image.size())))
            painter.drawImage(text.topLeft, image);
    }
}

void Cscope::PaintZoomBox(QPainter& painter) const
{
    // The box's black inside, ORed over the view, leaves it as it was; its frame is white over all.
    if (m_zoomBox.IsActive())
        FillOutline(painter, m_zoomBox.Box(), kZoomBoxFrame);
}

void Cscope::PaintCursors(QPainter& painter) const
{
    const ScopeProjection& projection = m_frame.projection;
    const PixelRect& plot = projection.Plot();
    // With no plot there is nothing for cursors or a readout to sit on.
    if (plot.IsEmpty())
        return;
    painter.setFont(m_texts.Font(ScopeText::Font::Label));
    const QFontMetrics metrics(painter.font());
    for (const ScopeCursor cursor : {ScopeCursor::A, ScopeCursor::B}) {
        const std::optional<int> x = m_cursors.Column(cursor, projection);
        if (!x)
            continue;
        // Width 0 gives a cosmetic one-pixel pen; A is solid and B dashed, so the two can be told
        // apart.
        painter.setPen(QPen(Qt::white, 0, cursor == ScopeCursor::A ? Qt::SolidLine : Qt::DashLine));
        // Runs from one row below the plot's top to one row above its bottom.
        painter.drawLine(*x, plot.top + 1, *x, plot.bottom - 1);
        painter.drawText(*x + 3, plot.bottom - 3 - metrics.descent(),
                         cursor == ScopeCursor::A ? QStringLiteral("A") : QStringLiteral("B"));
    }

    // Falls back to the lowest drawn channel when the hovered one is not drawn. Example: measured
    // 3 is hidden, 1 is hidden, 2 is drawn, so the loop sets 1, then 2, and stops.
    std::optional<int> measured = m_measuredChannel;
    for (int channel = 1;
         channel <= ScopeChannels::kChannelCount && !(measured && m_channels.IsChannelDrawn(*measured));
         ++channel)
        measured = channel;
    const std::vector<ReadoutLine> lines = CursorReadout(m_channels, m_cursors, m_zoom.Level(), measured);
    if (lines.empty())
        return;
    int width = 0;
    for (const ReadoutLine& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line.text));
    // Width is the widest line plus 4 pixels each side; height is the line count times the line
    // height plus 3 pixels above and below, e.g. 3 lines of 16 make 54.
    const QRect panel = ReadoutPlace(QSize(width + 8, int(lines.size()) * metrics.height() + 6));
    painter.setPen(QColor::fromRgb(kScopeMajorGrid));
    // Alpha 200 lets the traces show faintly through the panel.
    painter.setBrush(QColor(0, 0, 0, 200));
    painter.drawRect(panel);
    int baseline = panel.top() + 3 + metrics.ascent();
    for (const ReadoutLine& line : lines) {
        // Lines for channel 0 are white; channel lines use their colour lightened for the dark
        // panel.
        painter.setPen(line.channel != 0 ? Legible(m_channelColors[size_t(line.channel - 1)])
                                         : QColor(Qt::white));
        painter.drawText(panel.left() + 4, baseline, line.text);
        baseline += metrics.height();
    }
}

QRect Cscope::ReadoutPlace(QSize size) const
{
    // The corner of the plot where the panel hides the fewest trace pixels.
    const PixelRect& plot = m_frame.projection.Plot();
    // Candidates in order top-left, top-right, bottom-left, bottom-right; on a tie the earlier
    // corner wins, because only a strictly smaller count replaces it.
    constexpr int kInset = 4;
    const QPoint corners[] = {{plot.left + kInset, plot.top + kInset},
                              {plot.right - kInset - size.width(), plot.top + kInset},
                              {plot.left + kInset, plot.bottom - kInset - size.height()},
                              {plot.right - kInset - size.width(), plot.bottom - kInset - size.height()}};
    QRect best;
    int64_t fewest = std::numeric_limits<int64_t>::max();
    for (const QPoint& corner : corners) {
        const QRect place(corner, size);
        int64_t hidden = 0;
        for (const DrawnTrace& drawn : m_layers.Traces()) {
            const TraceColumns& trace = drawn.columns;
            const std::vector<ColumnSpan>& spans = trace.Spans();
            // Only columns both in the candidate rect and covered by the trace's spans are
            // counted.
            for (int x = std::max(place.left(), trace.FirstColumn());
                 x <= std::min(place.right(), trace.FirstColumn() + int(spans.size()) - 1); ++x) {
                const ColumnSpan& span = spans[size_t(x - trace.FirstColumn())];
                // The span's rows overlapping the rect are counted, e.g. span 10 to 30 against
                // rect rows 20 to 40 gives min(30,40)-max(10,20)+1 = 11.
                hidden +=
                    std::max(0, std::min(span.bottom, place.bottom()) - std::max(span.top, place.top()) + 1);
            }
        }
        if (hidden < fewest) {
            fewest = hidden;
            best = place;
        }
    }
    return best;
}

void Cscope::resizeEvent(QResizeEvent*)
{
    // The layout depends on the widget's size, so each resize lays it out again.
    Redraw();
}

// --- Mouse -----------------------------------------------------------------------------------------

void Cscope::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    // Shift places cursor A and Ctrl cursor B; with both held, Shift wins.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
        // The click is the cursor's; its release must not end a zoom box.
        m_press = Press::CursorPlaced;
        PlaceCursor(event->modifiers() & Qt::ShiftModifier ? ScopeCursor::A : ScopeCursor::B, point.x());
        return;
    }
    const ScopeProjection& projection = m_frame.projection;
    // A cursor can be grabbed only inside the plot, at a column that ScopeCursors::At matches.
    m_draggedCursor = projection.Plot().Contains(point) ? m_cursors.At(point.x(), projection) : std::nullopt;
    if (m_draggedCursor) {
        m_press = Press::CursorDragged;
        return;
    }
    // Set even when the box does not start, so the release still goes through ReleaseZoomBox.
    m_press = Press::ZoomBox;
    if (m_zoomBox.Press(point, projection.Plot())) {
        setCursor(Qt::CrossCursor);
        // Remembered so that the release restores the arrow only when it was changed.
        m_zoomCursorShown = true;
        update(m_zoomBox.Box());
    }
}

void Cscope::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const PixelRect& plot = m_frame.projection.Plot();
    // Hovering only changes the measured channel; a repaint is requested only when both cursors
    // are placed.
    if (!(event->buttons() & Qt::LeftButton)) {
        if (!plot.Contains(point))
            return;
        const std::optional<int> nearest = ChannelNearest(m_channels, m_frame.projection, point);
        if (nearest && nearest != m_measuredChannel) {
            m_measuredChannel = nearest;
            if (m_cursors.Cursor(ScopeCursor::A) && m_cursors.Cursor(ScopeCursor::B))
                update();
        }
        return;
    }
    if (m_press == Press::CursorDragged) {
        // A dragged cursor stays within the plot's columns.
        PlaceCursor(*m_draggedCursor, std::clamp(point.x(), plot.left, plot.right));
        return;
    }
    // Only where the box was and where it is now needs painting again.
    const QRect before = m_zoomBox.Box();
    if (m_zoomBox.Drag(point, plot))
        update(before.united(m_zoomBox.Box()));
}

void Cscope::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Reads the gesture and resets it in one step, so the next press starts from None.
    const Press press = std::exchange(m_press, Press::None);
    if (press == Press::CursorPlaced || press == Press::CursorDragged)
        return;
    if (m_zoomCursorShown) {
        unsetCursor();
        m_zoomCursorShown = false;
    }
    ReleaseZoomBox(event->position().toPoint());
}

void Cscope::ReleaseZoomBox(QPoint point)
{
    // The area the box covered, kept so it can be repainted away when no zoom follows.
    const QRect drawn = m_zoomBox.IsActive() ? m_zoomBox.Box() : QRect();
    const std::optional<QRect> box = m_zoomBox.Release(point, m_frame.projection.Plot());
    const ZoomOutcome outcome =
        box ? m_zoom.Select(*box, m_frame.projection, m_channels.TimePerSample()) : ZoomOutcome::None;
    switch (outcome) {
    case ZoomOutcome::ZoomedIn:
    case ZoomOutcome::SteppedBack:
        Redraw();
        break;
    // A refused zoom still redraws, which also clears the box from the view.
    case ZoomOutcome::Refused:
        ShowMessage(GetLangText(TextId::ZoomRefusedText), GetLangText(TextId::ZoomRefusedCaption));
        Redraw();
        break;
    case ZoomOutcome::None:
        // Nothing changed but the box, so only its area is repainted.
        update(drawn);
        break;
    }
}

// --- Context menu ------------------------------------------------------------------------------------

void Cscope::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu(event->pos());
    // exec blocks until the menu closes, so a chosen action runs before the delete below.
    menu->exec(event->globalPos());
    delete menu;
}

QMenu* Cscope::CreateContextMenu(QPoint point)
{
    auto* menu = new QMenu(this);
    for (const ColorCommand& command : kColorCommands) {
        const QString title = GetLangText(command.item);
        menu->addAction(title, this,
                        [this, command, title] { ChooseColorFor(command.role, command.start, title); });
    }
    menu->addSeparator();
    menu->addAction(GetLangText(TextId::ScopeCursorAItem), this,
                    [this, x = point.x()] { PlaceCursor(ScopeCursor::A, x); });
    menu->addAction(GetLangText(TextId::ScopeCursorBItem), this,
                    [this, x = point.x()] { PlaceCursor(ScopeCursor::B, x); });
    menu->addAction(GetLangText(TextId::ScopeRemoveCursorsItem), this, &Cscope::RemoveCursors);
    menu->addSeparator();
    QAction* keep =
        menu->addAction(GetLangText(TextId::ScopeKeepPreviousItem), this, &Cscope::SetKeepPrevious);
    keep->setCheckable(true);
    // Shows the current setting; the action's checked state after a click is what SetKeepPrevious
    // receives.
    keep->setChecked(m_channels.KeepsPrevious());
    menu->addSeparator();
    menu->addAction(GetLangText(TextId::ScopeSaveCsvItem), this, [this] {
        const QString path =
            ChooseSavePath(GetLangText(TextId::ScopeSaveCsvItem), GetLangText(TextId::CsvFileFilter));
        if (!path.isEmpty())
            SaveCsv(path);
    });
    menu->addAction(GetLangText(TextId::ScopeSavePngItem), this, [this] {
        const QString path =
            ChooseSavePath(GetLangText(TextId::ScopeSavePngItem), GetLangText(TextId::PngFileFilter));
        if (!path.isEmpty())
            SavePng(path);
    });
    return menu;
}

std::optional<QColor> Cscope::ChooseColor(const QColor& start, const QString& title)
{
    const QColor chosen = QColorDialog::getColor(start, this, title);
    // getColor returns an invalid colour when cancelled.
    return chosen.isValid() ? std::optional(chosen) : std::nullopt;
}

QString Cscope::ChooseSavePath(const QString& title, const QString& filter)
{
    QFileDialog dialog(this, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix the filter names, added when the user types a name without one.
    const qsizetype star = filter.indexOf(QStringLiteral("*."));
    // For a filter such as "CSV (*.csv)", mid gives "csv)" and section cuts at ')' to "csv"; a
    // filter without "*." sets no suffix.
    if (star >= 0)
        dialog.setDefaultSuffix(filter.mid(star + 2).section(QLatin1Char(')'), 0, 0));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void Cscope::ChooseColorFor(ColorRole role, const QColor& start, const QString& title)
{
    if (const std::optional<QColor> chosen = ChooseColor(start, title))
        SetColor(role, *chosen);
}

// --- Colours, cursors, comparison, exports -------------------------------------------------------

QColor Cscope::Color(ColorRole role) const
{
    // Background is the enum's first value, so Channel1 to Channel4 minus 1 index 0 to 3.
    return role == ColorRole::Background ? m_background : m_channelColors[size_t(role) - 1];
}

void Cscope::SetColor(ColorRole role, const QColor& color)
{
    if (role == ColorRole::Background)
        m_background = color;
    else
        m_channelColors[size_t(role) - 1] = color;
    // The background is part of the grid lines, so the redraw lays the grid anew.
    Redraw();
}

void Cscope::PlaceCursor(ScopeCursor cursor, int x)
{
    m_cursors.Place(cursor, x, m_frame.projection, m_channels.PointCount());
    // Cursors are painted over the layers, so a repaint is enough and the layers stay as they are.
    update();
}

void Cscope::RemoveCursors()
{
    m_cursors.Remove();
    update();
}

void Cscope::SetKeepPrevious(bool keep)
{
    m_channels.SetKeepPrevious(keep);
    // Keeping or dropping the previous capture changes the trace set, so the layers must be
    // redrawn.
    Redraw();
}

bool Cscope::SaveCsv(const QString& path)
{
    const QByteArray csv = CaptureCsv(m_channels, GetLangText(TextId::CsvTimeHeading));
    const QString failure =
        SaveAtomically(path, [&csv](QIODevice& device) { return device.write(csv) == csv.size(); });
    // An empty failure string means the save succeeded.
    if (!failure.isEmpty())
        ExportFailed(path, failure);
    return failure.isEmpty();
}

bool Cscope::SavePng(const QString& path)
{
    // Painted the same way as the screen, cursors and readout included.
    const QImage view = RenderView();
    const QString failure =
        SaveAtomically(path, [&view](QIODevice& device) { return view.save(&device, "PNG"); });
    if (!failure.isEmpty())
        ExportFailed(path, failure);
    return failure.isEmpty();
}

void Cscope::ExportFailed(const QString& path, const QString& reason)
{
    ShowMessage(FormatLangText(TextId::ExportFailedText, path, reason),
                GetLangText(TextId::ExportFailedCaption));
}

#include "Cscope.h"

#include "CLanguageManager.h"
#include "CaptureCsv.h"
#include "DialogUnits.h"
#include "Message.h"
#include "Quantities.h"
#include "ScopeRaster.h"
#include "ScopeReadout.h"

#include <QColorDialog>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace {

constexpr QRgb kOutside = qRgb(255, 255, 255);
constexpr QRgb kMinorGrid = qRgb(0, 60, 0);
constexpr QRgb kMajorGrid = qRgb(0, 130, 0);
constexpr QRgb kAxisText = qRgb(0, 0, 0);
// The ground of the trace and overlay layers: ORed onto the grid it leaves it all but unchanged.
constexpr QRgb kLayerGround = qRgb(5, 0, 0);
constexpr QRgb kZoomBoxFrame = qRgb(255, 255, 255);
constexpr QRgb kZoomBoxInside = qRgb(0, 0, 0);
// Earlier captures are drawn at this share of their channel's colour.
constexpr int kPreviousPercent = 45;
constexpr QSize kInitialSize(700, 290);

// The menu's colour commands: the item's text, the colour it changes and where the dialog starts.
struct ColorCommand
{
    TextId item;
    Cscope::ColorRole role;
    QColor start;
};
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
    return colour.lightness() < 140 ? colour.lighter(170) : colour;
}

QRgb Dimmed(QRgb colour)
{
    return qRgb(qRed(colour) * kPreviousPercent / 100, qGreen(colour) * kPreviousPercent / 100,
                qBlue(colour) * kPreviousPercent / 100);
}

} // namespace

Cscope::Cscope(QWidget* parent) : QWidget(parent), m_texts(ScopeFont(), ScopeFont())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setToolTip(GetLangText(TextId::ScopeToolTip));
    resize(kInitialSize);
}

Cscope::~Cscope() = default;

// --- Page operations -------------------------------------------------------------------------------

void Cscope::AddPoint(int channel, int index, float value)
{
    if (m_model.AddPoint(channel, index, value))
        Redraw();
}

void Cscope::ClearTraces()
{
    m_model.ClearTraces();
    Redraw();
}

void Cscope::SetUpTraces()
{
    m_model.ClearTraces();
    EnsureLayers();
}

void Cscope::Redraw()
{
    EnsureLayers();
    m_readoutHeight = ReadoutHeight();
    DrawGrid(m_model.Layout(m_texts, size() - QSize(0, m_readoutHeight)));
    DrawTraces();
    update();
}

// --- Layers ----------------------------------------------------------------------------------------

void Cscope::EnsureLayers()
{
    if (m_gridLayer.size() == size())
        return;
    for (QImage* layer : {&m_gridLayer, &m_traceLayer, &m_overlayLayer, &m_composition}) {
        *layer = QImage(size(), QImage::Format_RGB32);
        layer->fill(kLayerGround);
    }
    m_gridLayer.fill(kOutside);
    m_tracedArea = QRect();
    m_drawnTraces.clear();
}

void Cscope::DrawGrid(const ScopeFrame& frame)
{
    ++m_draws.grid;
    const PixelRect& plot = frame.plot;
    const QRect plotArea = plot.IsEmpty() ? QRect() : ClosedRect(plot);
    FillOutside(m_gridLayer, plotArea, kOutside);
    DrawFrame(m_gridLayer, {0, 0, m_gridLayer.width() - 1, m_gridLayer.height() - 1}, kMajorGrid);
    if (plot.IsEmpty())
        return;
    FillRect(m_gridLayer, plotArea, m_background.rgb());
    DrawFrame(m_gridLayer, plot, kMajorGrid);
    for (const int x : frame.minorColumns)
        DrawColumn(m_gridLayer, x, plot.top + 1, plot.bottom - 1, kMinorGrid);
    for (const int y : frame.minorRows)
        DrawRow(m_gridLayer, y, plot.left + 1, plot.right - 1, kMinorGrid);
    for (const int x : frame.majorColumns)
        DrawColumn(m_gridLayer, x, plot.top + 1, plot.bottom - 1, kMajorGrid);
    for (const int y : frame.majorRows)
        DrawRow(m_gridLayer, y, plot.left + 1, plot.right - 1, kMajorGrid);

    QPainter painter(&m_gridLayer);
    for (const ScopeText& text : frame.texts) {
        const QRgb colour = text.channel != 0 ? ChannelRgb(text.channel) : kAxisText;
        painter.drawImage(text.topLeft, m_texts.Rendered(text.text, text.font, colour));
    }
}

void Cscope::DrawTraces()
{
    ++m_draws.traces;
    const PixelRect& plot = m_model.Plot();
    const QRect area = plot.IsEmpty() ? QRect() : ClosedRect(plot);
    // Only what the last traces covered needs the ground again, unless the plot has moved.
    if (area == m_tracedArea) {
        for (const TraceColumns& drawn : m_drawnTraces)
            DrawColumns(m_traceLayer, drawn, area, kLayerGround);
    } else {
        FillRect(m_traceLayer, area, kLayerGround);
        m_tracedArea = area;
    }
    m_drawnTraces.clear();
    if (area.isEmpty())
        return;
    for (int channel = 1; channel <= ScopeModel::kChannelCount; ++channel) {
        if (!m_model.IsChannelDrawn(channel))
            continue;
        // The oldest first, so that the newer lie on top.
        std::vector<TraceColumns> earlier = m_model.EarlierTracesOf(channel);
        for (auto trace = earlier.rbegin(); trace != earlier.rend(); ++trace) {
            DrawColumns(m_traceLayer, *trace, area, Dimmed(ChannelRgb(channel)));
            m_drawnTraces.push_back(std::move(*trace));
        }
    }
    for (int channel = 1; channel <= ScopeModel::kChannelCount; ++channel) {
        if (m_model.IsChannelDrawn(channel)) {
            m_drawnTraces.push_back(m_model.TraceOf(channel));
            DrawColumns(m_traceLayer, m_drawnTraces.back(), area, ChannelRgb(channel));
        }
    }
}

void Cscope::DrawOverlay()
{
    ++m_draws.overlay;
    m_overlayLayer.fill(kLayerGround);
    if (!m_model.IsZoomBoxActive())
        return;
    const QRect box = m_model.ZoomBox();
    FillRect(m_overlayLayer, box, kZoomBoxInside);
    DrawFrame(m_overlayLayer, {box.left(), box.top(), box.right(), box.bottom()}, kZoomBoxFrame);
}

void Cscope::Compose(QImage& target) const
{
    if (target.size() != m_gridLayer.size() || target.format() != m_gridLayer.format())
        target = QImage(m_gridLayer.size(), m_gridLayer.format());
    if (target.isNull())
        return;
    const QRect traces = m_model.Plot().IsEmpty() ? QRect() : ClosedRect(m_model.Plot());
    ComposeOr(target, m_gridLayer, m_traceLayer, traces);
    if (m_model.IsZoomBoxActive())
        OrInto(target, m_overlayLayer, target.rect());
}

QImage Cscope::RenderView() const
{
    QImage view;
    Compose(view);
    if (!view.isNull()) {
        QPainter painter(&view);
        PaintCursors(painter);
    }
    return view;
}

void Cscope::paintEvent(QPaintEvent*)
{
    Compose(m_composition);
    QPainter painter(this);
    painter.drawImage(0, 0, m_composition);
    PaintCursors(painter);
}

void Cscope::PaintCursors(QPainter& painter) const
{
    const PixelRect& plot = m_model.Plot();
    if (plot.IsEmpty())
        return;
    painter.setFont(m_texts.Font(ScopeText::Font::Label));
    const QFontMetrics metrics(painter.font());
    for (const ScopeCursor cursor : {ScopeCursor::A, ScopeCursor::B}) {
        const std::optional<int> x = m_model.CursorColumn(cursor);
        if (!x)
            continue;
        painter.setPen(QPen(Qt::white, 0, cursor == ScopeCursor::A ? Qt::SolidLine : Qt::DashLine));
        painter.drawLine(*x, plot.top + 1, *x, plot.bottom - 1);
        painter.drawText(*x + 3, plot.bottom - 3 - metrics.descent(),
                         cursor == ScopeCursor::A ? QStringLiteral("A") : QStringLiteral("B"));
    }
    PaintReference(painter);
    PaintReadout(painter);
}

// The value the measured step is measured against, dashed across the plot in its channel's colour.
void Cscope::PaintReference(QPainter& painter) const
{
    const std::optional<int> measured = MeasuredChannel();
    const std::optional<double> reference = ReadoutReference(m_model, measured);
    if (!reference)
        return;
    const PixelRect& plot = m_model.Plot();
    const int y = int(m_model.RowOf(*measured, *reference));
    if (y <= plot.top || y >= plot.bottom)
        return;
    painter.setPen(QPen(Legible(m_channelColors[size_t(*measured - 1)]), 0, Qt::DashLine));
    painter.drawLine(plot.left + 1, y, plot.right - 1, y);
}

void Cscope::PaintReadout(QPainter& painter) const
{
    const std::vector<ReadoutLine> lines = CursorReadout(m_model, MeasuredChannel());
    if (lines.empty() || m_readoutHeight == 0)
        return;
    const QFontMetrics metrics(painter.font());
    const QRect panel(0, height() - m_readoutHeight, width(), m_readoutHeight);
    painter.setPen(QColor::fromRgb(kMajorGrid));
    painter.setBrush(QColor(0, 0, 0));
    painter.drawRect(panel.adjusted(0, 0, -1, -1));
    int baseline = panel.top() + 3 + metrics.ascent();
    for (const ReadoutLine& line : lines) {
        painter.setPen(line.channel != 0 ? Legible(m_channelColors[size_t(line.channel - 1)])
                                         : QColor(Qt::white));
        painter.drawText(panel.left() + 4, baseline, line.text);
        baseline += metrics.height();
    }
}

int Cscope::ReadoutHeight() const
{
    const size_t lines = CursorReadout(m_model, MeasuredChannel()).size();
    if (lines == 0)
        return 0;
    const QFontMetrics metrics(m_texts.Font(ScopeText::Font::Label));
    return int(lines) * metrics.height() + 6;
}

void Cscope::CursorsChanged()
{
    if (ReadoutHeight() != m_readoutHeight)
        Redraw();
    else
        update();
}

void Cscope::SetMeasuredChannel(int channel)
{
    m_measuredChannel = channel;
    CursorsChanged();
}

std::optional<int> Cscope::MeasuredChannel() const
{
    if (m_measuredChannel && m_model.IsChannelDrawn(*m_measuredChannel))
        return m_measuredChannel;
    return DefaultMeasuredChannel(m_model);
}

void Cscope::resizeEvent(QResizeEvent*)
{
    Redraw();
}

// --- Mouse -----------------------------------------------------------------------------------------

void Cscope::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
        // The click is the cursor's; its release must not end a zoom box.
        m_press = Press::CursorPlaced;
        PlaceCursor(event->modifiers() & Qt::ShiftModifier ? ScopeCursor::A : ScopeCursor::B, point.x());
        return;
    }
    m_draggedCursor = m_model.Plot().Contains(point) ? m_model.CursorAt(point.x()) : std::nullopt;
    if (m_draggedCursor) {
        m_press = Press::CursorDragged;
        return;
    }
    m_press = Press::ZoomBox;
    if (m_model.PressZoomBox(point)) {
        setCursor(Qt::CrossCursor);
        m_zoomCursorShown = true;
        DrawOverlay();
        update();
    }
}

void Cscope::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (m_press == Press::CursorDragged) {
        const PixelRect& plot = m_model.Plot();
        PlaceCursor(*m_draggedCursor, std::clamp(point.x(), plot.left, plot.right));
        return;
    }
    if (m_model.DragZoomBox(point)) {
        DrawOverlay();
        update();
    }
}

void Cscope::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Press press = std::exchange(m_press, Press::None);
    if (press == Press::CursorPlaced || press == Press::CursorDragged)
        return;
    if (m_zoomCursorShown) {
        unsetCursor();
        m_zoomCursorShown = false;
    }
    switch (m_model.ReleaseZoomBox(event->position().toPoint())) {
    case ScopeModel::ZoomOutcome::ZoomedIn:
    case ScopeModel::ZoomOutcome::SteppedBack:
        Redraw();
        break;
    case ScopeModel::ZoomOutcome::Refused:
        ShowMessage(GetLangText(TextId::ZoomRefusedText), GetLangText(TextId::ZoomRefusedCaption));
        Redraw();
        break;
    case ScopeModel::ZoomOutcome::None:
        update();
        break;
    }
}

// --- Context menu ------------------------------------------------------------------------------------

void Cscope::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu(event->pos());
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
    AddMeasuredChannelMenu(*menu);
    menu->addSeparator();
    QAction* keep =
        menu->addAction(GetLangText(TextId::ScopeKeepPreviousItem), this, &Cscope::SetKeepPrevious);
    keep->setCheckable(true);
    keep->setChecked(m_model.KeepsPrevious());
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

void Cscope::AddMeasuredChannelMenu(QMenu& menu)
{
    QMenu* measured = menu.addMenu(GetLangText(TextId::ScopeMeasuredChannelMenu));
    const std::optional<int> current = MeasuredChannel();
    for (int channel = 1; channel <= ScopeModel::kChannelCount; ++channel) {
        if (!m_model.IsChannelDrawn(channel))
            continue;
        QAction* action = measured->addAction(QuantityName(m_model.ChannelCode(channel)), this,
                                              [this, channel] { SetMeasuredChannel(channel); });
        action->setCheckable(true);
        action->setChecked(current == channel);
    }
    measured->setEnabled(!measured->isEmpty());
}

std::optional<QColor> Cscope::ChooseColor(const QColor& start, const QString& title)
{
    const QColor chosen = QColorDialog::getColor(start, this, title);
    return chosen.isValid() ? std::optional(chosen) : std::nullopt;
}

QString Cscope::ChooseSavePath(const QString& title, const QString& filter)
{
    QFileDialog dialog(this, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix the filter names, added when the user types a name without one.
    const qsizetype star = filter.indexOf(QStringLiteral("*."));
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
    return role == ColorRole::Background ? m_background : m_channelColors[size_t(role) - 1];
}

void Cscope::SetColor(ColorRole role, const QColor& color)
{
    if (role == ColorRole::Background)
        m_background = color;
    else
        m_channelColors[size_t(role) - 1] = color;
    Redraw();
}

void Cscope::PlaceCursor(ScopeCursor cursor, int x)
{
    m_model.PlaceCursor(cursor, x);
    CursorsChanged();
}

void Cscope::RemoveCursors()
{
    m_model.RemoveCursors();
    CursorsChanged();
}

void Cscope::SetKeepPrevious(bool keep)
{
    m_model.SetKeepPrevious(keep);
    Redraw();
}

bool Cscope::SaveCsv(const QString& path)
{
    const QByteArray csv = CaptureCsv(m_model, GetLangText(TextId::CsvTimeHeading));
    const QString failure =
        SaveAtomically(path, [&csv](QIODevice& device) { return device.write(csv) == csv.size(); });
    if (!failure.isEmpty())
        ExportFailed(path, failure);
    return failure.isEmpty();
}

bool Cscope::SavePng(const QString& path)
{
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

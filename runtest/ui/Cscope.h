// The oscilloscope view of the run-test page: four channels of a capture, each on its own value axis,
// over a grid whose minor divisions follow the ranges. The user zooms into a box drawn with the mouse
// (a click steps back a level), places two measuring cursors that read out times, values and the step
// response between them, changes colours, keeps the previous capture for comparison and exports the
// capture as CSV or the view as PNG, all from the context menu.
//
// Drawing happens in layers the size of the widget: the grid layer (grid, frames, labels, titles), the
// trace layer and the zoom overlay. Painting composes them, the traces and the overlay combined with
// the grid by OR, so that moving the zoom box redraws the overlay alone. The cursors and the reference
// of the measured step are painted over the composition; their readout gets a strip of its own below
// the plot, so that it never hides a trace.
#pragma once

#include "ScopeModel.h"
#include "ScopeTextCache.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class QMenu;

class Cscope : public QWidget
{
    Q_OBJECT

public:
    using tagDISFORCE = ScopeModel::tagDISFORCE;

    enum class ColorRole
    {
        Background,
        Channel1,
        Channel2,
        Channel3,
        Channel4
    };

    // How many times each layer was drawn; a zoom box that moves must leave the grid and traces alone.
    struct LayerDraws
    {
        int grid = 0;
        int traces = 0;
        int overlay = 0;
    };

    explicit Cscope(QWidget* parent = nullptr);
    ~Cscope() override;

    // --- What the run-test page calls, channels 1 to 4 --------------------------------------------
    void SetChannelCode(int channel, uint32_t code) { m_model.SetChannelCode(channel, code); }
    uint32_t ChannelCode(int channel) const { return m_model.ChannelCode(channel); }
    void SetChannelVisible(int channel, bool visible) { m_model.SetChannelVisible(channel, visible); }
    bool IsChannelVisible(int channel) const { return m_model.IsChannelVisible(channel); }
    void SetPointCount(uint16_t count) { m_model.SetPointCount(count); }
    uint16_t PointCount() const { return m_model.PointCount(); }
    void SetIndexRange(double minimum, double maximum) { m_model.SetIndexRange(minimum, maximum); }
    void SetChannelRange(int channel, double minimum, double maximum)
    {
        m_model.SetChannelRange(channel, minimum, maximum);
    }
    void SetTimeRange(int64_t minimum, int64_t maximum) { m_model.SetTimeRange(minimum, maximum); }
    void SetUnitTitle(const QString& title) { m_model.SetUnitTitle(title); }
    // What the capture now shown ran with, kept with it among the earlier captures.
    void SetCaptureLabel(const QString& label) { m_model.SetCaptureLabel(label); }
    int ZoomLevel() const { return m_model.Level(); }
    // Appends a sample; after a channel's last sample the ranges are unified and the view redraws.
    void AddPoint(int channel, int index, float value);
    // Back to level 0 with empty traces, then Redraw.
    void ClearTraces();
    // The page's set-up: level 0, empty traces and the layers made, without a redraw.
    void SetUpTraces();
    void UnifyRanges() { m_model.UnifyRanges(); }
    // Lays out and draws the grid and trace layers anew for the widget's size, then repaints.
    void Redraw();

    // --- Colours, cursors, comparison, exports ------------------------------------------------------
    QColor Color(ColorRole role) const;
    void SetColor(ColorRole role, const QColor& color);
    void PlaceCursor(ScopeCursor cursor, int x);
    void RemoveCursors();
    // The channel whose step response the readout gives: the one chosen while it is drawn, otherwise
    // DefaultMeasuredChannel.
    void SetMeasuredChannel(int channel);
    std::optional<int> MeasuredChannel() const;
    void SetKeepPrevious(bool keep);
    // Write the capture as CSV, or the view as PNG at the widget's size; a failure is shown with the
    // path and its reason, and false returned.
    bool SaveCsv(const QString& path);
    bool SavePng(const QString& path);
    // The view as painted: the composed layers with the cursors and their readout.
    QImage RenderView() const;

    const ScopeModel& Model() const { return m_model; }
    const LayerDraws& Draws() const { return m_draws; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // The context menu for a click at that point; the caller owns it.
    QMenu* CreateContextMenu(QPoint point);
    // The submenu that chooses the measured channel among those drawn.
    void AddMeasuredChannelMenu(QMenu& menu);
    // The platform's colour dialog, starting at `start`; nothing when cancelled.
    virtual std::optional<QColor> ChooseColor(const QColor& start, const QString& title);
    // The platform's save dialog; empty when cancelled.
    virtual QString ChooseSavePath(const QString& title, const QString& filter);

private:
    void EnsureLayers();
    void DrawGrid(const ScopeFrame& frame);
    void DrawTraces();
    void DrawOverlay();
    void Compose(QImage& target) const;
    void PaintCursors(QPainter& painter) const;
    void PaintReference(QPainter& painter) const;
    void PaintReadout(QPainter& painter) const;
    // The height of the readout's strip below the plot; 0 without cursors.
    int ReadoutHeight() const;
    // Redraws when the readout's strip changes height, repaints otherwise.
    void CursorsChanged();
    void ChooseColorFor(ColorRole role, const QColor& start, const QString& title);
    void ExportFailed(const QString& path, const QString& reason);
    QRgb ChannelRgb(int channel) const { return m_channelColors[size_t(channel - 1)].rgb(); }

    ScopeModel m_model;
    ScopeTextCache m_texts;
    QColor m_background{0, 0, 0};
    std::array<QColor, ScopeModel::kChannelCount> m_channelColors{
        {QColor(255, 0, 0), QColor(0, 0, 255), QColor(255, 255, 0), QColor(0, 255, 0)}};

    QImage m_gridLayer;
    QImage m_traceLayer;
    QImage m_overlayLayer;
    mutable QImage m_composition;
    LayerDraws m_draws;
    // The traces now in the trace layer and the plot area they were drawn for.
    std::vector<TraceColumns> m_drawnTraces;
    QRect m_tracedArea;

    // What the left button's press started: its move and release belong to it.
    enum class Press
    {
        None,
        ZoomBox,
        CursorPlaced,
        CursorDragged
    };
    Press m_press = Press::None;
    std::optional<ScopeCursor> m_draggedCursor;
    std::optional<int> m_measuredChannel; // as chosen in the context menu
    int m_readoutHeight = 0;              // of the strip the last redraw left for the readout
    bool m_zoomCursorShown = false;
};

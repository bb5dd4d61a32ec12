// The oscilloscope view of the run-test page: four channels of a capture, each on its own value axis,
// over a grid whose minor divisions follow the ranges. The user zooms into a box drawn with the mouse
// (a click steps back a level), places two measuring cursors that read out times, values and the step
// response between them, changes colours, keeps the previous capture for comparison and exports the
// capture as CSV or the view as PNG, all from the context menu.
//
// The view holds the parts of the logic library (the channels, the zoom stack and box, the cursors)
// and the layout of its last redraw, whose projection they all map through. The plot is kept in layers
// the size of the plot rectangle (ScopePlotLayers); a paint puts the labels and titles around them and
// the zoom box, the cursors and their readout over them.
#pragma once

#include "CaptureJobs.h"
#include "ScopeChannels.h"
#include "ScopeCursors.h"
#include "ScopeLayers.h"
#include "ScopeLayout.h"
#include "ScopeTextCache.h"
#include "ScopeZoom.h"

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
    enum class ColorRole
    {
        Background,
        Channel1,
        Channel2,
        Channel3,
        Channel4
    };

    // How many times the grid was laid and the traces drawn; a zoom box that moves must leave both
    // alone, and a redraw with the same grid must not lay it again.
    struct LayerDraws
    {
        int grid = 0;
        int traces = 0;
    };

    explicit Cscope(QWidget* parent = nullptr);
    ~Cscope() override;

    // --- What the run-test page calls, channels 1 to 4 --------------------------------------------
    void SetChannelVisible(int channel, bool visible) { m_channels.SetChannelVisible(channel, visible); }
    bool IsChannelVisible(int channel) const { return m_channels.IsChannelVisible(channel); }
    void SetPointCount(uint16_t count) { m_channels.SetPointCount(count); }
    void SetIndexRange(double minimum, double maximum) { m_channels.SetIndexRange(minimum, maximum); }
    void SetChannelRange(int channel, double minimum, double maximum)
    {
        m_channels.SetChannelRange(channel, minimum, maximum);
    }
    void SetTimeRange(int64_t minimum, int64_t maximum) { m_channels.SetTimeRange(minimum, maximum); }
    void SetUnitTitle(const QString& title) { m_channels.SetUnitTitle(title); }
    int ZoomLevel() const { return m_zoom.Level(); }
    // Shows a finished capture, taken over as it is (HandOverCapture), in the unzoomed view.
    void HandOver(CapturedSamples capture, const std::array<bool, 4>& boxesChecked, int64_t timeSpanMs);
    // Back to the unzoomed view with no traces, then Redraw.
    void ClearTraces();
    // The page's set-up: the unzoomed view with no traces, without a redraw.
    void SetUpTraces();
    // Lays the view out anew for the widget's size and draws what changed, then repaints.
    void Redraw();

    // --- Colours, cursors, comparison, exports ------------------------------------------------------
    QColor Color(ColorRole role) const;
    void SetColor(ColorRole role, const QColor& color);
    void PlaceCursor(ScopeCursor cursor, int x);
    void RemoveCursors();
    void SetKeepPrevious(bool keep);
    // Write the capture as CSV, or the view as PNG at the widget's size; a failure is shown with the
    // path and its reason, and false returned.
    bool SaveCsv(const QString& path);
    bool SavePng(const QString& path);
    // The view as painted, with the cursors and their readout.
    QImage RenderView();

    const ScopeChannels& Channels() const { return m_channels; }
    const ScopeZoom& Zoom() const { return m_zoom; }
    const ScopeCursors& Cursors() const { return m_cursors; }
    // How the last redraw maps samples to pixels.
    const ScopeProjection& Projection() const { return m_frame.projection; }
    const LayerDraws& Draws() const { return m_draws; }
    // The memory the plot's layers hold.
    qsizetype LayerBytes() const { return m_layers.Bytes(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // The context menu for a click at that point; the caller owns it.
    QMenu* CreateContextMenu(QPoint point);
    // The platform's colour dialog, starting at `start`; nothing when cancelled.
    virtual std::optional<QColor> ChooseColor(const QColor& start, const QString& title);
    // The platform's save dialog; empty when cancelled.
    virtual QString ChooseSavePath(const QString& title, const QString& filter);

private:
    std::vector<DrawnTrace> TracesToDraw() const;
    // Paints the view within the area: the outside of the plot with its labels and titles, the plot,
    // the zoom box, the cursors and their readout.
    void PaintView(QPainter& painter, const QRect& area);
    void PaintOutside(QPainter& painter, const QRect& area);
    void PaintZoomBox(QPainter& painter) const;
    void PaintCursors(QPainter& painter) const;
    // Where the cursor readout of that size goes.
    QRect ReadoutPlace(QSize size) const;
    void ReleaseZoomBox(QPoint point);
    void ChooseColorFor(ColorRole role, const QColor& start, const QString& title);
    void ExportFailed(const QString& path, const QString& reason);
    QRgb ChannelRgb(int channel) const { return m_channelColors[size_t(channel - 1)].rgb(); }

    ScopeChannels m_channels;
    ScopeZoom m_zoom;
    ZoomBox m_zoomBox;
    ScopeCursors m_cursors;
    ScopeFrame m_frame;
    ScopeTextCache m_texts;
    ScopePlotLayers m_layers;
    LayerDraws m_draws;
    QColor m_background{0, 0, 0};
    std::array<QColor, ScopeChannels::kChannelCount> m_channelColors{
        {QColor(255, 0, 0), QColor(0, 0, 255), QColor(255, 255, 0), QColor(0, 255, 0)}};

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
    std::optional<int> m_measuredChannel;
    bool m_zoomCursorShown = false;
};

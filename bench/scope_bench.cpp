// The oscilloscope view against the reference plotting library, in the same run: a full redraw of
// four channels of 2048 samples at 700 × 290, and the zoom box moving over them.
//
// Both widgets are shown on Qt's offscreen platform (set unless QT_QPA_PLATFORM says otherwise) and
// paint synchronously, so every iteration is the whole work up to the widget's backing store:
// - Cscope: Redraw (layout, grid layer with labels, trace layer) and a repaint (composition by OR);
// - QCustomPlot: replot with an immediate refresh; once as it comes (antialiased graphs) and once with
//   antialiasing off and its fast polylines, the closest to what the scope draws.
// For scale, a bare QPainter polyline through all 8192 points into a 700 × 290 image.
//
// Run from the build directory: bin/drovaext-bench-scope. It reads the quantity names from DATA.db
// beside it.
#include "Cscope.h"
#include "DesktopBenchmarks.h"
#include "SyntheticCapture.h"

#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <memory>

namespace {

constexpr int kPoints = 2048;
constexpr int64_t kSpanMs = 400;
constexpr QSize kSize(700, 290);

const std::array<std::vector<float>, 4>& Samples()
{
    static const auto samples = synthetic::Capture(kPoints, double(kSpanMs), 1);
    return samples;
}

std::unique_ptr<Cscope> ShownScope()
{
    auto scope = std::make_unique<Cscope>();
    scope->SetUnitTitle(QStringLiteral("ms"));
    scope->resize(kSize);
    scope->show();
    scope->SetUpTraces();
    synthetic::HandOver(*scope, Samples(), kSpanMs);
    QCoreApplication::processEvents();
    return scope;
}

void BM_CscopeFullRedraw(benchmark::State& state)
{
    const std::unique_ptr<Cscope> scope = ShownScope();
    for (auto _ : state) {
        scope->Redraw();
        scope->repaint();
    }
}
BENCHMARK(BM_CscopeFullRedraw)->Unit(benchmark::kMicrosecond);

void SendMouse(QWidget& widget, QEvent::Type type, QPoint point, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, widget.mapToGlobal(point), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

// One move of the zoom box: the overlay is drawn anew and the view repainted, grid and traces untouched.
void BM_CscopeZoomBoxMove(benchmark::State& state)
{
    const std::unique_ptr<Cscope> scope = ShownScope();
    const PixelRect plot = scope->Model().Plot();
    const QPoint start(plot.left + 40, plot.top + 20);
    SendMouse(*scope, QEvent::MouseButtonPress, start, Qt::LeftButton);
    const Cscope::LayerDraws before = scope->Draws();
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 200;
        SendMouse(*scope, QEvent::MouseMove, start + QPoint(100 + step, 40 + step / 2), Qt::LeftButton);
        scope->repaint();
    }
    state.counters["grid_redraws"] = scope->Draws().grid - before.grid;
    state.counters["trace_redraws"] = scope->Draws().traces - before.traces;
    SendMouse(*scope, QEvent::MouseButtonRelease, start, Qt::NoButton);
}
BENCHMARK(BM_CscopeZoomBoxMove)->Unit(benchmark::kMicrosecond);

std::unique_ptr<QCustomPlot> ShownReferencePlot(bool aliased)
{
    auto plot = std::make_unique<QCustomPlot>();
    plot->resize(kSize);
    plot->setBackground(Qt::white);
    plot->axisRect()->setBackground(Qt::black);
    // One value axis per channel, as the scope has: two on each side.
    QCPAxisRect* rect = plot->axisRect();
    rect->axis(QCPAxis::atRight)->setVisible(true);
    QCPAxis* valueAxes[4] = {rect->axis(QCPAxis::atLeft), rect->axis(QCPAxis::atRight),
                             rect->addAxis(QCPAxis::atRight), rect->addAxis(QCPAxis::atLeft)};
    const QColor colours[4] = {Qt::red, Qt::blue, Qt::yellow, Qt::green};
    QVector<double> time(kPoints);
    for (int i = 0; i < kPoints; ++i)
        time[i] = double(kSpanMs) * i / kPoints;
    for (size_t channel = 0; channel < 4; ++channel) {
        QCPGraph* graph = plot->addGraph(plot->xAxis, valueAxes[channel]);
        const std::vector<float>& samples = Samples()[channel];
        graph->setData(time, QVector<double>(samples.begin(), samples.end()), true);
        graph->setPen(QPen(colours[channel]));
        graph->rescaleValueAxis();
    }
    plot->xAxis->setRange(0, double(kSpanMs));
    plot->xAxis->grid()->setPen(QPen(QColor(0, 130, 0)));
    plot->xAxis->grid()->setSubGridVisible(true);
    plot->yAxis->grid()->setSubGridVisible(true);
    if (aliased) {
        plot->setNotAntialiasedElements(QCP::aeAll);
        plot->setPlottingHint(QCP::phFastPolylines, true);
    }
    plot->show();
    plot->replot();
    QCoreApplication::processEvents();
    return plot;
}

void ReferenceReplot(benchmark::State& state, bool aliased)
{
    const std::unique_ptr<QCustomPlot> plot = ShownReferencePlot(aliased);
    for (auto _ : state)
        plot->replot(QCustomPlot::rpImmediateRefresh);
}

void BM_QCustomPlotReplot(benchmark::State& state)
{
    ReferenceReplot(state, false);
}
BENCHMARK(BM_QCustomPlotReplot)->Unit(benchmark::kMicrosecond);

void BM_QCustomPlotReplotAliasedFastPolylines(benchmark::State& state)
{
    ReferenceReplot(state, true);
}
BENCHMARK(BM_QCustomPlotReplotAliasedFastPolylines)->Unit(benchmark::kMicrosecond);

// For scale: QPainter's own polyline through every sample of the four channels, nothing else.
void BM_PainterPolylineOfAllPoints(benchmark::State& state)
{
    std::array<QVector<QPoint>, 4> traces;
    for (size_t channel = 0; channel < 4; ++channel) {
        for (int i = 0; i < kPoints; ++i) {
            const float value = Samples()[channel][size_t(i)];
            traces[channel].append(QPoint(40 + i * 620 / kPoints, 145 - int(value / 2000 * 120)));
        }
    }
    QImage image(kSize, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::black);
        QPainter painter(&image);
        for (const QVector<QPoint>& trace : traces) {
            painter.setPen(QPen(Qt::red, 0));
            painter.drawPolyline(trace.data(), int(trace.size()));
        }
    }
}
BENCHMARK(BM_PainterPolylineOfAllPoints)->Unit(benchmark::kMicrosecond);

// The reduction of one channel to pixel columns, the scope's share of a trace before it draws.
void BM_TraceColumnsOfOneChannel(benchmark::State& state)
{
    const std::unique_ptr<Cscope> scope = ShownScope();
    for (auto _ : state)
        benchmark::DoNotOptimize(scope->Model().TraceOf(2));
}
BENCHMARK(BM_TraceColumnsOfOneChannel)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunDesktopBenchmarks(argc, argv);
}

// The oscilloscope view against the reference plotting library, in the same run, with the same capture
// of four channels of 2048 samples.
//
// Both widgets are shown on Qt's offscreen platform (set unless QT_QPA_PLATFORM says otherwise) and
// paint synchronously, so every measurement is the whole work up to the widget's backing store:
// - FullRedrawBesideReference/W/H, at 700 × 290 and 1920 × 1080, the programs in turns of ten
//   redraws each: the scope's Redraw and a repaint of the whole widget (scope_ms: layout, traces,
//   paint; the grid is kept as long as it does not change), the same with the grid laid anew as well
//   (scope_grid_ms: the background colour changes every time), and the reference's replot with an
//   immediate refresh, once as it comes (antialiased graphs, qcp_ms) and once with antialiasing off and
//   its fast polylines (qcp_fast_ms), the closest to what the scope draws. The ratios are the scope's
//   times over the reference's; layer_MiB is the memory of the scope's plot layer.
// - Resizes/SWEEP/HOST: 50 resizes between 1280 × 720 and 1920 × 1080, each a resize and a repaint:
//   dragged out and back in 25 steps each way (SWEEP 0), or from one extreme to the other every time
//   (1); of the scope inside a window of 1920 × 1080 (HOST 0), of the scope as the window itself,
//   whose backing store Qt reallocates at every size (1), and of a plain window, Qt's own part (2).
//   Each iteration starts afresh at 1280 × 720. longest_ms is the longest single resize, against one
//   frame at 60 Hz (16.7 ms).
// - the zoom box moving, the reduction of one channel to pixel columns, and for scale a bare QPainter
//   polyline through all 8192 points.
//
// Run from the build directory: bin/drovaext-bench-scope. It reads the quantity names from DATA.db
// beside it.
#include "Cscope.h"
#include "DesktopBenchmarks.h"
#include "SyntheticCapture.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

constexpr int kPoints = 2048;
constexpr int64_t kSpanMs = 400;
constexpr QSize kPageSize(700, 290);

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const CapturedSamples& Samples()
{
    static const CapturedSamples capture = synthetic::Capture(kPoints, double(kSpanMs), 1);
    return capture;
}

std::unique_ptr<Cscope> ShownScope(QSize size = kPageSize)
{
    auto scope = std::make_unique<Cscope>();
    scope->SetUnitTitle(QStringLiteral("ms"));
    scope->resize(size);
    scope->show();
    scope->SetUpTraces();
    synthetic::HandOver(*scope, Samples(), kSpanMs);
    QCoreApplication::processEvents();
    scope->repaint();
    return scope;
}

std::unique_ptr<QCustomPlot> ShownReferencePlot(QSize size, bool aliased)
{
    auto plot = std::make_unique<QCustomPlot>();
    plot->resize(size);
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
    for (int channel = 0; channel < 4; ++channel) {
        QCPGraph* graph = plot->addGraph(plot->xAxis, valueAxes[channel]);
        const int16_t* samples = Samples().Channel(channel);
        graph->setData(time, QVector<double>(samples, samples + kPoints), true);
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
    plot->replot(QCustomPlot::rpImmediateRefresh);
    QCoreApplication::processEvents();
    return plot;
}

// Each program's redraws come in turns of kTurn, so that each runs as it would on its own, with its
// own memory in the caches, and both see the same load of the machine.
constexpr int kTurn = 10;

template <typename Redraw> double TimedTurn(Redraw redraw)
{
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kTurn; ++i)
        redraw(i);
    return MsSince(start) / kTurn;
}

void FullRedrawBesideReference(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    const std::unique_ptr<Cscope> scope = ShownScope(size);
    const std::unique_ptr<QCustomPlot> reference = ShownReferencePlot(size, false);
    const std::unique_ptr<QCustomPlot> fastReference = ShownReferencePlot(size, true);
    double scopeMs = 0;
    double scopeGridMs = 0;
    double referenceMs = 0;
    double fastReferenceMs = 0;
    for (auto _ : state) {
        scopeMs += TimedTurn([&](int) {
            scope->Redraw();
            scope->repaint();
        });
        scopeGridMs += TimedTurn([&](int i) {
            scope->SetColor(Cscope::ColorRole::Background, QColor(0, 0, i % 2 == 0 ? 8 : 0));
            scope->repaint();
        });
        referenceMs += TimedTurn([&](int) { reference->replot(QCustomPlot::rpImmediateRefresh); });
        fastReferenceMs += TimedTurn([&](int) { fastReference->replot(QCustomPlot::rpImmediateRefresh); });
    }
    const auto iterations = double(state.iterations());
    state.counters["scope_ms"] = scopeMs / iterations;
    state.counters["scope_grid_ms"] = scopeGridMs / iterations;
    state.counters["qcp_ms"] = referenceMs / iterations;
    state.counters["qcp_fast_ms"] = fastReferenceMs / iterations;
    state.counters["ratio"] = scopeMs / referenceMs;
    state.counters["ratio_grid"] = scopeGridMs / referenceMs;
    state.counters["ratio_fast"] = scopeMs / fastReferenceMs;
    state.counters["ratio_grid_fast"] = scopeGridMs / fastReferenceMs;
    state.counters["layer_MiB"] = double(scope->LayerBytes()) / (1 << 20);
}
BENCHMARK(FullRedrawBesideReference)
    ->Args({kPageSize.width(), kPageSize.height()})
    ->Args({1920, 1080})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The size of resize `step` (1 to 50) of a sweep: dragged out and back (0) or from one extreme to the
// other (1).
QSize ResizeStep(int sweep, int step)
{
    const int k = sweep == 0 ? (step <= 25 ? step : 50 - step) : (step % 2) * 25;
    return {1280 + 640 * k / 25, 720 + 360 * k / 25};
}

// A plain window that paints itself white: what resizing costs Qt alone.
class BlankWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent* event) override { QPainter(this).fillRect(event->rect(), Qt::white); }
};

// The resized widget, by the benchmark's second argument: the scope as a child of a window of
// 1920 × 1080 (0), as in the run-test page of a window whose size the user changes: only the scope's
// own work counts; the scope as the window itself (1), where Qt also reallocates the window's backing
// store at every size; and for comparison a plain window (2).
void Resizes(benchmark::State& state)
{
    const int sweep = int(state.range(0));
    const int host = int(state.range(1));
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        BlankWindow window;
        std::unique_ptr<Cscope> scope = ShownScope(QSize(1280, 720));
        QWidget* resized = scope.get();
        if (host == 0) {
            window.resize(1920, 1080);
            scope->setParent(&window);
            scope->show();
            window.show();
        } else if (host == 2) {
            scope.reset();
            window.resize(1280, 720);
            window.show();
            resized = &window;
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
        for (int step = 1; step <= 50; ++step) {
            const Clock::time_point start = Clock::now();
            resized->resize(ResizeStep(sweep, step));
            resized->repaint();
            times.push_back(MsSince(start));
        }
        state.PauseTiming();
        scope.reset();
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    state.counters["longest_ms"] = times.back();
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["over_16ms"] =
        double(std::count_if(times.begin(), times.end(), [](double ms) { return ms > 16; }));
}
BENCHMARK(Resizes)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void SendMouse(QWidget& widget, QEvent::Type type, QPoint point, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, widget.mapToGlobal(point), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

// One move of the zoom box: the box is painted anew where it was and where it is, grid and traces
// untouched.
void BM_CscopeZoomBoxMove(benchmark::State& state)
{
    const std::unique_ptr<Cscope> scope = ShownScope();
    const PixelRect plot = scope->Projection().Plot();
    const QPoint start(plot.left + 40, plot.top + 20);
    SendMouse(*scope, QEvent::MouseButtonPress, start, Qt::LeftButton);
    const Cscope::LayerDraws before = scope->Draws();
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 200;
        SendMouse(*scope, QEvent::MouseMove, start + QPoint(100 + step, 40 + step / 2), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    state.counters["grid_redraws"] = scope->Draws().grid - before.grid;
    state.counters["trace_redraws"] = scope->Draws().traces - before.traces;
    SendMouse(*scope, QEvent::MouseButtonRelease, start, Qt::NoButton);
}
BENCHMARK(BM_CscopeZoomBoxMove)->Unit(benchmark::kMicrosecond);

// For scale: QPainter's own polyline through every sample of the four channels, nothing else.
void BM_PainterPolylineOfAllPoints(benchmark::State& state)
{
    std::array<QVector<QPoint>, 4> traces;
    for (int channel = 0; channel < 4; ++channel) {
        for (int i = 0; i < kPoints; ++i) {
            const int16_t value = Samples().Channel(channel)[i];
            traces[size_t(channel)].append(QPoint(40 + i * 620 / kPoints, 145 - int(value / 2000.0 * 120)));
        }
    }
    QImage image(kPageSize, QImage::Format_RGB32);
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
        benchmark::DoNotOptimize(scope->Projection().TraceOf(2, scope->Channels().Samples(2)));
}
BENCHMARK(BM_TraceColumnsOfOneChannel)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunDesktopBenchmarks(argc, argv);
}

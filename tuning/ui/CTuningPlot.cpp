/*
 * Draws up to three speed curves (the command, the model's prediction and the drive's
 * measurement), each an optional Curve of rpm samples taken at a fixed period. ShowPrediction
 * replaces the command and the prediction and drops the measurement. ShowMeasurement sets the
 * measurement, and also the command while no prediction is held. Clear drops all three, and each
 * of these calls schedules a repaint. paintEvent takes the curves Shown() keeps, finds the longest
 * time span and the rpm range across them, then paints the grid and axis labels, the clipped
 * polylines and a legend strip; with nothing drawable, or too small a widget, it draws only the
 * plot frame.
 */
#include "CTuningPlot.h"

#include "CLanguageManager.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 8;
constexpr int kGridLines = 5;
const QColor kCommandColor(150, 150, 150);
const QColor kPredictedColor(220, 110, 0);
const QColor kMeasuredColor(0, 90, 200);

// A round step of about a fifth of the span: 1, 2 or 5 times a power of ten.
double GridStep(double span)
{
    // For a span of 730 ms, raw is 146 and power is 100: 100 falls short and 200 is returned. A
    // raw of 600 passes all three factors and gets 1000.
    const double raw = span / kGridLines;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= raw)
            return factor * power;
    }
    return 10 * power;
}

} // namespace

CTuningPlot::CTuningPlot(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(360, 220);
    // paintEvent fills the whole widget white before anything else, which the opaque-paint
    // attribute relies on.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTuningPlot::ShowPrediction(const TuningPrediction& prediction)
{
    m_command = Curve{prediction.command, prediction.periodMs, GetLangText(TextId::TuningCommandLegend),
                      kCommandColor, Qt::SolidLine};
    m_predicted =
        Curve{prediction.predicted, prediction.periodMs,
              FormatLangText(TextId::TuningPredictedLegend, prediction.gains), kPredictedColor, Qt::DashLine};
    m_measured.reset();
    update();
}

void CTuningPlot::ShowMeasurement(const TuningMeasurement& measurement)
{
    // The identification's moves have no prediction: their own command is drawn.
    if (!m_predicted)
        m_command = Curve{measurement.command, measurement.periodMs, GetLangText(TextId::TuningCommandLegend),
                          kCommandColor, Qt::SolidLine};
    m_measured =
        Curve{measurement.measured, measurement.periodMs,
              FormatLangText(TextId::TuningMeasuredLegend, measurement.gains), kMeasuredColor, Qt::SolidLine};
    update();
}

void CTuningPlot::Clear()
{
    m_command.reset();
    m_predicted.reset();
    m_measured.reset();
    update();
}

std::vector<const CTuningPlot::Curve*> CTuningPlot::Shown() const
{
    std::vector<const Curve*> shown;
    // A curve with no samples or a non-positive period is left out. The order here sets both the
    // drawing order, which puts the measurement on top, and the legend order.
    for (const std::optional<Curve>* curve : {&m_command, &m_predicted, &m_measured}) {
        if (*curve && !(*curve)->rpm.empty() && (*curve)->periodMs > 0)
            shown.push_back(&**curve);
    }
    return shown;
}

void CTuningPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const std::vector<const Curve*> shown = Shown();
    const int lineHeight = fontMetrics().height();
    // The legend has a strip of its own below the plot, so that it never hides a curve.
    const int legendHeight = int(shown.size()) * lineHeight + kMargin;
    // The rpm labels get room for a signed four-digit value plus a margin.
    const int labelWidth = fontMetrics().horizontalAdvance(QStringLiteral("-0000")) + kMargin;
    // The height leaves out the top and bottom margins, one text line for the ms labels and the
    // legend strip.
    const QRect plot(labelWidth, kMargin, width() - labelWidth - 2 * kMargin,
                     height() - 2 * kMargin - lineHeight - legendHeight);
    // low and high start at 0, so the rpm axis always includes zero. A curve spanning 100 to 1500
    // rpm gives 0 to 1500. rpm.size() - 1 cannot wrap here because Shown() drops empty curves.
    double spanMs = 0, low = 0, high = 0;
    for (const Curve* curve : shown) {
        spanMs = std::max(spanMs, curve->periodMs * double(curve->rpm.size() - 1));
        const auto [least, most] = std::minmax_element(curve->rpm.begin(), curve->rpm.end());
        low = std::min(low, *least);
        high = std::max(high, *most);
    }
    // A single-sample curve gives a zero span, and all-zero samples give a flat range. Either
    // would divide by zero in the mappings below.
    if (shown.empty() || spanMs <= 0 || high - low <= 0 || plot.height() < 20 || plot.width() < 20) {
        painter.setPen(Qt::black);
        painter.drawRect(plot);
        return;
    }
    // Adds 10% headroom above the highest sample, so 0 to 1500 becomes 0 to 1650.
    high += 0.1 * (high - low);
    PaintGrid(painter, plot, spanMs, low, high);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Curve* curve : shown)
        PaintCurve(painter, plot, *curve, spanMs, low, high);
    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintLegend(painter, QRect(plot.left(), height() - legendHeight, plot.width(), legendHeight));
}

void CTuningPlot::PaintGrid(QPainter& painter, const QRect& plot, double spanMs, double low,
                            double high) const
{
    const auto column = [&](double ms) { return plot.left() + ms / spanMs * plot.width(); };
    // Pixel y grows downward, so a higher rpm maps to a smaller y.
    const auto row = [&](double rpm) { return plot.bottom() - (rpm - low) / (high - low) * plot.height(); };
    const int lineHeight = fontMetrics().height();
    painter.setPen(QColor(225, 225, 225));
    const double msStep = GridStep(spanMs);
    // Interior lines start one step in; the frame drawn below covers 0 and the full span.
    for (double ms = msStep; ms < spanMs; ms += msStep)
        painter.drawLine(QPointF(column(ms), plot.top()), QPointF(column(ms), plot.bottom()));
    const double rpmStep = GridStep(high - low);
    // Horizontal lines start at the first multiple of the step at or above low.
    for (double rpm = std::ceil(low / rpmStep) * rpmStep; rpm < high; rpm += rpmStep)
        painter.drawLine(QPointF(plot.left(), row(rpm)), QPointF(plot.right(), row(rpm)));
    painter.setPen(Qt::black);
    painter.drawRect(plot);
    // Unlike the grid lines, the ms labels include 0.
    for (double ms = 0; ms <= spanMs; ms += msStep) {
        painter.drawText(QRectF(column(ms) - 40, plot.bottom() + 2, 80, lineHeight), Qt::AlignCenter,
                         QString::number(ms));
    }
    painter.drawText(QRectF(plot.right() - 60, plot.bottom() + 2, 60, lineHeight), Qt::AlignRight,
                     QStringLiteral("ms"));
    for (double rpm = std::ceil(low / rpmStep) * rpmStep; rpm < high; rpm += rpmStep) {
        painter.drawText(QRectF(0, row(rpm) - lineHeight / 2.0, plot.left() - 4, lineHeight),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(rpm));
    }
    painter.drawText(QRectF(plot.left() + 4, plot.top() + 2, 60, lineHeight), Qt::AlignLeft,
                     QStringLiteral("rpm"));
}

void CTuningPlot::PaintCurve(QPainter& painter, const QRect& plot, const Curve& curve, double spanMs,
                             double low, double high) const
{
    QPolygonF line;
    for (size_t i = 0; i < curve.rpm.size(); ++i) {
        const double ms = double(i) * curve.periodMs;
        if (ms > spanMs)
            break;
        line << QPointF(plot.left() + ms / spanMs * plot.width(),
                        plot.bottom() - (curve.rpm[i] - low) / (high - low) * plot.height());
    }
    // The clip keeps the 2-pixel pen inside the frame. It is switched off afterwards so that the
    // legend, drawn later outside the plot, is not cut.
    painter.setClipRect(plot);
    painter.setPen(QPen(curve.color, 2, curve.style));
    painter.drawPolyline(line);
    painter.setClipping(false);
}

void CTuningPlot::PaintLegend(QPainter& painter, const QRect& strip) const
{
    const int lineHeight = fontMetrics().height();
    int y = strip.top() + kMargin / 2;
    // Shown() returns the same curves paintEvent counted, so the rows fill exactly the strip it
    // sized. Each row shows a 30-pixel sample in the curve's pen, followed by its label.
    for (const Curve* curve : Shown()) {
        painter.setPen(QPen(curve->color, 2, curve->style));
        painter.drawLine(strip.left(), y + lineHeight / 2, strip.left() + 30, y + lineHeight / 2);
        painter.setPen(Qt::black);
        painter.drawText(QRect(strip.left() + 38, y, strip.width() - 38, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, curve->label);
        y += lineHeight;
    }
}

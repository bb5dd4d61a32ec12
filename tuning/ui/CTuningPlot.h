// The tuning assistant's plot: the speed command of a test move, the response the model predicts for
// it (dashed) and the one the drive measured (solid), in rpm against ms, with a legend below the plot
// that names the gains each ran with.
#pragma once

#include "TuningTypes.h"

#include <QWidget>

#include <optional>

class CTuningPlot : public QWidget
{
    Q_OBJECT

public:
    explicit CTuningPlot(QWidget* parent = nullptr);

    // A new prediction: the measured response shown before it belongs to other gains and goes.
    void ShowPrediction(const TuningPrediction& prediction);
    void ShowMeasurement(const TuningMeasurement& measurement);
    void Clear();

    QSize sizeHint() const override { return {520, 320}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Curve
    {
        std::vector<double> rpm;
        double periodMs = 0;
        QString label;
        QColor color;
        Qt::PenStyle style = Qt::SolidLine;
    };
    std::vector<const Curve*> Shown() const;
    void PaintGrid(QPainter& painter, const QRect& plot, double spanMs, double low, double high) const;
    void PaintCurve(QPainter& painter, const QRect& plot, const Curve& curve, double spanMs, double low,
                    double high) const;
    void PaintLegend(QPainter& painter, const QRect& strip) const;

    std::optional<Curve> m_command;
    std::optional<Curve> m_predicted;
    std::optional<Curve> m_measured;
};

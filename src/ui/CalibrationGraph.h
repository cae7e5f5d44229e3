#pragma once

#include <QChartView>
#include <QPointF>
#include <QString>
#include <array>
#include <vector>

#include "calibration/GraphComponent.h"

class QChart;
class QMouseEvent;
class QValueAxis;

namespace kv {

// The calibration graph on screen: draws a GraphComponent (its points, its fitted curve, titles,
// legends and colours) and reports clicks on the curve. It keeps nothing the calibration needs;
// draw() again after every change of the component.
class CalibrationGraph : public QChartView {
    Q_OBJECT
public:
    // A click this close to the curve or to a data point counts as a click on the curve.
    static constexpr double kPickDistancePx = 8;
    // Straight pieces the fitted curve is drawn with.
    static constexpr int kCurveSegments = 200;

    explicit CalibrationGraph(QWidget* parent = nullptr);

    void draw(const GraphComponent& graph);

    // The text reported for a click at (x, y): its first run of digits is the integer part of x,
    // and a character always follows that run.
    static QString positionText(double x, double y);

    // Chart values to widget coordinates and back.
    QPointF positionOf(QPointF value) const;
    QPointF valueAt(QPointF position) const;

    // The points of the curve as drawn (empty when no curve is plotted), for hit tests and tests.
    const std::vector<QPointF>& curve() const { return curve_; }
    const std::vector<QPointF>& points() const { return points_; }

Q_SIGNALS:
    // A click on the curve: first the position text, then the click itself with the reading.
    void PositionText(const QString& text);
    void CurveClick(double x);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool nearCurve(QPointF position) const;

    QValueAxis* axisX_ = nullptr;
    QValueAxis* axisY_ = nullptr;
    std::vector<QPointF> curve_;
    std::vector<QPointF> points_;
};

}  // namespace kv

/*
 * Draws a GraphComponent with Qt Charts and turns left clicks near what was drawn into reports of
 * the clicked value. draw() clears all series, then for each plotted value column adds either a
 * line sampling its fitted polynomial across the rows' x span or markers at its data cells,
 * keeping the drawn values in curve_ and points_. The two axes are made once and get ranges of
 * whole tick steps. On a click those values are mapped to current widget pixels, so hit tests
 * follow resizes, and a hit emits PositionText, then CurveClick.
 */
#include "ui/CalibrationGraph.h"

#include <QChart>
#include <QFont>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPen>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/FormBinder.h"
#include "ui/LoggerText.h"

namespace kv {

namespace {

// Room around the drawn values, as a part of their range.
constexpr double kValueMargin = 0.01;
// This aims for about eight tick intervals; rounding to a 1, 2 or 5 step can give somewhat fewer
// or more.
constexpr int kTargetTickIntervals = 8;
constexpr int kCurvePenWidth = 2;
// Marker sizes of the graph's settings are small units; on screen they are twice as many pixels.
constexpr double kMarkerPixelsPerUnit = 2;
constexpr int kTitlePointSize = 10;

// Projects p onto the line through a and b and clamps the result to the segment's ends. For p (5,
// 3), a (0, 0) and b (10, 0), t is 0.5, nearest is (5, 0) and the distance is 3. A segment of zero
// length gives the distance to a.
double distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t =
        length2 == 0 ? 0 : std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0);
    const QPointF nearest = a + t * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

// Sets the axis to a range of whole tick steps (1, 2 or 5 times a power of ten) around the
// values, with a little room so that markers at the ends stay whole. Readings and
// concentrations are never negative, so an axis of such values starts at 0 at the lowest.
void SetReadableRange(QValueAxis* axis, double low, double high) {
    // Taken before any padding, so a range that starts at 0 is not pushed below 0 by the room
    // added around it.
    const bool nonNegative = low >= 0;
    // A single value, or an inverted pair, is widened first: by 1 on each side at 0, otherwise by
    // 1 % of the value, so 5 becomes 4.95 to 5.05.
    if (!(low < high)) {
        const double pad = low == 0 ? 1 : std::fabs(low) * kValueMargin;
        low -= pad;
        high += pad;
    }
    const double pad = (high - low) * kValueMargin;
    low -= pad;
    high += pad;
    if (nonNegative) low = std::max(low, 0.0);

    const double rough = (high - low) / kTargetTickIntervals;
    if (!std::isfinite(rough) || rough <= 0) {  // values at the very end of a double's range
        if (std::isfinite(low) && std::isfinite(high)) axis->setRange(low, high);
        return;
    }
    // The step is the first of 1, 2 or 5 times this power of ten that reaches the rough step, or
    // else 10 times it. For 0 to 97, the range pads to 0 to 97.97, rough is 12.25, magnitude 10
    // and step 20. The range then rounds out to 0 to 100 with 6 ticks.
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * magnitude;
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * magnitude >= rough) {
            step = m * magnitude;
            break;
        }
    }
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;
    if (!std::isfinite(low) || !std::isfinite(high)) return;
    axis->setRange(low, high);
    axis->setTickCount(static_cast<int>(std::lround((high - low) / step)) + 1);
    // Enough decimals to show the step: 0.02 gives 2, 0.2 gives 1, and a step of 1 or more gives
    // 0.
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step)));
    axis->setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
}

}  // namespace

// The axes are parented to the chart and added once. removeAllSeries in draw leaves them in place,
// so every new series attaches to these two.
CalibrationGraph::CalibrationGraph(QWidget* parent) : QChartView(parent) {
    setObjectName(QStringLiteral("grfCalibration"));
    setRenderHint(QPainter::Antialiasing);
    chart()->legend()->setAlignment(Qt::AlignBottom);
    chart()->setBackgroundRoundness(0);
    axisX_ = new QValueAxis(chart());
    axisY_ = new QValueAxis(chart());
    // Qt Charts cuts an axis label it finds too wide to "..." (at 100 % the y-axis of a small
    // chart had nothing else): the plot area gives way instead, and every number reads whole.
    for (QValueAxis* axis : {axisX_, axisY_}) axis->setTruncateLabels(false);
    chart()->addAxis(axisX_, Qt::AlignBottom);
    chart()->addAxis(axisY_, Qt::AlignLeft);
}

void CalibrationGraph::draw(const GraphComponent& graph) {
    chart()->removeAllSeries();
    curve_.clear();
    points_.clear();

    QFont titleFont(QStringLiteral("Verdana"), kTitlePointSize, QFont::Bold);
    chart()->setTitleFont(titleFont);
    chart()->setTitle(FromLoggerText(graph.title));
    chart()->setTitleBrush(FormBinder::colour(graph.titleColour));
    axisX_->setTitleText(FromLoggerText(graph.xTitle));
    axisY_->setTitleText(FromLoggerText(graph.yTitle));

    // The x span comes from the finite x of every row, plotted or not, and bounds both the sampled
    // curve and the x axis. If no x is finite, low stays above high.
    double xLow = std::numeric_limits<double>::infinity();
    double xHigh = -xLow;
    for (const GraphRow& row : graph.rows()) {
        if (!std::isfinite(row.x)) continue;
        xLow = std::min(xLow, row.x);
        xHigh = std::max(xHigh, row.x);
    }
    double yLow = std::numeric_limits<double>::infinity();
    double yHigh = -yLow;
    // The y span gathers only the points that are actually drawn.
    const auto include = [&](QPointF p) {
        yLow = std::min(yLow, p.y());
        yHigh = std::max(yHigh, p.y());
    };

    // Column 0 holds the x values, so the series start at column 1.
    for (int column = 1; column < GraphComponent::kColumns; ++column) {
        const GraphSeries& style = graph.series(column);
        if (!style.plotted) continue;
        const QColor colour = FormBinder::colour(style.colour);
        const PolynomialFit& fit = graph.fitOf(column);
        // A column with a fit order draws only its curve, never its data points. Without a usable
        // fit or any finite x, it draws nothing.
        if (style.fitOrder > 0) {
            if (!fit.ok() || !(xLow <= xHigh)) continue;
            auto* line = new QLineSeries(chart());
            line->setName(QString::fromStdString(style.legend));
            QPen pen(colour);
            pen.setWidth(kCurvePenWidth);
            line->setPen(pen);
            // This gives kCurveSegments + 1 = 201 evenly spaced x values from xLow to xHigh, both
            // ends included. A sample whose value is not finite is left out of both the line and
            // curve_.
            for (int i = 0; i <= kCurveSegments; ++i) {
                const double x = xLow + (xHigh - xLow) * i / kCurveSegments;
                const QPointF p(x, EvaluatePolynomial(fit.c, x));
                if (!std::isfinite(p.y())) continue;
                curve_.push_back(p);
                include(p);
                line->append(p);
            }
            chart()->addSeries(line);
            line->attachAxis(axisX_);
            line->attachAxis(axisY_);
            continue;
        }
        auto* markers = new QScatterSeries(chart());
        markers->setName(QString::fromStdString(style.legend));
        markers->setColor(colour);
        markers->setBorderColor(colour);
        markers->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        // Sizes below 1 are raised to 1, so a marker is at least 2 pixels across.
        markers->setMarkerSize(std::max(1, style.markerSize) * kMarkerPixelsPerUnit);
        for (int point = 1; point <= graph.rowCount(); ++point) {
            const QPointF p(graph.DataCell(point, 0), graph.DataCell(point, column));
            if (!std::isfinite(p.x()) || !std::isfinite(p.y())) continue;
            points_.push_back(p);
            include(p);
            markers->append(p);
        }
        chart()->addSeries(markers);
        markers->attachAxis(axisX_);
        markers->attachAxis(axisY_);
    }

    // With nothing to bound, a span becomes 0 to 0; SetReadableRange then shows 0 to 1.2 in steps
    // of 0.2.
    if (!(xLow <= xHigh)) xLow = xHigh = 0;
    if (!(yLow <= yHigh)) yLow = yHigh = 0;
    SetReadableRange(axisX_, xLow, xHigh);
    SetReadableRange(axisY_, yLow, yHigh);
    chart()->legend()->setVisible(!chart()->series().isEmpty());
}

QString CalibrationGraph::positionText(double x, double y) {
    // Cut, not rounded, to two decimals: 2498.996 must not read as 2499.00.
    const double cut = std::trunc(x * 100) / 100;
    return QStringLiteral("X: %1  Y: %2").arg(cut, 0, 'f', 2).arg(y, 0, 'g', 6);
}

// Maps a value to chart item coordinates, then to the scene, then to this view's widget
// coordinates. valueAt runs the chain backwards, after rounding the position to whole pixels.
QPointF CalibrationGraph::positionOf(QPointF value) const {
    const QPointF inChart = chart()->mapToPosition(value);
    return mapFromScene(chart()->mapToScene(inChart));
}

QPointF CalibrationGraph::valueAt(QPointF position) const {
    const QPointF inChart = chart()->mapFromScene(mapToScene(position.toPoint()));
    return chart()->mapToValue(inChart);
}

bool CalibrationGraph::nearCurve(QPointF position) const {
    // Segments between consecutive samples are tested first, then each data point. The test runs
    // in widget pixels, so the tolerance does not depend on the axis scales.
    for (size_t i = 1; i < curve_.size(); ++i) {
        if (distanceToSegment(position, positionOf(curve_[i - 1]), positionOf(curve_[i])) <=
            kPickDistancePx) {
            return true;
        }
    }
    return std::any_of(points_.begin(), points_.end(), [&](QPointF p) {
        const QPointF at = positionOf(p);
        return std::hypot(at.x() - position.x(), at.y() - position.y()) <= kPickDistancePx;
    });
}

void CalibrationGraph::mousePressEvent(QMouseEvent* event) {
    // The base handler runs first, so the view's own mouse handling still happens for every click.
    QChartView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QPointF position = event->position();
    const QPointF inChart = chart()->mapFromScene(mapToScene(position.toPoint()));
    // A click outside the plot area, such as on an axis or the legend, is ignored even when it
    // lies near a drawn point.
    if (!chart()->plotArea().contains(inChart) || !nearCurve(position)) return;
    const QPointF value = valueAt(position);
    // The text is emitted before the click itself, in the order the header gives.
    Q_EMIT PositionText(positionText(value.x(), value.y()));
    Q_EMIT CurveClick(value.x());
}

}  // namespace kv

/*
 * Adds zoom and pan controls to a QChartView, all acting through the chart's zoom, zoomIn and
 * scroll. Wheel turns zoom in or out around the pointer, keys pan and zoom by fixed steps, and a
 * rubber band zooms to a dragged rectangle. A middle-button or Shift+left drag pans. The pressed,
 * move and release handlers share panning_ and lastPanAt_, so a drag is only followed after its
 * press set them.
 */
#include "ui/RecordsChartView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

namespace kv {

namespace {

constexpr double kWheelZoomStep = 1.25;  // one notch of the wheel
// + zooms by 1.5 and - by 1/1.5, so one of each returns to the same zoom.
constexpr double kKeyZoomStep = 1.5;
constexpr double kKeyPanStep = 0.1;  // of the plot area, per arrow key
constexpr int kWheelNotch = 120;     // angle delta of one notch, in eighths of a degree

}  // namespace

RecordsChartView::RecordsChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
    setRubberBand(QChartView::RectangleRubberBand);
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::StrongFocus);
}

void RecordsChartView::panBy(double xFraction, double yFraction) {
    const QRectF area = chart()->plotArea();
    // QChart::scroll moves the view, with y pointing up as on the axis.
    chart()->scroll(xFraction * area.width(), yFraction * area.height());
}

void RecordsChartView::zoomBy(double factor) {
    chart()->zoom(factor);
}

void RecordsChartView::wheelEvent(QWheelEvent* event) {
    // One notch of 120 gives 1; 240 gives 2 and a factor of 1.5625; -120 gives a factor of 0.8,
    // which zooms out. Fractional deltas from touchpads give fractional powers.
    const double notches = event->angleDelta().y() / double(kWheelNotch);
    if (notches == 0) return;
    const double factor = std::pow(kWheelZoomStep, notches);
    // Zoom around the pointer: the point under it stays under it.
    const QRectF area = chart()->plotArea();
    // The pointer is mapped from widget to scene to chart coordinates, the same coordinates as
    // plotArea().
    const QPointF at = chart()->mapFromScene(mapToScene(event->position().toPoint()));
    // Outside the plot area the zoom is about the centre instead.
    if (!area.contains(at)) {
        zoomBy(factor);
        return;
    }
    const QSizeF size(area.width() / factor, area.height() / factor);
    // The pointer keeps its relative place in the new rectangle. For example, with the area
    // spanning 0 to 400, the pointer at 100 and a factor of 2, the new left edge is 100 - 100 / 2
    // = 50 and the width is 200. The pointer sits a quarter of the way across both before and
    // after.
    const QPointF topLeft(at.x() - (at.x() - area.left()) / factor,
                          at.y() - (at.y() - area.top()) / factor);
    chart()->zoomIn(QRectF(topLeft, size));
    event->accept();
}

void RecordsChartView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
            panBy(-kKeyPanStep, 0);
            break;
        case Qt::Key_Right:
            panBy(kKeyPanStep, 0);
            break;
        case Qt::Key_Up:
            panBy(0, kKeyPanStep);
            break;
        case Qt::Key_Down:
            panBy(0, -kKeyPanStep);
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoomBy(kKeyZoomStep);
            break;
        case Qt::Key_Minus:
            zoomBy(1 / kKeyZoomStep);
            break;
        case Qt::Key_Home:
            // Home is accepted even when no onFitAll is set, and then does nothing.
            if (onFitAll) onFitAll();
            break;
        default:
            QChartView::keyPressEvent(event);
            return;
    }
    event->accept();
}

void RecordsChartView::mousePressEvent(QMouseEvent* event) {
    // Shift with the left button pans instead of starting the rubber band.
    const bool pan = event->button() == Qt::MiddleButton ||
                     (event->button() == Qt::LeftButton && event->modifiers() & Qt::ShiftModifier);
    if (!pan) {
        QChartView::mousePressEvent(event);
        return;
    }
    panning_ = true;
    lastPanAt_ = event->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void RecordsChartView::mouseMoveEvent(QMouseEvent* event) {
    if (!panning_) {
        QChartView::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    // The movement is measured from the last move, not from the press, so each event scrolls only
    // the new part of the drag.
    const QPoint moved = at - lastPanAt_;
    lastPanAt_ = at;
    // The data follows the pointer, so the view moves the other way.
    chart()->scroll(-moved.x(), moved.y());
    event->accept();
}

void RecordsChartView::mouseReleaseEvent(QMouseEvent* event) {
    if (!panning_) {
        QChartView::mouseReleaseEvent(event);
        return;
    }
    // The first release after a pan press ends the pan, whichever button is released.
    panning_ = false;
    unsetCursor();
    event->accept();
}

}  // namespace kv

#pragma once

#include <QChartView>
#include <QPoint>
#include <functional>

namespace kv {

// The records plot's view: drag a rectangle to zoom in, turn the wheel to zoom around the
// pointer, drag with the middle button (or Shift and the left button) or use the arrow keys to
// pan, + and - to zoom, Home to show everything again.
class RecordsChartView : public QChartView {
    Q_OBJECT
public:
    explicit RecordsChartView(QChart* chart, QWidget* parent = nullptr);

    // Pans by a fraction of the plot area (positive: towards later times, higher readings).
    void panBy(double xFraction, double yFraction);
    // Zooms around the plot area's centre; factors above 1 zoom in.
    void zoomBy(double factor);

    // Run for Home; the window fits the axes to the data.
    std::function<void()> onFitAll;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool panning_ = false;
    QPoint lastPanAt_;
};

}  // namespace kv

#pragma once

#include <QList>
#include <QPointF>
#include <vector>

namespace kv {

// One series of the records plot: its points in time order (milliseconds on the axis, reading),
// all of them, however many.
struct PlotSeriesData {
    std::vector<double> x;
    std::vector<double> y;
};

// At most this many points are drawn per pixel column: a line through a million points draws
// nothing more than the lowest and highest of each column show, and takes Qt seconds to draw.
inline constexpr int kPointsPerColumn = 2;

// The points to draw of a series over the visible time span [x0, x1] on a plot `columns` pixels
// wide: every point where they are few; otherwise, per pixel column, the lowest and the highest
// reading in their order in time, so the line looks as it would with every point. The nearest
// point outside on each side is kept, so that the line runs on to the plot's edges.
QList<QPointF> PointsToDraw(const PlotSeriesData& series, double x0, double x1, int columns);

}  // namespace kv

/*
 * Thins a time-sorted series down to what a plot of a given pixel width can show. Binary search
 * finds the visible index range, which is then widened by one point on each side. The range is
 * either returned whole or reduced to the lowest and highest reading of each pixel column, kept in
 * time order. x must be ascending, and y at least as long as x.
 */
#include "ui/RecordsPlotPoints.h"

#include <algorithm>
#include <cmath>

namespace kv {

QList<QPointF> PointsToDraw(const PlotSeriesData& s, double x0, double x1, int columns) {
    QList<QPointF> out;
    const std::size_t n = s.x.size();
    if (n == 0) return out;
    std::size_t first = std::lower_bound(s.x.begin(), s.x.end(), x0) - s.x.begin();
    std::size_t last = std::upper_bound(s.x.begin(), s.x.end(), x1) - s.x.begin();
    if (first > 0) --first;
    if (last < n) ++last;
    columns = std::max(columns, 1);
    // The range is also taken whole when the span is empty or reversed, because perColumn would
    // then be zero or negative. Example: 800 columns allow up to 1,600 points before thinning
    // starts.
    if (last - first <= std::size_t(kPointsPerColumn) * std::size_t(columns) || x1 <= x0) {
        out.reserve(static_cast<qsizetype>(last - first));
        for (std::size_t i = first; i < last; ++i) out.append(QPointF(s.x[i], s.y[i]));
        return out;
    }
    out.reserve(kPointsPerColumn * (columns + 2));
    const double perColumn = (x1 - x0) / columns;
    // Points outside the span fall into the columns before the first and after the last.
    auto columnOf = [&](double x) {
        return static_cast<long>(
            std::clamp(std::floor((x - x0) / perColumn), -1.0, static_cast<double>(columns)));
    };
    std::size_t i = first;
    while (i < last) {
        const long column = columnOf(s.x[i]);
        std::size_t low = i, high = i;
        // A column's run ends at the first point that falls in another column, which relies on x
        // being sorted.
        for (++i; i < last && columnOf(s.x[i]) == column; ++i) {
            if (s.y[i] < s.y[low]) low = i;
            if (s.y[i] > s.y[high]) high = i;
        }
        // Emitting the two in index order keeps x ascending in the output, so the line never runs
        // back in time.
        const std::size_t a = std::min(low, high), b = std::max(low, high);
        out.append(QPointF(s.x[a], s.y[a]));
        if (b != a) out.append(QPointF(s.x[b], s.y[b]));
    }
    return out;
}

}  // namespace kv

/*
 * Keeps the calibration graph's table of rows (reading, concentration, fit ordinate) and one
 * polynomial fit per column. Points are numbered from 1 and columns from 0 to 2. Out-of-range
 * reads return 0 and out-of-range writes do nothing. SelectSeries picks the column that
 * setFitOrder, ComputeFit and FitCoef act on, so callers select first.
 */
#include "calibration/GraphComponent.h"

#include <algorithm>

namespace kv {

namespace {

// Any column other than 0 or 1 maps to yFit, so callers check validColumn before calling.
double& Cell(GraphRow& row, int column) {
    if (column == 0) return row.x;
    if (column == 1) return row.y;
    return row.yFit;
}

double CellOf(const GraphRow& row, int column) {
    if (column == 0) return row.x;
    if (column == 1) return row.y;
    return row.yFit;
}

}  // namespace

double GraphComponent::DataCell(int point, int column) const {
    if (point < 1 || point > rowCount() || !validColumn(column)) return 0;
    return CellOf(rows_[static_cast<size_t>(point - 1)], column);
}

void GraphComponent::setDataCell(int point, int column, double value) {
    if (point < 1 || point > kMaxRows || !validColumn(column)) return;
    // Writing past the last row grows the table with default-built rows, up to kMaxRows.
    if (point > rowCount()) rows_.resize(static_cast<size_t>(point));
    Cell(rows_[static_cast<size_t>(point - 1)], column) = value;
}

void GraphComponent::ClearData() {
    rows_.clear();
}

void GraphComponent::ResetChart() {
    *this = GraphComponent();
}

void GraphComponent::SelectSeries(int column) {
    if (validColumn(column)) selected_ = column;
}

void GraphComponent::setFitOrder(int order) {
    if (order >= kMinFitOrder && order <= kMaxFitOrder) series_[selected_].fitOrder = order;
}

FitStatus GraphComponent::ComputeFit() {
    std::vector<double> x;
    std::vector<double> y;
    x.reserve(rows_.size());
    y.reserve(rows_.size());
    for (const GraphRow& row : rows_) {
        x.push_back(row.x);
        y.push_back(CellOf(row, selected_));
    }
    const int order = series_[selected_].fitOrder;
    // An order of 0 is fitted at kMinFitOrder.
    fits_[selected_] = FitLeastSquares(x, y, order == 0 ? kMinFitOrder : order);
    return fits_[selected_].status;
}

double GraphComponent::FitCoef(int k) const {
    if (k < 0 || k > kMaxFitOrder) return 0;
    return fits_[selected_].c[static_cast<size_t>(k)];
}

const PolynomialFit& GraphComponent::fitOf(int column) const {
    // An invalid column falls back to column 0.
    return fits_[validColumn(column) ? column : 0];
}

GraphSeries& GraphComponent::series(int column) {
    return series_[validColumn(column) ? column : 0];
}

const GraphSeries& GraphComponent::series(int column) const {
    return series_[validColumn(column) ? column : 0];
}

// Selection sort by reading: each pass takes the smallest untaken x, and the first one on ties, so
// equal readings keep their order. The whole row moves, so each point keeps its concentration and
// fit ordinate.
void SortGraphData(GraphComponent& graph, int pointCount) {
    std::vector<GraphRow> sorted;
    std::vector<bool> taken(static_cast<size_t>(std::max(pointCount, 0)), false);
    for (int i = 1; i <= pointCount; ++i) {
        int pick = 0;
        for (int j = 1; j <= pointCount; ++j) {
            if (taken[static_cast<size_t>(j - 1)]) continue;
            if (pick == 0 || graph.DataCell(j, 0) < graph.DataCell(pick, 0)) pick = j;
        }
        taken[static_cast<size_t>(pick - 1)] = true;
        sorted.push_back(
            {graph.DataCell(pick, 0), graph.DataCell(pick, 1), graph.DataCell(pick, 2)});
    }
    // The rows are copied out first, so the rewrite never reads a row it has already overwritten.
    for (int i = 1; i <= pointCount; ++i) {
        const GraphRow& row = sorted[static_cast<size_t>(i - 1)];
        graph.setDataCell(i, 0, row.x);
        graph.setDataCell(i, 1, row.y);
        graph.setDataCell(i, 2, row.yFit);
    }
}

}  // namespace kv

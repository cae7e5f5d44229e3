#pragma once

#include <array>
#include <string>
#include <vector>

#include "calibration/PolynomialFit.h"
#include "form/Colours.h"

namespace kv {

// One point of the calibration data table: the three columns every point has.
struct GraphRow {
    double x = 0;     // column 0: the sensor reading
    double y = 0;     // column 1: the concentration as entered
    double yFit = 0;  // column 2: the ordinate the fit uses (forcing moves point 1's)
};

// How one column of the table is drawn. A column with a fit order is drawn as the curve of its
// last fit; otherwise as markers at its points.
struct GraphSeries {
    bool plotted = false;
    std::string legend;
    Colour colour = kBlack;
    int markerSize = 0;
    int fitOrder = 0;  // 0: no fit; 1 to 3 after FitOrder
};

// The calibration graph as the calibration sees it: the data table, the fits computed over it
// and everything the chart shows. The chart widget only draws it, so the whole calibration runs
// and is tested without a window.
class GraphComponent {
public:
    static constexpr int kColumns = 3;
    // The point numbers a caller may use (the point number is a 16-bit count).
    static constexpr int kMaxRows = 32767;

    // The table. Points are numbered from 1. Reading a cell never written gives 0; writing a
    // point beyond the last one extends the table to it.
    double DataCell(int point, int column) const;
    void setDataCell(int point, int column, double value);
    int rowCount() const { return static_cast<int>(rows_.size()); }
    const std::vector<GraphRow>& rows() const { return rows_; }

    // Empties the table.
    void ClearData();
    // Empties the table and puts the fits and what is shown back to their start.
    void ResetChart();

    // The fit: the later calls apply to the selected column.
    void SelectSeries(int column);
    int selectedSeries() const { return selected_; }
    void setFitOrder(int order);
    // The least-squares polynomial of the selected column's fit order over every point of the
    // table, abscissa column 0, ordinate the selected column.
    FitStatus ComputeFit();
    // Coefficient of x^k of the selected column's last fit; 0 after a failed fit.
    double FitCoef(int k) const;
    double LineSlope() const { return FitCoef(1); }
    double LineIntercept() const { return FitCoef(0); }
    const PolynomialFit& fitOf(int column) const;

    // What is shown.
    GraphSeries& series(int column);
    const GraphSeries& series(int column) const;
    std::string title;
    Colour titleColour = kBlack;
    std::string xTitle;
    std::string yTitle;
    bool firstView = false;

private:
    static bool validColumn(int column) { return column >= 0 && column < kColumns; }

    std::vector<GraphRow> rows_;
    std::array<GraphSeries, kColumns> series_{};
    std::array<PolynomialFit, kColumns> fits_{};
    int selected_ = 0;
};

// Sorts points 1 to `pointCount` by ascending reading; points with equal readings keep their
// order, so point 1 is the first-entered of the smallest readings. A selection sort picking the
// lowest-numbered smallest reading: any values, NaN included, give a definite order.
void SortGraphData(GraphComponent& graph, int pointCount);

}  // namespace kv

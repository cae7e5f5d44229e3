/*
 * Tests the data table and fitting of GraphComponent. tableOf fills rows from 1 up, with the
 * reading in column 0 and the same value in columns 1 and 2, and pointsOf reads back columns 0 and
 * 1. The SortGraphData tests check a stable ascending sort on column 0 over only the counted rows,
 * one that moves whole rows and loses no point even on NaN. The fit tests select a column with
 * SelectSeries, set an order, call ComputeFit and read the fit kept for that column.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "calibration/GraphComponent.h"

namespace kv {
namespace {

// Appends points as the data point creator does: X, Y, Y in the next row.
GraphComponent tableOf(const std::vector<std::pair<double, double>>& points) {
    GraphComponent g;
    // Rows start at 1, so the first point is written to row 1 and row 0 is never used.
    int row = 0;
    for (const auto& [x, y] : points) {
        ++row;
        g.setDataCell(row, 0, x);
        g.setDataCell(row, 1, y);
        g.setDataCell(row, 2, y);
    }
    return g;
}

std::vector<std::pair<double, double>> pointsOf(const GraphComponent& g) {
    std::vector<std::pair<double, double>> v;
    // Runs from 1 to rowCount() inclusive, matching the 1-based rows that tableOf writes.
    for (int i = 1; i <= g.rowCount(); ++i) v.emplace_back(g.DataCell(i, 0), g.DataCell(i, 1));
    return v;
}

TEST(SortGraphData, AscendingReadingsWithEqualReadingsInEntryOrder) {
    const struct {
        std::vector<std::pair<double, double>> entered;
        std::vector<std::pair<double, double>> sorted;
    } cases[] = {
        {{{300, 3}, {100, 1}, {200, 2}}, {{100, 1}, {200, 2}, {300, 3}}},
        {{{200, 1}, {100, 2}, {200, 3}, {100, 4}}, {{100, 2}, {100, 4}, {200, 1}, {200, 3}}},
        {{{5, 1}}, {{5, 1}}},
        {{{0, 9}, {0, 8}, {0, 7}}, {{0, 9}, {0, 8}, {0, 7}}},
    };
    for (const auto& c : cases) {
        GraphComponent g = tableOf(c.entered);
        // Only the first size() rows are sorted, which here is every row entered.
        SortGraphData(g, static_cast<int>(c.entered.size()));
        EXPECT_EQ(pointsOf(g), c.sorted);
    }
}

TEST(SortGraphData, SortsOnlyThePointsCountedAndKeepsTheFitColumnWithItsPoint) {
    GraphComponent g = tableOf({{300, 3}, {100, 1}, {50, 99}});  // row 3 is stale
    // Column 2 is changed on row 1 only, so the check below shows that it travels to row 2 with
    // its point (300,3).
    g.setDataCell(1, 2, 3.5);                                    // point's moved ordinate
    // Counting 2 leaves row 3, (50,99), unsorted even though its reading is the smallest.
    SortGraphData(g, 2);
    EXPECT_EQ(pointsOf(g), (std::vector<std::pair<double, double>>{{100, 1}, {300, 3}, {50, 99}}));
    EXPECT_EQ(g.DataCell(2, 2), 3.5);
}

TEST(SortGraphData, NotANumberNeverLosesOrDuplicatesAPoint) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    GraphComponent g = tableOf({{nan, 1}, {200, 2}, {100, 3}, {nan, 4}});
    SortGraphData(g, 4);
    std::vector<double> ys;
    for (int i = 1; i <= 4; ++i) ys.push_back(g.DataCell(i, 1));
    // Sorting the ordinates makes the check independent of where the NaN rows end up, so it tests
    // only that each point appears exactly once.
    std::sort(ys.begin(), ys.end());
    EXPECT_EQ(ys, (std::vector<double>{1, 2, 3, 4}));
}

TEST(GraphTable, ReadsWhatWasWrittenAndIgnoresCellsOutsideTheTable) {
    GraphComponent g;
    g.setDataCell(3, 1, 7.25);
    // Writing to row 3 makes the table three rows long, and the unwritten rows read as 0.
    EXPECT_EQ(g.rowCount(), 3);
    EXPECT_EQ(g.DataCell(3, 1), 7.25);
    EXPECT_EQ(g.DataCell(1, 0), 0.0);
    // Rows 0 and -1, row 4 past the current count, and columns -1 and 3 all read 0. Of the writes,
    // only row 4 is inside the limit, so only that one lengthens the table.
    for (auto [point, column] : {std::pair{0, 0}, {4, 0}, {-1, 1}, {1, 3}, {1, -1}}) {
        EXPECT_EQ(g.DataCell(point, column), 0.0);
        g.setDataCell(point, column, 1.0);
    }
    // A row just past kMaxRows is ignored, so the count stays at 4.
    g.setDataCell(GraphComponent::kMaxRows + 1, 0, 1.0);
    EXPECT_EQ(g.rowCount(), 4);  // only point 4 was in range
    g.ClearData();
    EXPECT_EQ(g.rowCount(), 0);
}

TEST(GraphFit, FitsTheSelectedColumnAgainstColumnZero) {
    GraphComponent g = tableOf({{100, 10}, {200, 30}, {300, 35}, {400, 60}});
    g.setDataCell(1, 2, 20);  // the fit's ordinate of point 1 moved
    g.SelectSeries(2);
    g.setFitOrder(1);
    ASSERT_EQ(g.ComputeFit(), FitStatus::Ok);
    // With x mean 250 and y mean 36.25, Sxy is 6250 and Sxx is 50000, so the slope is 0.125 and
    // the intercept is 36.25 - 0.125*250 = 5.
    EXPECT_NEAR(g.LineSlope(), 0.125, 1e-12);  // through (100,20) (200,30) (300,35) (400,60)
    EXPECT_NEAR(g.LineIntercept(), 5.0, 1e-10);

    g.SelectSeries(1);
    g.setFitOrder(1);
    ASSERT_EQ(g.ComputeFit(), FitStatus::Ok);
    // Column 1 (10,30,35,60) gives Sxy 7750 over 50000, a slope of 0.155. The fit of column 2 is
    // still read through fitOf(2).
    EXPECT_NEAR(g.LineSlope(), 0.155, 1e-12);
    EXPECT_NEAR(g.fitOf(2).c[1], 0.125, 1e-12);  // column 2 keeps its own fit

    g.SelectSeries(2);
    g.setFitOrder(2);
    ASSERT_EQ(g.ComputeFit(), FitStatus::Ok);
    EXPECT_NE(g.FitCoef(2), 0.0);
    // At order 2, the coefficients above the order read 0.
    EXPECT_EQ(g.FitCoef(3), 0.0);
    EXPECT_EQ(g.FitCoef(4), 0.0);
}

TEST(GraphFit, AFailedFitLeavesNoCoefficients) {
    GraphComponent g = tableOf({{100, 10}, {200, 30}, {300, 35}});
    g.SelectSeries(2);
    g.setFitOrder(1);
    ASSERT_EQ(g.ComputeFit(), FitStatus::Ok);
    g.setFitOrder(3);
    // An order-3 fit needs 4 points and there are 3. After the failure every coefficient reads 0,
    // including those of the earlier successful line.
    EXPECT_EQ(g.ComputeFit(), FitStatus::TooFewPoints);
    for (int k = 0; k <= 3; ++k) EXPECT_EQ(g.FitCoef(k), 0.0);
    g.ClearData();
    EXPECT_EQ(g.ComputeFit(), FitStatus::TooFewPoints);
}

TEST(GraphFit, ResetChartForgetsTableFitsAndLooks) {
    GraphComponent g = tableOf({{100, 10}, {200, 30}});
    g.title = "Group # 3 - pH";
    g.series(1).plotted = true;
    g.SelectSeries(2);
    g.setFitOrder(1);
    g.ComputeFit();
    g.ResetChart();
    EXPECT_EQ(g.rowCount(), 0);
    EXPECT_EQ(g.title, "");
    EXPECT_FALSE(g.series(1).plotted);
    EXPECT_EQ(g.selectedSeries(), 0);
    // The cleared table also takes away the fit of column 2, so it is no longer ok().
    EXPECT_FALSE(g.fitOf(2).ok());
}

}  // namespace
}  // namespace kv

/*
 * Checks fits forced through the first reading. FitThroughFirst is compared with three references:
 * an independent constrained least-squares solution, a plain fit whose first ordinate is moved by
 * forced.shift, and a loop that moves that ordinate by the remaining mismatch until it vanishes.
 * The data are small hand sets, one whose first reading repeats, a 255-point wide curve, and the
 * NIST Norris and Pontius sets when they can be read. Further tests cover RunForcingLoop's round
 * count and growth reports, and ForceGraphThroughFirst's use of the graph's data columns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "NistData.h"
#include "calibration/CalibrationFit.h"

namespace kv {
namespace {

struct DataSet {
    const char* name;
    std::vector<double> x;
    std::vector<double> y;
    int order;
};

DataSet readNist(const char* name, int order) {
    test::NistPairs pairs = test::ReadNistPairs(name);
    return {name, std::move(pairs.x), std::move(pairs.y), order};
}

// 255 readings 0..5000 mV, concentrations up to about 1e6, a smooth curve with scatter.
DataSet wide() {
    DataSet d{"wide", {}, {}, 3};
    for (int i = 0; i < 255; ++i) {
        // x runs from 0 to 5000 in 254 equal steps. At 5000 the terms add up to about 850800, and
        // the sine adds up to ±900 of scatter.
        const double x = 5000.0 * i / 254;
        d.x.push_back(x);
        d.y.push_back(800 + 20 * x + 0.01 * x * x + 4e-6 * x * x * x + 900 * std::sin(i * 1.3));
    }
    return d;
}

std::vector<DataSet> dataSets() {
    std::vector<DataSet> sets = {
        {"six points, 2nd order", {10, 20, 35, 50, 80, 120}, {1.2, 2.1, 3.9, 5.2, 8.8, 12.5}, 2},
        {"six points, 3rd order", {10, 20, 35, 50, 80, 120}, {1.2, 2.1, 3.9, 5.2, 8.8, 12.5}, 3},
        {"equal first readings", {0, 0, 400, 900, 1600}, {2, 3, 50, 101, 260}, 2},
        wide(),
    };
    for (auto [name, order] : {std::pair{"Norris", 1}, std::pair{"Pontius", 2}}) {
        DataSet d = readNist(name, order);
        // Sets whose readings come back empty are left out.
        if (!d.x.empty()) sets.push_back(std::move(d));
    }
    return sets;
}

double largestOf(const std::vector<double>& v) {
    double m = 0;
    // Returns the largest magnitude, or 0 for an empty list. It scales the tolerances to the size
    // of the concentrations.
    for (double d : v) m = std::max(m, std::fabs(d));
    return m;
}

// An independent solution of the constrained problem, for comparison: p(x) = y1 + (x - x1) q(x)
// with q of one order less, fitted by normal equations in long double on readings shifted and
// scaled about x1. Returns p at every reading.
std::vector<long double> constrainedValues(const DataSet& d) {
    // Every basis u^(j+1) is zero at x1, so p(x1) equals y1 whatever coefficients are solved.
    // Dividing by the largest distance from x1 keeps u within [-1, 1]. The readings must not all
    // equal x1, or spread is zero.
    const size_t n = d.x.size();
    const int m = d.order;
    long double spread = 0;
    for (double x : d.x) spread = std::max(spread, std::fabs(static_cast<long double>(x) - d.x[0]));
    auto basis = [&](size_t i, int j) {
        const long double u = (static_cast<long double>(d.x[i]) - d.x[0]) / spread;
        return std::pow(u, j + 1);
    };
    // Augmented m by m+1 normal equations for fitting y - y1. At first order they reduce to one
    // equation: b·Σu² = Σu(y - y1).
    std::vector<std::vector<long double>> a(m, std::vector<long double>(m + 1, 0));
    for (size_t i = 0; i < n; ++i) {
        const long double target = static_cast<long double>(d.y[i]) - d.y[0];
        for (int r = 0; r < m; ++r) {
            for (int c = 0; c < m; ++c) a[r][c] += basis(i, r) * basis(i, c);
            a[r][m] += basis(i, r) * target;
        }
    }
    for (int k = 0; k < m; ++k) {  // Gauss-Jordan with partial pivoting
        int pivot = k;
        for (int r = k + 1; r < m; ++r) {
            if (std::fabs(a[r][k]) > std::fabs(a[pivot][k])) pivot = r;
        }
        std::swap(a[k], a[pivot]);
        // Column k is cleared in every other row, so after the last pass the matrix is diagonal
        // and coefficient j is a[j][m] / a[j][j].
        for (int r = 0; r < m; ++r) {
            if (r == k) continue;
            const long double f = a[r][k] / a[k][k];
            for (int c = k; c <= m; ++c) a[r][c] -= f * a[k][c];
        }
    }
    std::vector<long double> values;
    for (size_t i = 0; i < n; ++i) {
        long double v = d.y[0];
        for (int j = 0; j < m; ++j) v += a[j][m] / a[j][j] * basis(i, j);
        values.push_back(v);
    }
    return values;
}

TEST(ForcedFit, PassesThroughTheFirstPointAndIsTheConstrainedLeastSquaresFit) {
    for (const DataSet& d : dataSets()) {
        SCOPED_TRACE(d.name);
        const ForcedFit forced = FitThroughFirst(d.x, d.y, d.order);
        ASSERT_TRUE(forced.fit.ok());
        const double scale = largestOf(d.y);
        EXPECT_NEAR(EvaluatePolynomial(forced.fit.c, d.x[0]), d.y[0], 1e-9 * scale);

        const std::vector<long double> expected = constrainedValues(d);
        for (size_t i = 0; i < d.x.size(); ++i) {
            EXPECT_NEAR(EvaluatePolynomial(forced.fit.c, d.x[i]), static_cast<double>(expected[i]),
                        1e-9 * scale)
                << "point " << i + 1;
        }
    }
}

TEST(ForcedFit, ThePlainFitOfTheMovedFirstOrdinateIsTheForcedFit) {
    for (const DataSet& d : dataSets()) {
        SCOPED_TRACE(d.name);
        const ForcedFit forced = FitThroughFirst(d.x, d.y, d.order);
        // Adding forced.shift to the first ordinate and fitting with no constraint must give the
        // same polynomial at every reading.
        std::vector<double> moved = d.y;
        moved[0] += forced.shift;
        const PolynomialFit plain = FitLeastSquares(d.x, moved, d.order);
        ASSERT_TRUE(plain.ok());
        for (size_t i = 0; i < d.x.size(); ++i) {
            EXPECT_NEAR(EvaluatePolynomial(plain.c, d.x[i]),
                        EvaluatePolynomial(forced.fit.c, d.x[i]), 1e-11 * largestOf(d.y));
        }
    }
}

// Moving the first ordinate by the mismatch alone, round after round, creeps to the same
// polynomial: the exact move only gets there sooner.
TEST(ForcedFit, AgreesWithMovingByTheMismatchUntilItVanishes) {
    const std::vector<double> x = {10, 20, 35, 50, 80, 120};
    const std::vector<double> y = {1.2, 2.1, 3.9, 5.2, 8.8, 12.5};
    for (int order = 1; order <= 3; ++order) {
        std::vector<double> moved = y;
        PolynomialFit fit;
        int rounds = 0;
        // Each round moves the first ordinate by what the fit still misses there. The cap makes a
        // stall fail the assertion instead of hanging.
        for (; rounds < 100000; ++rounds) {
            fit = FitLeastSquares(x, moved, order);
            const double mismatch = y[0] - EvaluatePolynomial(fit.c, x[0]);
            if (std::fabs(mismatch) < 1e-13) break;
            moved[0] += mismatch;
        }
        ASSERT_LT(rounds, 100000);
        const ForcedFit forced = FitThroughFirst(x, y, order);
        for (int k = 0; k <= order; ++k) {
            EXPECT_NEAR(forced.fit.c[k], fit.c[k], 1e-9 * std::fabs(fit.c[k]) + 1e-15)
                << "order " << order << " c" << k;
        }
    }
}

TEST(ForcingLoop, EndsInAFewRoundsAndReportsOnlyAMismatchThatDidNotShrink) {
    // Point 1 lies 40000 above the line through the others: the first mismatch is not below the
    // first bound of 10000, the next ones are.
    const std::vector<double> x = {0, 1000, 2000, 3000, 4000};
    // The other four points lie on y = 1000x, so the plain line misses point 1 widely at first.
    // Exactly one growth is expected, recorded against the first bound.
    const std::vector<double> y = {40000, 1e6, 2e6, 3e6, 4e6};
    const PolynomialFit plain = FitLeastSquares(x, y, 1);
    const double firstMismatch = std::fabs(y[0] - EvaluatePolynomial(plain.c, x[0]));

    // The third argument is the first ordinate to reach. It is passed apart from y, so the working
    // y[0] may already have been moved.
    const ForcingOutcome out = RunForcingLoop(x, y, y[0], 1);
    ASSERT_TRUE(out.fit.ok());
    EXPECT_TRUE(out.converged);
    EXPECT_LE(out.rounds, 3);
    ASSERT_EQ(out.growths.size(), 1u);
    EXPECT_EQ(out.growths[0].bound, kForcingFirstBound);
    EXPECT_NEAR(out.growths[0].mismatch, firstMismatch, 1e-6);
    EXPECT_NEAR(EvaluatePolynomial(out.fit.c, x[0]), y[0], 1e-9 * 4e6);

    const std::vector<double> near = {100, 1000, 2000, 3000, 4000};
    // Here the second vector holds concentrations close to a line, so no mismatch reaches a bound
    // and nothing is reported.
    const ForcingOutcome small = RunForcingLoop(x, near, near[0], 1);
    EXPECT_TRUE(small.growths.empty());
}

TEST(ForcingLoop, AnEarlierMoveOfTheFirstOrdinateLeadsToTheSameFit) {
    const std::vector<double> x = {10, 20, 35, 50, 80, 120};
    const std::vector<double> y = {1.2, 2.1, 3.9, 5.2, 8.8, 12.5};
    const ForcingOutcome fresh = RunForcingLoop(x, y, y[0], 2);
    std::vector<double> stale = y;
    stale[0] = -7.5;
    // Starting from a first ordinate of -7.5 left by an earlier move, the loop must reach the same
    // moved ordinate and coefficients.
    const ForcingOutcome again = RunForcingLoop(x, stale, y[0], 2);
    ASSERT_TRUE(again.converged);
    EXPECT_NEAR(again.firstOrdinate, fresh.firstOrdinate, 1e-12);
    for (int k = 0; k <= 2; ++k) EXPECT_NEAR(again.fit.c[k], fresh.fit.c[k], 1e-12);
}

TEST(ForcingLoop, EndsWhenTheMismatchCannotBeResolved) {
    // Concentrations near 1e15: 5e-10 lies far below a double's resolution there.
    const std::vector<double> x = {1, 2, 3, 4, 5, 6, 7};
    // Doubles near 1e15 are spaced 0.125 apart, so the mismatch cannot shrink below that grain.
    // The loop must still report convergence within kForcingRoundCap rounds.
    const std::vector<double> y = {1e15, 2e15 + 3, 3e15 - 5, 4e15 + 1, 5e15, 6e15 - 2, 7e15 + 7};
    const ForcingOutcome out = RunForcingLoop(x, y, y[0], 2);
    ASSERT_TRUE(out.fit.ok());
    EXPECT_TRUE(out.converged);
    EXPECT_LE(out.rounds, kForcingRoundCap);
    EXPECT_NEAR(EvaluatePolynomial(out.fit.c, x[0]), y[0], 1e-9 * 7e15);
}

TEST(ForcingLoop, OnTheGraphMovesOnlyPointOneAndUndoesAMoveLeftOnAnotherPoint) {
    const std::vector<double> x = {10, 20, 35, 50, 80, 120};
    const std::vector<double> y = {1.2, 2.1, 3.9, 5.2, 8.8, 12.5};
    GraphComponent graph;
    for (size_t i = 0; i < x.size(); ++i) {
        const int point = static_cast<int>(i) + 1;
        // Column 0 holds the reading, column 1 the concentration as entered, and column 2 the
        // working concentration that forcing moves. Points are numbered from 1.
        graph.setDataCell(point, 0, x[i]);
        graph.setDataCell(point, 1, y[i]);
        graph.setDataCell(point, 2, y[i]);
    }
    graph.setDataCell(3, 2, 9.75);  // left by a forcing when this point came first

    const ForcingOutcome out = ForceGraphThroughFirst(graph, 2);
    ASSERT_TRUE(out.fit.ok());
    const ForcedFit expected = FitThroughFirst(x, y, 2);
    // Only point 1's working cell moves, by the same shift FitThroughFirst computes. Point 3's
    // leftover 9.75 is reset to its entered value, and series 2 becomes the selected one.
    EXPECT_NEAR(graph.DataCell(1, 2), y[0] + expected.shift, 1e-12);
    EXPECT_EQ(graph.DataCell(3, 2), y[2]);
    EXPECT_EQ(graph.selectedSeries(), 2);
    for (int k = 0; k <= 2; ++k) {
        EXPECT_NEAR(graph.FitCoef(k), expected.fit.c[k], 1e-12 * std::fabs(expected.fit.c[k]));
    }

    GraphComponent tooFew;
    tooFew.setDataCell(1, 0, 5);
    // A single point yields TooFewPoints and leaves the working cell at 0.
    EXPECT_EQ(ForceGraphThroughFirst(tooFew, 1).fit.status, FitStatus::TooFewPoints);
    EXPECT_EQ(tooFew.DataCell(1, 2), 0.0);
}

}  // namespace
}  // namespace kv

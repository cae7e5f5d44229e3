/*
 * Fits a calibration polynomial, plain or forced through the first point. RunForcingLoop does the
 * forcing: it moves the first ordinate until the plain least-squares fit of the moved ordinates
 * passes through the first point's concentration. ForceGraphThroughFirst feeds it the graph's
 * columns and refits column 2. FitThroughFirst and FitPoints do the same for callers that hold
 * plain arrays.
 */
#include "calibration/CalibrationFit.h"

#include <algorithm>
#include <cmath>

namespace kv {

ForcingOutcome RunForcingLoop(std::span<const double> x, std::span<const double> ordinates,
                              double firstY, int order) {
    ForcingOutcome out;
    // The solver is built once, from the readings alone, so each round only solves again for new
    // ordinates, and the leverage is taken once.
    const PolynomialLeastSquares ls(x, order);
    out.fit.order = order;
    out.fit.status = ls.status();
    if (!out.fit.ok()) return out;
    // A length mismatch is reported as TooFewPoints and a non-finite target as NotFinite, and no
    // round runs.
    if (ordinates.size() != x.size() || !std::isfinite(firstY)) {
        out.fit.status =
            ordinates.size() != x.size() ? FitStatus::TooFewPoints : FitStatus::NotFinite;
        return out;
    }

    std::vector<double> y(ordinates.begin(), ordinates.end());
    double largest = std::fabs(firstY);
    for (double v : y) largest = std::max(largest, std::fabs(v));
    // For example, a largest magnitude of 2000 gives max(5e-10, 2e-9) = 2e-9, so the relative part
    // governs for large concentrations.
    const double tolerance =
        std::max(kForcingAbsoluteTolerance, kForcingRelativeTolerance * largest);
    const double leverage = ls.leverage(0);
    double bound = kForcingFirstBound;

    for (int round = 1; round <= kForcingRoundCap; ++round) {
        // 1. Fit. 2. Evaluate at the first reading.
        const PolynomialFit fit = ls.solve(y);
        if (!fit.ok()) {
            out.fit = fit;
            return out;
        }
        const double mismatch = firstY - EvaluatePolynomial(fit.c, x[0]);
        // 3. Move the first ordinate and fit again.
        y[0] += mismatch / leverage;
        out.fit = ls.solve(y);
        out.firstOrdinate = y[0];
        out.rounds = round;
        if (!out.fit.ok()) return out;
        // 4. A mismatch that did not shrink is reported.
        const double size = std::fabs(mismatch);
        // Round 1 compares with kForcingFirstBound and later rounds with the previous mismatch, so
        // a growth is recorded only when the miss did not shrink.
        if (size >= bound) out.growths.push_back({bound, size});
        bound = size;
        // 5. Close enough.
        if (size <= tolerance) {
            out.converged = true;
            return out;
        }
    }
    // Reaching the round cap leaves converged false, with the last fit and ordinate kept.
    return out;
}

ForcingOutcome ForceGraphThroughFirst(GraphComponent& graph, int order) {
    std::vector<double> x;
    std::vector<double> ordinates;
    for (int point = 1; point <= graph.rowCount(); ++point) {
        // Column 2 of points 2 onwards is reset to their concentration. Point 1's column 2 keeps
        // its held value, which is where the loop starts.
        if (point > 1) graph.setDataCell(point, 2, graph.DataCell(point, 1));
        x.push_back(graph.DataCell(point, 0));
        ordinates.push_back(graph.DataCell(point, 2));
    }
    const ForcingOutcome outcome = RunForcingLoop(x, ordinates, graph.DataCell(1, 1), order);
    // Only a usable fit writes the moved ordinate back. ComputeFit then refits column 2 either
    // way.
    if (outcome.fit.ok()) graph.setDataCell(1, 2, outcome.firstOrdinate);
    graph.SelectSeries(2);
    graph.setFitOrder(order);
    graph.ComputeFit();
    return outcome;
}

ForcedFit FitThroughFirst(std::span<const double> x, std::span<const double> y, int order) {
    if (y.empty() || x.size() != y.size()) {
        ForcedFit failed;
        failed.fit.order = order;
        failed.fit.status = FitStatus::TooFewPoints;
        return failed;
    }
    const ForcingOutcome outcome = RunForcingLoop(x, y, y[0], order);
    // The shift is the total move of y[0], and 0 when the fit failed.
    return {outcome.fit, outcome.fit.ok() ? outcome.firstOrdinate - y[0] : 0.0};
}

PolynomialFit FitPoints(std::span<const FitPoint> points, int order, bool forceThroughFirst) {
    std::vector<double> x;
    std::vector<double> y;
    x.reserve(points.size());
    y.reserve(points.size());
    for (const FitPoint& p : points) {
        x.push_back(p.x);
        y.push_back(p.y);
    }
    if (forceThroughFirst) return FitThroughFirst(x, y, order).fit;
    return FitLeastSquares(x, y, order);
}

}  // namespace kv

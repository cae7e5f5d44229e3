#pragma once

#include <span>
#include <vector>

#include "calibration/GraphComponent.h"
#include "calibration/PolynomialFit.h"

namespace kv {

// The fit of an assisted calibration: the plain least-squares polynomial, or the one forced
// through the first point (the point with the smallest reading).
//
// Forcing works on the fit's own ordinates (the graph's column 2): the first one is moved until
// the plain least-squares polynomial of the moved data passes through the first point as
// measured. That polynomial is the least-squares fit constrained to pass through the point.
//
// The loop moves the first ordinate by the mismatch divided by the first point's leverage,
// which is the exact move for a fit that is linear in its ordinates; moving by the mismatch
// alone reaches the same polynomial, but shrinks the mismatch only by the factor (1 - leverage)
// per round, which for a few hundred points can take thousands of rounds and, for large
// concentrations, never gets below an absolute 5e-10 at all.

// Rounds of the forcing loop before it gives up; the exact move needs two or three.
inline constexpr int kForcingRoundCap = 100;
// The loop stops when the mismatch at the first point is below 5e-10 or below this part of the
// largest ordinate, whichever is larger: a double cannot resolve less.
inline constexpr double kForcingAbsoluteTolerance = 5e-10;
inline constexpr double kForcingRelativeTolerance = 1e-12;
// The first bound the mismatch is compared with for the "it's getting larger" report.
inline constexpr double kForcingFirstBound = 10000;

struct ForcingOutcome {
    PolynomialFit fit;         // the plain fit of the ordinates as the loop leaves them
    double firstOrdinate = 0;  // the first ordinate as the loop leaves it (Y' of point 1)
    int rounds = 0;
    bool converged = false;
    // Each round whose mismatch was not smaller than the bound before it: the bound and the
    // mismatch, the two numbers of the "it's getting larger" message.
    struct Growth {
        double bound = 0;
        double mismatch = 0;
    };
    std::vector<Growth> growths;
};

// The forcing loop. `x`: readings, first point first; `ordinates`: the fit's ordinates as held
// (the first may already carry an earlier move); `firstY`: the first point's concentration.
ForcingOutcome RunForcingLoop(std::span<const double> x, std::span<const double> ordinates,
                              double firstY, int order);

// The forcing loop on the graph's table, points 1 to its last: point 1's moved ordinate is
// written back into column 2 and column 2's fit is the forced fit. Points 2 onwards always fit
// their concentration as entered: an earlier move left on a point that is no longer point 1 (a
// smaller reading was added since, or a reading changed) is undone first, because it would pull
// the curve away from that point for good.
ForcingOutcome ForceGraphThroughFirst(GraphComponent& graph, int order);

// The least-squares polynomial constrained to pass through (x[0], y[0]), and the move of y[0]
// that makes the plain fit equal to it.
struct ForcedFit {
    PolynomialFit fit;
    double shift = 0;
};
ForcedFit FitThroughFirst(std::span<const double> x, std::span<const double> y, int order);

// The entry point for callers outside the calibration window (the command line's `fit`):
// points in the order given, so the caller sorts them (SortGraphData) as the window does.
struct FitPoint {
    double x = 0;
    double y = 0;
};
PolynomialFit FitPoints(std::span<const FitPoint> points, int order, bool forceThroughFirst);

}  // namespace kv

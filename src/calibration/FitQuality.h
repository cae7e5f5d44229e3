#pragma once

#include <array>
#include <span>
#include <vector>

namespace kv {

// How well a fitted polynomial follows the points it was fitted to: the evidence a technician
// checks before sending an equation to the logger.
//
// Residuals are taken against the concentrations as entered (never against a forced fit's moved
// first ordinate). R² is 1 - SSres / SStot about the mean concentration; the standard error is
// sqrt(SSres / (n - p)), p being the number of free coefficients: order + 1 for a plain fit, one
// fewer when the curve is forced through the first point (the forcing fixes one of them).
// With no more points than the order plus one the curve passes through every point: neither
// number says anything then, and `exact` is set instead.
struct FitQuality {
    std::vector<double> fitted;     // the curve's value at each point's reading
    std::vector<double> residuals;  // concentration minus fitted value
    bool exact = false;             // n <= order + 1: no error can be shown
    double r2 = 0;                  // 1 when every point lies on the curve; 0 with no spread
    double standardError = 0;       // in the concentration's units
    int degreesOfFreedom = 0;
};

FitQuality AssessFit(std::span<const double> x, std::span<const double> y,
                     const std::array<double, 4>& c, int order, bool forcedThroughFirst);

}  // namespace kv

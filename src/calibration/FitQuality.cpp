#include "calibration/FitQuality.h"

#include <algorithm>
#include <cmath>

#include "calibration/PolynomialFit.h"

namespace kv {

namespace {

// Part of the largest concentration below which a residual is the fit's own rounding.
constexpr double kResidualNoise = 1e-12;

}  // namespace

FitQuality AssessFit(std::span<const double> x, std::span<const double> y,
                     const std::array<double, 4>& c, int order, bool forcedThroughFirst) {
    FitQuality q;
    const size_t n = std::min(x.size(), y.size());
    double largest = 0;
    for (size_t i = 0; i < n; ++i) largest = std::max(largest, std::fabs(y[i]));
    // Below this a residual is the rounding of the fit, not a miss: shown as 0, not as 1.4E-14.
    const double noise = kResidualNoise * largest;
    for (size_t i = 0; i < n; ++i) {
        q.fitted.push_back(EvaluatePolynomial(c, x[i]));
        const double r = y[i] - q.fitted.back();
        q.residuals.push_back(std::fabs(r) <= noise ? 0.0 : r);
    }
    const int points = static_cast<int>(n);
    const int parameters = order + 1 - (forcedThroughFirst ? 1 : 0);
    q.exact = points <= order + 1;
    q.degreesOfFreedom = std::max(points - parameters, 0);
    if (q.exact || n == 0) return q;

    // Sums about the mean: the mean first, so that concentrations far from 0 keep their digits.
    double mean = 0;
    for (size_t i = 0; i < n; ++i) mean += y[i];
    mean /= static_cast<double>(n);
    double total = 0;
    double residual = 0;
    for (size_t i = 0; i < n; ++i) {
        total += (y[i] - mean) * (y[i] - mean);
        residual += q.residuals[i] * q.residuals[i];
    }
    q.r2 = total > 0 ? 1 - residual / total : 0;
    q.standardError = std::sqrt(residual / q.degreesOfFreedom);
    return q;
}

}  // namespace kv

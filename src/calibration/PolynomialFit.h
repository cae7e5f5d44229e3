#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace kv {

// Least-squares polynomials of order 1 to 3: y = c0 + c1 x + c2 x^2 + c3 x^3.
//
// The normal equations square the condition number of the Vandermonde matrix; with readings up
// to 5000 mV and a cubic that already costs most of a double's digits. So the fit scales the
// abscissae by a power of two (exact, and undone exactly on the coefficients), factors the
// Vandermonde matrix with Householder reflections, and refines the solution once against a
// compensated residual.

inline constexpr int kMinFitOrder = 1;
inline constexpr int kMaxFitOrder = 3;

enum class FitStatus {
    Ok,
    BadOrder,        // order outside 1..3
    NotFinite,       // a reading or a concentration is NaN or infinite
    TooFewPoints,    // fewer than order + 1 points
    TooFewReadings,  // fewer than order + 1 different readings: the polynomial is not determined
    IllConditioned,  // the readings are too close together for a polynomial of this order
};

// "1st order", "2nd order", "3rd order".
std::string OrderName(int order);

// A short sentence for the user or the command line, e.g. "A 3rd order fit needs at least 4
// data points."
std::string FitStatusText(FitStatus status, int order);

struct PolynomialFit {
    FitStatus status = FitStatus::TooFewPoints;
    int order = 0;
    std::array<double, 4> c{};  // by power; orders above `order` are 0
    bool ok() const { return status == FitStatus::Ok; }
};

// Value of c0 + c1 x + c2 x^2 + c3 x^3.
double EvaluatePolynomial(const std::array<double, 4>& c, double x);

// The Householder factorisation of one set of readings, reused for any number of ordinate
// vectors (the forcing through the first point needs two solves on the same readings).
class PolynomialLeastSquares {
public:
    // Factors the scaled Vandermonde matrix of `x` for polynomials of `order`; status() tells
    // whether that worked.
    PolynomialLeastSquares(std::span<const double> x, int order);

    FitStatus status() const { return status_; }
    int order() const { return order_; }

    // The least-squares polynomial through (x[i], y[i]); y has as many values as x.
    PolynomialFit solve(std::span<const double> y) const;

    // The fitted value at point `row` of the fit of the unit vector at that row: how strongly the
    // fit follows that one point (0 < h <= 1; 1 when the fit passes through every point).
    double leverage(size_t row) const;

private:
    std::vector<double> solveScaled(std::span<const double> y) const;
    void applyQt(std::vector<double>& y) const;

    FitStatus status_ = FitStatus::Ok;
    int order_ = 0;
    size_t rows_ = 0;
    size_t cols_ = 0;
    int scaleExponent_ = 0;     // t = x / 2^scaleExponent_
    std::vector<double> t_;     // scaled abscissae
    std::vector<double> qr_;    // column-major: R above the diagonal, reflectors below
    std::vector<double> diag_;  // R's diagonal
    std::vector<double> beta_;  // 2 / |v|^2 of each reflector
};

// The plain least-squares polynomial of `order` through the points.
PolynomialFit FitLeastSquares(std::span<const double> x, std::span<const double> y, int order);

}  // namespace kv

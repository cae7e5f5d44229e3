/*
 * Fits least-squares polynomials of order 1 to 3 and puts their failures into words. The
 * PolynomialLeastSquares constructor checks the readings, scales them by a power of two and
 * factors their Vandermonde matrix in place with Householder reflections. Any failure is kept in
 * status_ and returned by every later solve. solve applies the stored reflectors to an ordinate
 * vector, back-substitutes, refines the result once against a compensated residual and unscales
 * the coefficients. leverage reuses the same reflectors, and FitLeastSquares is the one-shot form.
 */
#include "calibration/PolynomialFit.h"

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

// A column of R smaller than this, relative to the first (the column of ones), means the readings
// cannot tell the powers apart: the coefficients would be digits of rounding noise.
constexpr double kRankTolerance = 1e-12;

// Sum of many terms with the rounding error of each addition carried along (Neumaier), so the
// residual of a good fit keeps its digits although it is the difference of nearly equal numbers.
class CompensatedSum {
public:
    explicit CompensatedSum(double start) : sum_(start) {}
    void add(double v) {
        // Whichever of sum_ and v is larger in size loses nothing in t, so the smaller one's lost
        // low part is recovered exactly: sum_ = 1e16 and v = 1 give t = 1e16 and a carry of 1.
        const double t = sum_ + v;
        if (std::fabs(sum_) >= std::fabs(v)) {
            carry_ += (sum_ - t) + v;
        } else {
            carry_ += (v - t) + sum_;
        }
        sum_ = t;
    }
    // a * b added with the rounding of the product kept.
    void addProduct(double a, double b) {
        const double p = a * b;
        add(p);
        // fma gives a*b - p exactly: the part the rounded product dropped.
        carry_ += std::fma(a, b, -p);
    }
    double value() const { return sum_ + carry_; }

private:
    double sum_;
    double carry_ = 0;
};

bool AllFinite(std::span<const double> v) {
    return std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); });
}

size_t DistinctCount(std::span<const double> x) {
    std::vector<double> sorted(x.begin(), x.end());
    std::sort(sorted.begin(), sorted.end());
    // Sorting and then unique counts equal values once; NaN never gets here, because the
    // finiteness check runs first.
    return static_cast<size_t>(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
}

}  // namespace

std::string OrderName(int order) {
    switch (order) {
        case 1:
            return "1st order";
        case 2:
            return "2nd order";
        case 3:
            return "3rd order";
        default:
            return "order " + std::to_string(order);
    }
}

std::string FitStatusText(FitStatus status, int order) {
    const std::string needed = std::to_string(order + 1);
    switch (status) {
        case FitStatus::Ok:
            return "";
        case FitStatus::BadOrder:
            return "The order of the equation must be 1, 2 or 3.";
        case FitStatus::NotFinite:
            return "A reading or a concentration is not a number, or is too large to fit.";
        case FitStatus::TooFewPoints:
            return "A " + OrderName(order) + " fit needs at least " + needed + " data points.";
        case FitStatus::TooFewReadings:
            return "A " + OrderName(order) + " fit needs at least " + needed +
                   " different sensor readings.";
        case FitStatus::IllConditioned:
            return "The sensor readings lie too close together for a " + OrderName(order) + " fit.";
    }
    return "";
}

double EvaluatePolynomial(const std::array<double, 4>& c, double x) {
    return ((c[3] * x + c[2]) * x + c[1]) * x + c[0];
}

PolynomialLeastSquares::PolynomialLeastSquares(std::span<const double> x, int order)
    : order_(order), rows_(x.size()), cols_(static_cast<size_t>(order) + 1) {
    // The order of the checks decides which status a bad input reports, and nothing is allocated
    // until all of them pass.
    if (order < kMinFitOrder || order > kMaxFitOrder) {
        status_ = FitStatus::BadOrder;
        return;
    }
    if (!AllFinite(x)) {
        status_ = FitStatus::NotFinite;
        return;
    }
    if (rows_ < cols_) {
        status_ = FitStatus::TooFewPoints;
        return;
    }
    if (DistinctCount(x) < cols_) {
        status_ = FitStatus::TooFewReadings;
        return;
    }

    // Scale by a power of two so that every |t| < 1: exact, and the powers stay in range.
    double largest = 0;
    for (double v : x) largest = std::max(largest, std::fabs(v));
    // frexp gives largest = m * 2^e with 0.5 <= m < 1, so every |x| / 2^e < 1: a largest reading
    // of 5000 gives e = 13 and t = 0.6103515625.
    std::frexp(largest, &scaleExponent_);
    t_.resize(rows_);
    for (size_t i = 0; i < rows_; ++i) t_[i] = std::ldexp(x[i], -scaleExponent_);

    qr_.assign(rows_ * cols_, 0.0);
    for (size_t i = 0; i < rows_; ++i) {
        double power = 1;
        for (size_t j = 0; j < cols_; ++j) {
            // Column-major Vandermonde: column j, starting at j * rows_, holds t_i^j for each row
            // i.
            qr_[j * rows_ + i] = power;
            power *= t_[i];
        }
    }

    diag_.assign(cols_, 0.0);
    beta_.assign(cols_, 0.0);
    for (size_t k = 0; k < cols_; ++k) {
        double* col = &qr_[k * rows_];
        double norm2 = 0;
        for (size_t i = k; i < rows_; ++i) norm2 += col[i] * col[i];
        const double norm = std::sqrt(norm2);
        // The rank test compares each column's remaining norm with |R00|; for column 0 that is its
        // own norm, so there only a zero norm fails.
        const double first = k == 0 ? norm : std::fabs(diag_[0]);
        if (norm == 0 || norm <= kRankTolerance * first) {
            status_ = FitStatus::IllConditioned;
            return;
        }
        // The reflector v = column - alpha e_k, stored in place of the column below the diagonal;
        // alpha takes the sign that avoids cancellation in v's first element.
        const double alpha = col[k] >= 0 ? -norm : norm;
        // Since alpha^2 = norm2, |col - alpha e_k|^2 = 2 norm2 - 2 alpha col[k]; it is computed
        // before col[k] changes.
        const double vnorm2 = 2 * (norm2 - alpha * col[k]);
        col[k] -= alpha;
        beta_[k] = 2 / vnorm2;
        diag_[k] = alpha;
        // Each later column gets the reflection (I - beta v v^T), which leaves R's entry in row k
        // and the reduced column below it.
        for (size_t j = k + 1; j < cols_; ++j) {
            double* other = &qr_[j * rows_];
            double s = 0;
            for (size_t i = k; i < rows_; ++i) s += col[i] * other[i];
            s *= beta_[k];
            for (size_t i = k; i < rows_; ++i) other[i] -= s * col[i];
        }
    }
}

void PolynomialLeastSquares::applyQt(std::vector<double>& y) const {
    // The reflectors are applied in factorisation order, giving Q^T y; back-substitution uses its
    // first cols_ entries.
    for (size_t k = 0; k < cols_; ++k) {
        const double* v = &qr_[k * rows_];
        double s = 0;
        for (size_t i = k; i < rows_; ++i) s += v[i] * y[i];
        s *= beta_[k];
        for (size_t i = k; i < rows_; ++i) y[i] -= s * v[i];
    }
}

std::vector<double> PolynomialLeastSquares::solveScaled(std::span<const double> y) const {
    const auto backSolve = [this](std::vector<double> qty) {
        std::vector<double> a(cols_, 0.0);
        // Back-substitution runs from the highest power; diag_[k] is plus or minus the column
        // norm, and that is nonzero because the constructor refused any zero or tiny norm.
        for (size_t k = cols_; k-- > 0;) {
            double s = qty[k];
            for (size_t j = k + 1; j < cols_; ++j) s -= qr_[j * rows_ + k] * a[j];
            a[k] = s / diag_[k];
        }
        return a;
    };

    std::vector<double> work(y.begin(), y.end());
    applyQt(work);
    std::vector<double> a = backSolve(std::move(work));

    // One refinement: the least-squares correction of the compensated residual recovers the
    // digits the factorisation lost.
    std::vector<double> residual(rows_);
    for (size_t i = 0; i < rows_; ++i) {
        // The residual y - sum a_j t^j keeps each product's rounding, so its digits survive the
        // near-cancellation of a good fit.
        CompensatedSum r(y[i]);
        double power = 1;
        for (size_t j = 0; j < cols_; ++j) {
            r.addProduct(-a[j], power);
            power *= t_[i];
        }
        residual[i] = r.value();
    }
    applyQt(residual);
    const std::vector<double> delta = backSolve(std::move(residual));
    for (size_t j = 0; j < cols_; ++j) a[j] += delta[j];
    return a;
}

PolynomialFit PolynomialLeastSquares::solve(std::span<const double> y) const {
    PolynomialFit fit;
    fit.order = order_;
    fit.status = status_;
    if (status_ != FitStatus::Ok) return fit;
    // A y whose length differs from x's is reported as TooFewPoints.
    if (y.size() != rows_) {
        fit.status = FitStatus::TooFewPoints;
        return fit;
    }
    if (!AllFinite(y)) {
        fit.status = FitStatus::NotFinite;
        return fit;
    }
    const std::vector<double> a = solveScaled(y);
    for (size_t j = 0; j < cols_; ++j) {
        // a_j multiplies t^j = x^j / 2^(e j), so c_j = a_j / 2^(e j), which is exact unless it
        // overflows or underflows; a non-finite result fails the fit.
        fit.c[j] = std::ldexp(a[j], -scaleExponent_ * static_cast<int>(j));
        if (!std::isfinite(fit.c[j])) fit.status = FitStatus::NotFinite;
    }
    // Every failed fit, from here or from the early returns, carries all-zero coefficients.
    if (!fit.ok()) fit.c = {};
    return fit;
}

double PolynomialLeastSquares::leverage(size_t row) const {
    if (status_ != FitStatus::Ok || row >= rows_) return 0;
    std::vector<double> unit(rows_, 0.0);
    unit[row] = 1;
    applyQt(unit);
    double h = 0;
    // h is the squared length of the first cols_ entries of Q^T e_row: the row's diagonal entry of
    // the hat matrix.
    for (size_t k = 0; k < cols_; ++k) h += unit[k] * unit[k];
    return h;
}

PolynomialFit FitLeastSquares(std::span<const double> x, std::span<const double> y, int order) {
    return PolynomialLeastSquares(x, order).solve(y);
}

}  // namespace kv

/*
 * Tests the polynomial fitter, orders 1 to 3, through FitLeastSquares, FitThroughFirst,
 * RunForcingLoop and FitPoints. Accuracy is checked against the NIST certified data sets and
 * against exact polynomials, including a 255-point calibration up to about 1e6 whose scatter is
 * built so that the best cubic is known exactly. Every failing input must give its FitStatus,
 * all-zero coefficients and a non-empty message from FitStatusText. Each fit fills a four-entry
 * coefficient array c, lowest power first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "NistData.h"
#include "calibration/CalibrationFit.h"
#include "calibration/PolynomialFit.h"

namespace kv {
namespace {

using DataSet = test::NistPairs;

// Number of correct significant digits of `value` against `exact` (NIST's log relative error).
double correctDigits(double value, double exact) {
    // An exact match returns 17 so that the logarithm below is never taken of zero.
    if (value == exact) return 17;
    // For example, a value of 1.000001 against an exact 1 gives -log10(1e-6) = 6 digits.
    return -std::log10(std::fabs(value - exact) / std::fabs(exact));
}

class NistFit : public ::testing::TestWithParam<const char*> {};

TEST_P(NistFit, EveryCertifiedCoefficientToTwelveDigits) {
    if (!std::filesystem::exists(test::NistFile(GetParam())) ||
        !std::filesystem::exists(test::NistFile(GetParam(), ".certified.txt"))) {
        // The data sets are optional test data, so without them the test is skipped rather than
        // failed.
        GTEST_SKIP() << test::NistFile(GetParam()) << " not present";
    }
    const test::NistPairs d = test::ReadNistPairs(GetParam());
    const std::vector<double> expected = test::ReadNistCertified(GetParam());
    ASSERT_GE(expected.size(), 2u);
    ASSERT_GT(d.x.size(), expected.size());
    // The order comes from the count of certified coefficients: for example, 3 certified values
    // give an order-2 fit.
    const int order = static_cast<int>(expected.size()) - 1;

    const PolynomialFit fit = FitLeastSquares(d.x, d.y, order);
    ASSERT_TRUE(fit.ok());
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_GE(correctDigits(fit.c[k], expected[k]), 12.0)
            << "c" << k << " = " << fit.c[k] << ", certified " << expected[k];
    }
    // The coefficients above the fitted order must be exactly zero up to the fourth entry of c.
    for (size_t k = expected.size(); k < 4; ++k) EXPECT_EQ(fit.c[k], 0.0);
}

INSTANTIATE_TEST_SUITE_P(Certified, NistFit, ::testing::Values("Norris", "Pontius"));

// A polynomial and its values at given readings.
std::vector<double> valuesOf(const std::array<double, 4>& c, const std::vector<double>& x) {
    std::vector<double> y;
    for (double v : x) y.push_back(EvaluatePolynomial(c, v));
    return y;
}

TEST(ExactFit, OrderPlusOnePointsGiveThePolynomialThroughThem) {
    const struct {
        int order;
        std::vector<double> x;
        std::array<double, 4> c;
    } cases[] = {
        {1, {120, 2300}, {-12.25, 0.5, 0, 0}},
        {2, {0, 1500, 4800}, {3, 0.8, 0.0015, 0}},
        {3, {15, 400, 2600, 5000}, {0.25, 1.5, -2e-4, 8e-6}},
        {3, {-40, -1, 1, 40}, {-2, 0.5, 0.25, -0.125}},
    };
    for (const auto& c : cases) {
        const std::vector<double> y = valuesOf(c.c, c.x);
        for (bool forced : {false, true}) {
            const PolynomialFit fit =
                forced ? FitThroughFirst(c.x, y, c.order).fit : FitLeastSquares(c.x, y, c.order);
            ASSERT_TRUE(fit.ok()) << "order " << c.order;
            for (size_t i = 0; i < c.x.size(); ++i) {
                EXPECT_NEAR(EvaluatePolynomial(fit.c, c.x[i]), y[i],
                            1e-11 * std::fabs(y[i]) + 1e-12)
                    << "order " << c.order << " forced " << forced << " point " << i;
            }
            for (int k = 0; k <= c.order; ++k) {
                // For a zero coefficient the relative term vanishes and only the 1e-13 floor
                // applies.
                EXPECT_NEAR(fit.c[k], c.c[k], 1e-10 * std::fabs(c.c[k]) + 1e-13)
                    << "order " << c.order << " c" << k;
            }
        }
    }
}

TEST(ExactFit, TheForcingLoopStopsAtOnceWhenThePolynomialPassesThroughEveryPoint) {
    const std::vector<double> x = {100, 200, 300};
    const std::vector<double> y = {5, 9, 20};
    // Three points with order 2 are interpolated exactly, so the first round already passes
    // through (100,5). That gives a single round and no growths.
    const ForcingOutcome out = RunForcingLoop(x, y, y[0], 2);
    ASSERT_TRUE(out.fit.ok());
    EXPECT_TRUE(out.converged);
    EXPECT_EQ(out.rounds, 1);
    EXPECT_NEAR(out.firstOrdinate, 5.0, 1e-12);
    EXPECT_TRUE(out.growths.empty());
}

// 255 readings from 0 to 5000 mV, concentrations up to 1e6, with scatter that least squares
// must see through: the scatter is made orthogonal to 1, x, x^2, x^3 (in long double, twice),
// so the exact least-squares cubic is the polynomial the data were made from.
DataSet wideCalibration(const std::array<double, 4>& c) {
    DataSet d;
    const size_t n = 255;
    std::vector<long double> scatter(n);
    for (size_t i = 0; i < n; ++i) {
        // Dividing by n-1 makes the readings run from 0 to exactly 5000 mV.
        d.x.push_back(5000.0 * static_cast<double>(i) / static_cast<double>(n - 1));
        scatter[i] = 500.0L * std::sin(0.7L * static_cast<long double>(i) + 0.3L);
    }
    // A second Gram-Schmidt pass removes the rounding left by the first, so the scatter is
    // orthogonal to the basis as closely as long double allows.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::vector<long double>> basis;
        for (int k = 0; k <= 3; ++k) {
            std::vector<long double> column(n);
            for (size_t i = 0; i < n; ++i)
                column[i] = std::pow(static_cast<long double>(d.x[i]) / 5000.0L, k);
            for (const auto& b : basis) {
                long double dot = 0;
                for (size_t i = 0; i < n; ++i) dot += b[i] * column[i];
                for (size_t i = 0; i < n; ++i) column[i] -= dot * b[i];
            }
            long double norm = 0;
            for (long double v : column) norm += v * v;
            norm = std::sqrt(norm);
            for (long double& v : column) v /= norm;
            basis.push_back(column);
        }
        for (const auto& b : basis) {
            long double dot = 0;
            for (size_t i = 0; i < n; ++i) dot += b[i] * scatter[i];
            // This subtracts the projection of the scatter onto each orthonormal basis vector,
            // leaving only the part that no cubic can fit.
            for (size_t i = 0; i < n; ++i) scatter[i] -= dot * b[i];
        }
    }
    for (size_t i = 0; i < n; ++i) {
        d.y.push_back(static_cast<double>(EvaluatePolynomial(c, d.x[i]) + scatter[i]));
    }
    return d;
}

TEST(WideFit, TwoHundredFiftyFivePointsUpToAMillionStayAccurate) {
    // At 5000 mV these give 1250.5 + 63750 + 312500 + 687500, about 1.065e6.
    const std::array<double, 4> c = {1250.5, 12.75, 0.0125, 5.5e-6};  // 1e6 near 5000 mV
    const DataSet d = wideCalibration(c);
    ASSERT_GT(d.y.back(), 7e5);
    const PolynomialFit fit = FitLeastSquares(d.x, d.y, 3);
    ASSERT_TRUE(fit.ok());
    for (int k = 0; k <= 3; ++k) {
        EXPECT_GE(correctDigits(fit.c[k], c[k]), 9.0) << "c" << k << " = " << fit.c[k];
    }
    for (size_t i = 0; i < d.x.size(); i += 17) {
        const double exact = EvaluatePolynomial(c, d.x[i]);
        // A tolerance of 1e-4 is 1e-10 relative to the 1e6 scale of the concentrations.
        EXPECT_NEAR(EvaluatePolynomial(fit.c, d.x[i]), exact, 1e-10 * 1e6) << "x " << d.x[i];
    }
}

TEST(WideFit, TwoHundredFiftyFivePointsOnACubicGiveItsCoefficientsToThirteenDigits) {
    const std::array<double, 4> c = {1250.5, 12.75, 0.0125, 5.5e-6};
    std::vector<double> x;
    std::vector<double> y;
    for (int i = 0; i < 255; ++i) {
        x.push_back(5000.0 * i / 254);
        y.push_back(EvaluatePolynomial(c, x.back()));
    }
    const PolynomialFit fit = FitLeastSquares(x, y, 3);
    ASSERT_TRUE(fit.ok());
    for (int k = 0; k <= 3; ++k) EXPECT_GE(correctDigits(fit.c[k], c[k]), 13.0) << "c" << k;
}

TEST(DegenerateFit, FailsClearlyWithoutCoefficients) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        std::vector<double> x;
        std::vector<double> y;
        int order;
        FitStatus expected;
    } cases[] = {
        {"no points", {}, {}, 1, FitStatus::TooFewPoints},
        {"one point", {100}, {5}, 1, FitStatus::TooFewPoints},
        {"three points, 3rd order", {100, 200, 300}, {5, 6, 8}, 3, FitStatus::TooFewPoints},
        {"all readings equal", {250, 250, 250, 250}, {1, 2, 3, 4}, 1, FitStatus::TooFewReadings},
        {"two readings, 2nd order", {0, 0, 500, 500}, {1, 2, 3, 4}, 2, FitStatus::TooFewReadings},
        {"order 0", {1, 2, 3}, {1, 2, 3}, 0, FitStatus::BadOrder},
        {"order 4", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, 4, FitStatus::BadOrder},
        {"NaN reading", {1, nan, 3}, {1, 2, 3}, 1, FitStatus::NotFinite},
        {"NaN concentration", {1, 2, 3}, {1, nan, 3}, 1, FitStatus::NotFinite},
        {"infinite concentration", {1, 2, 3}, {1, 2, inf}, 2, FitStatus::NotFinite},
        {"overflowing concentrations",
         {1, 2, 3},
         {1e308, -1.7e308, 1.7e308},
         2,
         FitStatus::NotFinite},
        {"readings a hair apart",
         {1000, 1000 + 1e-9, 1000 + 2e-9, 1000 + 3e-9},
         {1, 2, 3, 4},
         3,
         FitStatus::IllConditioned},
        {"more concentrations than readings", {1, 2}, {1, 2, 3}, 1, FitStatus::TooFewPoints},
    };
    for (const auto& c : cases) {
        for (bool forced : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (forced ? ", forced" : ""));
            const PolynomialFit fit = forced ? FitThroughFirst(c.x, c.y, c.order).fit
                                             : FitLeastSquares(c.x, c.y, c.order);
            EXPECT_EQ(fit.status, c.expected);
            EXPECT_FALSE(fit.ok());
            EXPECT_EQ(fit.c, (std::array<double, 4>{}));
            EXPECT_FALSE(FitStatusText(fit.status, c.order).empty());
        }
    }
}

TEST(DegenerateFit, MessagesNameTheOrderAndWhatIsMissing) {
    EXPECT_EQ(FitStatusText(FitStatus::TooFewPoints, 3),
              "A 3rd order fit needs at least 4 data points.");
    EXPECT_EQ(FitStatusText(FitStatus::TooFewReadings, 1),
              "A 1st order fit needs at least 2 different sensor readings.");
    EXPECT_EQ(FitStatusText(FitStatus::Ok, 2), "");
}

TEST(FitEntryPoint, TakesPointsOrderAndForcing) {
    const std::vector<FitPoint> points = {{100, 10}, {200, 30}, {300, 35}, {400, 60}};
    const PolynomialFit plain = FitPoints(points, 1, false);
    const PolynomialFit forced = FitPoints(points, 1, true);
    ASSERT_TRUE(plain.ok());
    ASSERT_TRUE(forced.ok());
    // For y = 10,30,35,60 against x = 100..400, Sxy is 7750 and Sxx is 50000, giving 0.155. The
    // intercept is 33.75 - 0.155*250 = -5.
    EXPECT_NEAR(plain.c[1], 0.155, 1e-12);
    EXPECT_NEAR(plain.c[0], -5.0, 1e-10);
    // The forced line passes through the first point (100,10), which the plain fit misses (it
    // gives 10.5 there).
    EXPECT_NEAR(EvaluatePolynomial(forced.c, 100), 10, 1e-12);
    EXPECT_NE(forced.c[1], plain.c[1]);
    EXPECT_EQ(FitPoints(points, 4, false).status, FitStatus::BadOrder);
}

}  // namespace
}  // namespace kv

/*
 * Checks the fit statistics AssessFit returns (R², residual standard error, degrees of freedom,
 * fitted values, residuals and an exact flag) and the text built from them. On the NIST StRD sets,
 * an independent long double computation is first held to NIST's certified statistics, and the
 * program's fit is then held to it. The test skips when a data file is absent. Hand cases cover
 * when a fit counts as exact, the degrees of freedom of forced fits, and the evidence and report
 * strings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "NistData.h"
#include "calibration/CalibrationFit.h"
#include "calibration/EvidenceText.h"
#include "calibration/FitQuality.h"
#include "calibration/PolynomialFit.h"

namespace kv::test {
namespace {

// R² and the residual standard deviation computed apart from the program: from NIST's certified
// coefficients, in long double, with the mean taken first.
struct Independent {
    long double r2 = 0;
    long double standardError = 0;
};

// Evaluates the certified polynomial at each reading by accumulating powers of x. It returns R² =
// 1 - SSres/SStot and sqrt(SSres / (n - p)), where p is the number of coefficients; a straight
// line through 36 points divides by 34. It expects y values that are not all equal and more
// readings than coefficients.
Independent FromCertified(const NistPairs& d, const std::vector<double>& certified) {
    const size_t n = d.x.size();
    long double mean = 0;
    for (double y : d.y) mean += y;
    mean /= static_cast<long double>(n);
    long double total = 0;
    long double residual = 0;
    for (size_t i = 0; i < n; ++i) {
        long double fitted = 0;
        long double power = 1;
        for (double c : certified) {
            fitted += static_cast<long double>(c) * power;
            power *= d.x[i];
        }
        const long double r = d.y[i] - fitted;
        residual += r * r;
        total += (d.y[i] - mean) * (d.y[i] - mean);
    }
    const auto parameters = static_cast<long double>(certified.size());
    return {1 - residual / total, std::sqrt(residual / (static_cast<long double>(n) - parameters))};
}

// NIST's certified statistics for the two sets (StRD, "Residual Standard Deviation" and
// "R-Squared"), a second check on the computation above.
struct Certified {
    const char* name;
    int order;
    double standardError;
    double r2;
};

TEST(FitQuality, MatchesAnIndependentComputationOnNistSets) {
    for (const Certified& set :
         {Certified{"Norris", 1, 0.884796396144373, 0.999993745883712},
          Certified{"Pontius", 2, 0.205177424076185E-03, 0.999999900178537}}) {
        // GTEST_SKIP ends the whole test, so a missing first file also skips the second set.
        if (!std::filesystem::exists(NistFile(set.name))) {
            GTEST_SKIP() << NistFile(set.name) << " not present";
        }
        const NistPairs d = ReadNistPairs(set.name);
        const std::vector<double> certified = ReadNistCertified(set.name);
        ASSERT_FALSE(d.x.empty()) << set.name;
        ASSERT_EQ(certified.size(), static_cast<size_t>(set.order + 1)) << set.name;
        const Independent expected = FromCertified(d, certified);
        EXPECT_NEAR(static_cast<double>(expected.standardError), set.standardError,
                    1e-9 * set.standardError)
            << set.name;
        EXPECT_NEAR(static_cast<double>(expected.r2), set.r2, 1e-12) << set.name;

        const PolynomialFit fit = FitLeastSquares(d.x, d.y, set.order);
        ASSERT_TRUE(fit.ok()) << set.name;
        const FitQuality q = AssessFit(d.x, d.y, fit.c, set.order, false);
        EXPECT_FALSE(q.exact);
        // For an unforced fit the degrees of freedom are n - order - 1.
        EXPECT_EQ(q.degreesOfFreedom, static_cast<int>(d.x.size()) - set.order - 1);
        EXPECT_NEAR(q.standardError, static_cast<double>(expected.standardError),
                    1e-9 * set.standardError)
            << set.name;
        EXPECT_NEAR(q.r2, static_cast<double>(expected.r2), 1e-12) << set.name;
        ASSERT_EQ(q.residuals.size(), d.x.size());
        for (size_t i = 0; i < d.x.size(); ++i) {
            // Fitted value plus residual must give back each reading. The 1e-15 floor still leaves
            // some tolerance for a reading of zero.
            EXPECT_NEAR(q.fitted[i] + q.residuals[i], d.y[i], 1e-12 * std::fabs(d.y[i]) + 1e-15);
        }
    }
}

TEST(FitQuality, NoMorePointsThanTheOrderPlusOneCannotShowAnError) {
    struct Case {
        std::vector<double> x;
        std::vector<double> y;
        int order;
        bool forced;
        bool exact;
        int degreesOfFreedom;
    };
    // Exactness follows the point count, not the degrees of freedom: two points under a forced
    // line are exact at 1 degree, while three points under a plain line, also at 1 degree, are
    // not. A forced fit counts n - order degrees, one more than a plain fit, so three points at
    // first order give 2 instead of 1.
    for (const Case& c : {Case{{100, 200}, {1, 3}, 1, true, true, 1},
                          Case{{100, 200, 300}, {1, 3, 4}, 2, false, true, 0},
                          Case{{100, 200, 300}, {1, 3, 4}, 1, false, false, 1},
                          Case{{100, 200, 300}, {1, 3, 4}, 1, true, false, 2},
                          Case{{1, 2, 3, 4, 5}, {1, 4, 9, 16, 26}, 3, false, false, 1}}) {
        const PolynomialFit fit = FitPoints(
            [&] {
                std::vector<FitPoint> p;
                for (size_t i = 0; i < c.x.size(); ++i) p.push_back({c.x[i], c.y[i]});
                return p;
            }(),
            c.order, c.forced);
        ASSERT_TRUE(fit.ok());
        const FitQuality q = AssessFit(c.x, c.y, fit.c, c.order, c.forced);
        EXPECT_EQ(q.exact, c.exact) << c.x.size() << " points, order " << c.order;
        EXPECT_EQ(q.degreesOfFreedom, c.degreesOfFreedom) << c.x.size() << " points";
        if (q.exact) {
            // An exact fit prints a fixed line in place of R² and the standard error, whatever the
            // units.
            EXPECT_EQ(FitEvidenceLine(q, "ppm"), kPassesThroughEveryPoint);
            for (double r : q.residuals) EXPECT_NEAR(r, 0, 1e-9);
        }
    }
}

TEST(FitQuality, AForcedFitsResidualsAreAgainstTheConcentrationsAsEntered) {
    const std::vector<double> x = {100, 200, 300, 400};
    const std::vector<double> y = {10, 22, 29, 41};
    const ForcedFit forced = FitThroughFirst(x, y, 1);
    // Residuals are taken against y as given, not against a moved first ordinate. The first
    // residual is therefore zero, and with four points and a forced line the standard error
    // divides by 3.
    const FitQuality q = AssessFit(x, y, forced.fit.c, 1, true);
    EXPECT_NEAR(q.residuals[0], 0, 1e-9);  // through the first point
    double squares = 0;
    for (double r : q.residuals) squares += r * r;
    EXPECT_NEAR(q.standardError, std::sqrt(squares / 3), 1e-12);
    EXPECT_GT(q.r2, 0.98);
    EXPECT_LT(q.r2, 1);
}

TEST(EvidenceText, LinesAndBlocks) {
    FitQuality q;
    q.r2 = 0.999993745883712;
    q.standardError = 0.884796396144373;
    q.degreesOfFreedom = 34;
    q.residuals = {0.12345678, -1.5e-7};
    // R² keeps ten digits and the standard error four significant ones. Trailing spaces after the
    // units are dropped, empty units add nothing, and one degree takes the singular.
    EXPECT_EQ(FitEvidenceLine(q, "ppm  "),
              "R² = 0.9999937459\rStandard error = 0.8848 ppm\r34 degrees of freedom");
    q.degreesOfFreedom = 1;
    EXPECT_EQ(FitEvidenceLine(q, ""), "R² = 0.9999937459\rStandard error = 0.8848\r1 degree of freedom");
    q.degreesOfFreedom = 34;
    EXPECT_EQ(ReportEvidenceText(q, "ppm", 36, false),
              "Fit Evidence:\r\n\r\nR²:   0.9999937459\r\nStandard error:   0.8848 ppm\r\n"
              "36 points, 34 degrees of freedom\r\n");
    // The residual column uses four significant digits and no exponent form: 0.12345678 gives
    // 0.1235 and -1.5e-7 gives -0.00000015.
    EXPECT_EQ(ReportDataText({{100, 10, 10}, {200, 20.5, 20.5}}, q, "mV", "ppm"),
              "Data Points:\r\n\r\nDP#  \tmV\tppm\tResidual\r\n1:\t100\t10\t0.1235\r\n"
              "2:\t200\t20.5\t-0.00000015\r\n");
    FittedEquation before;
    before.order = 1;
    before.c = {-12.25, 0.5, 0, 0};
    EXPECT_EQ(ReportPreviousText(before, "NTU = (0.5 * mV) - 12.25"),
              "Equation Replaced:\r\n\r\nOrder 0:   -12.25\r\nOrder 1:   0.5\r\n"
              "NTU = (0.5 * mV) - 12.25\r\n");
    EXPECT_EQ(SignificantText(0.000123456, 4), "0.0001235");
    EXPECT_EQ(SignificantText(0, 4), "0");
}

}  // namespace
}  // namespace kv::test

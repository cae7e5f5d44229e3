/*
 * Pins the exact text written for a fitted equation. GetEquation turns a FittedEquation, whose
 * c[0] is the constant and c[k] the order-k coefficient, into "units = terms", with the highest
 * order first and the constant last. RoundedText, ViewEquationText, ReportCoefficientText and
 * ReportDataText are each compared string for string. The on-screen view separates lines with "\r"
 * alone, while the report blocks use "\r\n".
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "calibration/EquationText.h"

namespace kv::test {
namespace {

// Entry k-1 labels the order-k term. Each label carries its own leading "* ", so it follows a
// coefficient directly, as in "(0.5 * mV)".
const PowerLabels kMv{"* mV", "* mV^2", "* mV^3"};
const PowerLabels kMa{"* mA", "* mA^2", "* mA^3"};

struct EquationCase {
    const char* what;
    std::string units;
    FittedEquation eq;
    PowerLabels labels;
    std::string text;
};

class GetEquationCases : public ::testing::TestWithParam<EquationCase> {};

TEST_P(GetEquationCases, WritesSignsAndRounding) {
    const EquationCase& c = GetParam();
    EXPECT_EQ(GetEquation(c.units, c.eq, c.labels), c.text);
}

// Only the leading term keeps its sign inside the parentheses. Later terms and the constant are
// joined by " + " or " - " with their magnitude. First-order values round to nine places with
// halves to even: 0.1234567895 becomes 0.12345679, and an intercept of 5e-10 rounds to 0 and is
// left out, while 1e-9 stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetEquationCases,
    ::testing::Values(
        EquationCase{
            "first order", "NTU", {1, {-12.25, 0.5, 0, 0}}, kMv, "NTU = (0.5 * mV) - 12.25"},
        EquationCase{"second order constant rounds to 0",
                     "ppb",
                     {2, {4e-10, 0.8, 0.0015, 0}},
                     kMv,
                     "ppb = (0.0015 * mV^2) + (0.8 * mV)"},
        EquationCase{"tiny intercept is left out",
                     "NTU",
                     {1, {0.0000000001, 2, 0, 0}},
                     kMv,
                     "NTU = (2 * mV)"},
        EquationCase{"intercept at the ninth place stays",
                     "NTU",
                     {1, {0.000000001, 2, 0, 0}},
                     kMv,
                     "NTU = (2 * mV) + 0.000000001"},
        EquationCase{"negative leading coefficient, later terms by sign",
                     "u",
                     {3, {-3, 1.5, -0.00012, -2e-9}},
                     kMv,
                     "u = (-0.000000002 * mV^3) - (0.00012 * mV^2) + (1.5 * mV) - 3"},
        EquationCase{"cubic rounded to 14 places",
                     "ppm",
                     {3, {1, -0.25, 0.123456789012345, 1.234567890123456e-5}},
                     kMv,
                     "ppm = (0.0000123456789 * mV^3) + (0.123456789012 * mV^2) - (0.25 * mV) + 1"},
        EquationCase{"halves go to even",
                     "x",
                     {1, {0.0000000005, 0.1234567895, 0, 0}},
                     kMv,
                     "x = (0.12345679 * mV)"},
        EquationCase{
            "negative slope", "mg/L", {1, {7, -0.004, 0, 0}}, kMa, "mg/L = (-0.004 * mA) + 7"},
        EquationCase{"huge numbers in the exponent form",
                     "cnt",
                     {1, {0, 1e16, 0, 0}},
                     kMv,
                     "cnt = (1E+16 * mV)"}),
    [](const auto& info) {
        // Parameter names may hold only letters, digits and underscores, so every other character
        // becomes '_'. The cast keeps negative char values away from std::isalnum. Each `what`
        // must stay distinct, since gtest rejects duplicate names.
        std::string name;
        for (const char ch : std::string(info.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

TEST(EquationText, RoundedTextUsesTheGeneralForm) {
    EXPECT_EQ(RoundedText(0.5, 9), "0.5");
    // A value that rounds away prints as "0", not "-0", and whole numbers print with no decimal
    // point.
    EXPECT_EQ(RoundedText(-0.0000000004, 9), "0");
    EXPECT_EQ(RoundedText(2.0, 9), "2");
    EXPECT_EQ(RoundedText(1.5e-14, 14), "0.00000000000002");
}

TEST(EquationText, ViewEquationFirstAndThirdOrder) {
    const FittedEquation first{1, {-12.25, 0.5, 0, 0}};
    EXPECT_EQ(ViewEquationText(first, "NTU = (0.5 * mV) - 12.25"),
              "Order 0:   -12.25\rOrder 1:   0.5\r\rNTU = (0.5 * mV) - 12.25");
    const FittedEquation third{3, {1, 2, 0.003, 4e-7}};
    EXPECT_EQ(ViewEquationText(third, "E"),
              "Order 0:   1\rOrder 1:   2\rOrder 2:   0.003\rOrder 3:   0.0000004\r\rE");
}

TEST(EquationText, ReportCoefficientBlock) {
    EXPECT_EQ(ReportCoefficientText({1, {-12.25, 0.5, 0, 0}}),
              "Equation Coefficients:\r\n\r\nOrder 0:   -12.25\r\nOrder 1:   0.5");
    EXPECT_EQ(ReportCoefficientText({2, {0, 0.8, 0.0015, 0}}),
              "Equation Coefficients:\r\n\r\nOrder 0:   0\r\nOrder 1:   0.8\r\nOrder 2:   "
              "0.0015\r\n");
    EXPECT_EQ(ReportCoefficientText({3, {0, 1, 0, -1e-6}}),
              "Equation Coefficients:\r\n\r\nOrder 0:   0\r\nOrder 1:   1\r\nOrder 2:   "
              "0\r\nOrder 3:   -0.000001\r\n");
}

TEST(EquationText, ReportDataBlock) {
    // The third field of each row never appears in the text. An empty list still yields the title
    // and the header line.
    const std::vector<GraphRow> rows{{100, 5, 5.125}, {200.5, 10, 10}};
    EXPECT_EQ(ReportDataText(rows, "mV", "NTU"),
              "Data Points:\r\n\r\nDP#  \tmV\tNTU\r\n1:\t100\t5\r\n2:\t200.5\t10\r\n");
    EXPECT_EQ(ReportDataText({}, "mA", "ppm"), "Data Points:\r\n\r\nDP#  \tmA\tppm\r\n");
}

}  // namespace
}  // namespace kv::test

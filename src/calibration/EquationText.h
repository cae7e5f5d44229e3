#pragma once

#include <array>
#include <string>
#include <vector>

#include "calibration/GraphComponent.h"

namespace kv {

// The texts of an assisted calibration's equation: on screen ("View Equation"), as the equation
// line, and in the printed report. Pure, so every rounding and sign rule is tested on its own.

// Decimal places of each order's coefficient wherever the equation is written or accepted.
inline constexpr std::array<int, 4> kCoefficientPlaces{9, 9, 12, 14};

// The fitted equation as the texts need it: c by power. An order-1 fit's c0 and c1 are its
// intercept and slope.
struct FittedEquation {
    int order = 1;
    std::array<double, 4> c{};
};

// The power labels beside the coefficient boxes: "* mV", "* mV^2", "* mV^3" (or mA).
struct PowerLabels {
    std::string linear;
    std::string square;
    std::string cubic;
};

// c rounded to `places` decimal places (halves to even), in the general text form.
std::string RoundedText(double c, int places);

// "units = (c3 * mV^3) + (c2 * mV^2) - (c1 * mV) + c0": the leading term keeps its sign inside
// the parentheses, later terms carry " + " or " - " and their absolute value, and the constant is
// left out when it rounds to 0.
std::string GetEquation(const std::string& units, const FittedEquation& eq,
                        const PowerLabels& labels);

// "Order 0:   c0", "Order 1:   c1", ... one per order of the fit.
std::vector<std::string> CoefficientLines(const FittedEquation& eq);

// "View Equation": the coefficient lines, each ended by CR, one more CR, the equation.
std::string ViewEquationText(const FittedEquation& eq, const std::string& equation);

// The report's coefficient block, "Equation Coefficients:" and the lines, CR LF between them.
std::string ReportCoefficientText(const FittedEquation& eq);

// The report's data block: heading, column heads (TAB-separated) and one line per point.
std::string ReportDataText(const std::vector<GraphRow>& points, const std::string& sensorUnit,
                           const std::string& units);

}  // namespace kv

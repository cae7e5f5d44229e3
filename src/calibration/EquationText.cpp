/*
 * Formats a fitted equation's coefficients for the screen, the equation line and the printed
 * report. Each coefficient goes through Rounded, which rounds with Sround to the places
 * kCoefficientPlaces gives its order and parses the text back. The sign choices and zero tests
 * therefore act on the rounded value that is shown.
 */
#include "calibration/EquationText.h"

#include <cmath>
#include <cstdlib>

#include "groups/NumberText.h"

namespace kv {

namespace {

constexpr const char* kCrLf = "\r\n";

double Rounded(double c, int places) {
    return std::strtod(Sround(c, places, NumberForm::Decimal).c_str(), nullptr);
}

int Places(int order) {
    return kCoefficientPlaces[static_cast<size_t>(order)];
}

// " + " or " - " and the absolute value of R(c, places).
std::string SignedTerm(double c, int places) {
    const double r = Rounded(c, places);
    return (r >= 0 ? " + " : " - ") + NumberText(std::fabs(r));
}

}  // namespace

std::string RoundedText(double c, int places) {
    return NumberText(Rounded(c, places));
}

std::string GetEquation(const std::string& units, const FittedEquation& eq,
                        const PowerLabels& labels) {
    const auto& c = eq.c;
    std::string text = units + " = ";
    if (eq.order == 3) {
        text += "(" + RoundedText(c[3], Places(3)) + " " + labels.cubic + ")";
        // insert(3, "(") puts the parenthesis after the " + " or " - " prefix: " - 0.5" becomes "
        // - (0.5", and the label and closing parenthesis then give " - (0.5 * mV^2)".
        text += SignedTerm(c[2], Places(2)).insert(3, "(") + " " + labels.square + ")";
    } else if (eq.order == 2) {
        text += "(" + RoundedText(c[2], Places(2)) + " " + labels.square + ")";
    }
    if (eq.order >= 2) {
        text += SignedTerm(c[1], Places(1)).insert(3, "(") + " " + labels.linear + ")";
    } else {
        // An order-1 equation has no earlier term, so c1 keeps its own sign inside the
        // parentheses.
        text += "(" + RoundedText(c[1], Places(1)) + " " + labels.linear + ")";
    }
    // A constant that rounds to 0 at nine places, such as 3e-10, is left out.
    if (Rounded(c[0], Places(0)) != 0) text += SignedTerm(c[0], Places(0));
    return text;
}

std::vector<std::string> CoefficientLines(const FittedEquation& eq) {
    std::vector<std::string> lines;
    // Any order below 2 still lists c0 and c1, so a first-order fit gives two lines.
    const int top = eq.order >= 2 ? eq.order : 1;
    for (int k = 0; k <= top; ++k) {
        lines.push_back("Order " + std::to_string(k) + ":   " +
                        RoundedText(eq.c[static_cast<size_t>(k)], Places(k)));
    }
    return lines;
}

std::string ViewEquationText(const FittedEquation& eq, const std::string& equation) {
    std::string text;
    for (const std::string& line : CoefficientLines(eq)) text += line + "\r";
    return text + "\r" + equation;
}

std::string ReportCoefficientText(const FittedEquation& eq) {
    std::string text = std::string("Equation Coefficients:") + kCrLf + kCrLf;
    const std::vector<std::string> lines = CoefficientLines(eq);
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        // A first-order block ends without a line end after its last line, as it always has.
        if (eq.order >= 2 || i + 1 < lines.size()) text += kCrLf;
    }
    return text;
}

std::string ReportDataText(const std::vector<GraphRow>& points, const std::string& sensorUnit,
                           const std::string& units) {
    // The column heads are the sensor unit and the concentration units, TAB-separated like each
    // point line.
    std::string text =
        std::string("Data Points:") + kCrLf + kCrLf + "DP#  \t" + sensorUnit + "\t" + units + kCrLf;
    for (size_t i = 0; i < points.size(); ++i) {
        text += std::to_string(i + 1) + ":\t" + NumberText(points[i].x) + "\t" +
                NumberText(points[i].y) + kCrLf;
    }
    return text;
}

}  // namespace kv

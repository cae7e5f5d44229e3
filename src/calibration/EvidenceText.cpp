/*
 * Turns a FitQuality into the evidence text of the graph page and the report blocks. R² is rounded
 * to ten decimals, and errors and residuals to four significant digits. Both are printed with
 * snprintf and parsed back, so that NumberText writes the rounded value in its general form. A fit
 * marked exact gets the single passes-through-every-point sentence instead of numbers.
 */
#include "calibration/EvidenceText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "groups/NumberText.h"

namespace kv {

namespace {

constexpr const char* kCrLf = "\r\n";
// R² is shown to ten decimals: a good calibration differs from 1 only in the fifth or sixth.
constexpr int kR2Places = 10;
// Standard errors and residuals carry four significant digits: enough to compare, few enough
// to read.
constexpr int kErrorDigits = 4;

std::string R2Text(double r2) {
    char text[32];
    // For example, 0.99999374591 prints as 0.9999937459.
    std::snprintf(text, sizeof text, "%.*f", kR2Places, r2);
    return NumberText(std::strtod(text, nullptr));
}

std::string DegreesText(int degrees) {
    return std::to_string(degrees) + (degrees == 1 ? " degree" : " degrees") + " of freedom";
}

std::string WithUnits(const std::string& number, const std::string& units) {
    std::string trimmed = units;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    return trimmed.empty() ? number : number + " " + trimmed;
}

}  // namespace

const char* const kPassesThroughEveryPoint =
    "The curve passes through every point: with no more points than the order plus one it "
    "cannot show its error.";

std::string SignificantText(double x, int digits) {
    // Zero and non-finite values skip the %e rounding and are written as they are.
    if (x == 0 || !std::isfinite(x)) return NumberText(x);
    char text[48];
    // %e with digits - 1 places keeps `digits` significant digits: 0.884812 with 4 digits prints
    // 8.848e-01, which reads back as 0.8848.
    std::snprintf(text, sizeof text, "%.*e", digits - 1, x);
    return NumberText(std::strtod(text, nullptr));
}

std::string FitEvidenceLine(const FitQuality& q, const std::string& units) {
    if (q.exact) return kPassesThroughEveryPoint;
    return "R² = " + R2Text(q.r2) + "\rStandard error = " +
           WithUnits(SignificantText(q.standardError, kErrorDigits), units) + "\r" +
           DegreesText(q.degreesOfFreedom);
}

std::string ReportEvidenceText(const FitQuality& q, const std::string& units, int points,
                               bool forcedThroughFirst) {
    std::string text = std::string("Fit Evidence:") + kCrLf + kCrLf;
    // The exact case ends the block after the sentence, with no points or degrees line.
    if (q.exact) return text + kPassesThroughEveryPoint + kCrLf;
    text += "R²:   " + R2Text(q.r2) + kCrLf;
    text +=
        "Standard error:   " + WithUnits(SignificantText(q.standardError, kErrorDigits), units) +
        kCrLf;
    text += std::to_string(points) + " points, " + DegreesText(q.degreesOfFreedom) +
            (forcedThroughFirst ? ", forced through the first point" : "") + kCrLf;
    return text;
}

std::string ReportPreviousText(const FittedEquation& previous, const std::string& equation) {
    std::string text = std::string("Equation Replaced:") + kCrLf + kCrLf;
    for (const std::string& line : CoefficientLines(previous)) text += line + kCrLf;
    return text + equation + kCrLf;
}

std::string ReportDataText(const std::vector<GraphRow>& points, const FitQuality& q,
                           const std::string& sensorUnit, const std::string& units) {
    std::string text = std::string("Data Points:") + kCrLf + kCrLf + "DP#  \t" + sensorUnit + "\t" +
                       units + "\tResidual" + kCrLf;
    for (size_t i = 0; i < points.size(); ++i) {
        // A point past the end of the residual list gets an empty residual column.
        const std::string residual =
            i < q.residuals.size() ? SignificantText(q.residuals[i], kErrorDigits) : "";
        text += std::to_string(i + 1) + ":\t" + NumberText(points[i].x) + "\t" +
                NumberText(points[i].y) + "\t" + residual + kCrLf;
    }
    return text;
}

}  // namespace kv

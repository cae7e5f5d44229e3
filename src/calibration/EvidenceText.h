#pragma once

#include <string>
#include <vector>

#include "calibration/EquationText.h"
#include "calibration/FitQuality.h"
#include "calibration/GraphComponent.h"

namespace kv {

// The words and numbers that show how far an equation can be trusted: on the graph page, in
// the printed report and from the command line. Pure, so every rule is tested on its own.

// x rounded to `digits` significant digits, in the general text form of numbers.
std::string SignificantText(double x, int digits);

// "R² = 0.9999937459", "Standard error = 0.8848 ppm" and "34 degrees of freedom" on three lines
// (CR between them), or, when the curve passes through every point, the sentence that says so.
std::string FitEvidenceLine(const FitQuality& q, const std::string& units);

// The sentence shown when there are no more points than the order plus one.
extern const char* const kPassesThroughEveryPoint;

// The report's evidence block: "Fit Evidence:", R², the standard error and the points and
// degrees of freedom behind them (or the sentence above); lines by CR LF.
std::string ReportEvidenceText(const FitQuality& q, const std::string& units, int points,
                               bool forcedThroughFirst);

// The report's block of the equation the group held before, as "Equation Replaced:", its
// coefficient lines and its equation line; lines by CR LF.
std::string ReportPreviousText(const FittedEquation& previous, const std::string& equation);

// The report's data block with each point's residual (concentration minus the curve's value)
// as a fourth column.
std::string ReportDataText(const std::vector<GraphRow>& points, const FitQuality& q,
                           const std::string& sensorUnit, const std::string& units);

}  // namespace kv

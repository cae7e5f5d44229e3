#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calibration/CalibrationFit.h"
#include "cli/CommandTable.h"

namespace kv::cli {

// A points file: one point per line, the reading and the concentration separated by a comma.
// A first line that is not two numbers is a header and skipped; blank lines are skipped.
struct PointsFile {
    std::vector<FitPoint> points;
    std::string error;  // empty when every line read
};
PointsFile ParsePoints(const std::string& text);

// The assisted calibration's fit alone, from a points file. No logger is needed.
int RunFit(CommandContext& c);
// The fit, then "Accept Equation" for a group and gain range of the logger.
int RunCalibrate(CommandContext& c);

}  // namespace kv::cli

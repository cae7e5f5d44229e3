#pragma once

#include "cli/CommandTable.h"

namespace kv::cli {

// A group read whole (title, units, sampling, gains and all sixteen coefficients), as the
// settings save reads it.
int RunReadGroup(CommandContext& c);

// One coefficient typed into its box on the CALIBRATION tab and entered.
int RunWriteCoefficient(CommandContext& c);

}  // namespace kv::cli

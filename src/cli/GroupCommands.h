#pragma once

#include "cli/CommandTable.h"

namespace kv::cli {

class Session;

// The user picks group `index` (0 to 15) in the group list; waits until it is shown. 0, or the
// exit code.
int ChooseGroup(Session& s, int index);

// A group read whole (title, units, sampling, gains and all sixteen coefficients), as the
// settings save reads it.
int RunReadGroup(CommandContext& c);

// One coefficient typed into its box on the CALIBRATION tab and entered.
int RunWriteCoefficient(CommandContext& c);

}  // namespace kv::cli

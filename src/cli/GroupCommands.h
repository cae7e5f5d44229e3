#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/CommandTable.h"

namespace kv::cli {

class Session;

// Reads the group with the coefficients of all four gain sets, as the settings save does: the
// history then knows the whole equation a write replaces. 0, or the exit code.
int ReadAllGainSets(Session& s, int index);

// The user picks group `index` (0 to 15) in the group list; waits until it is shown. 0, or the
// exit code.
int ChooseGroup(Session& s, int index);

// An action that starts an equation's lines (one entered coefficient, or "Accept Equation"),
// then the wait until they are done, as Session::send. SIGINT or SIGTERM stops the equation after
// the line in flight: the command then says how much of it the logger holds and gives
// kExitInterrupted.
int SendEquation(CommandContext& c, const std::string& command, const std::function<void()>& action,
                 std::vector<std::string>& sent);

// A group read whole (title, units, sampling, gains and all sixteen coefficients), as the
// settings save reads it.
int RunReadGroup(CommandContext& c);

// One coefficient typed into its box on the CALIBRATION tab and entered.
int RunWriteCoefficient(CommandContext& c);

}  // namespace kv::cli

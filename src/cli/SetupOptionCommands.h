#pragma once

#include "cli/CommandTable.h"

namespace kv::cli {

// The logger's identity and its setup options, as on the " SETUP  OPTIONS" tab.
int RunIdentify(CommandContext& c);
int RunGetSetup(CommandContext& c);
int RunSetClock(CommandContext& c);
int RunSetInterval(CommandContext& c);

}  // namespace kv::cli

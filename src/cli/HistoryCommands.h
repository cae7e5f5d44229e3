#pragma once

#include "cli/CommandTable.h"

namespace kv::cli {

// The calibration history: listed newest first (text, CSV or JSON), or pushed to a server.
int RunHistory(CommandContext& c);

}  // namespace kv::cli

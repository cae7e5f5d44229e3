#pragma once

#include "cli/CommandTable.h"

namespace kv::cli {

// A downloaded record file: its summary per group, or its CSV export. No logger is needed.
int RunRecords(CommandContext& c);

}  // namespace kv::cli

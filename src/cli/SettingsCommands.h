#pragma once

#include "cli/CommandTable.h"

namespace kv::cli {

// save-settings FILE [--groups A-B] [--no-setup] [--append] [--descriptor TEXT]
int RunSaveSettings(CommandContext& c);
// load-settings FILE
int RunLoadSettings(CommandContext& c);

}  // namespace kv::cli

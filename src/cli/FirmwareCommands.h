#pragma once

#include "cli/CommandTable.h"

namespace kv::cli {

// The logger's operating system replaced from an image: the check, the instructions that put
// the logger into its download loader, and the transfer once the loader announces itself.
int RunFlash(CommandContext& c);

}  // namespace kv::cli

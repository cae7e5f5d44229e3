#pragma once

#include <string>

#include "cli/CommandTable.h"

namespace kv::cli {

// The logger's operating system replaced from an image: the check, the instructions that put
// the logger into its download loader, and the transfer once the loader announces itself.
int RunFlash(CommandContext& c);

// What `flash` writes on its n-th SIGINT or SIGTERM once the loader has erased the logger, at
// `where` ("record n of m"). The first only warns and is no complaint: the transfer goes on, so
// the failure a script reads is the second's, which abandons it and names the way back.
std::string FlashInterruptText(int signals, const std::string& where,
                               const std::string& recoverLine);

}  // namespace kv::cli

#pragma once

#include "cli/CommandTable.h"

namespace kv::cli {

// A downloaded record file: its summary per group, or its CSV export. No logger is needed.
int RunRecords(CommandContext& c);

// The logger's records downloaded into a file, as "DOWNLOAD Keldervox's Records" does.
int RunDownload(CommandContext& c);

// The logger's records erased, as the caution panel's "DELETE Keldervox's Records" does.
int RunDeleteRecords(CommandContext& c);

}  // namespace kv::cli

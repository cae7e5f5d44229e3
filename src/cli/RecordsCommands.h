#pragma once

#include <ostream>
#include <string>

#include "cli/CommandTable.h"
#include "cli/Json.h"
#include "records/RecordDownload.h"

namespace kv::cli {

// A downloaded record file: its summary per group, or its CSV export. No logger is needed.
int RunRecords(CommandContext& c);

// The logger's records downloaded into a file, as "DOWNLOAD Keldervox's Records" does.
int RunDownload(CommandContext& c);

// How a download that has ended is told to the script: the result (where the lines are, how
// many, the damaged and the unsettled lines by number), the lines on standard error, and the
// exit code. `file` is the file asked for; `waitCode` what ended the wait (0 when the download
// ended by itself).
int ReportDownloadEnd(const RecordDownload& download, const std::string& file, int waitCode,
                      JsonValue& result, std::ostream& err);

// The logger's records erased, as the caution panel's "DELETE Keldervox's Records" does.
int RunDeleteRecords(CommandContext& c);

}  // namespace kv::cli

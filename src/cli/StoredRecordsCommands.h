#pragma once

#include "cli/CommandTable.h"

namespace kv::cli {

// `records import FILE --serial S`: a record file's records added to the database, each once.
int RunRecordsImport(CommandContext& c);

// `records --serial S`: the records a database holds of one logger, as a summary per group, a
// CSV file, or (`--gaps`) the spans in which records are missing.
int RunStoredRecords(CommandContext& c);

// `download --import`: the file the download just wrote (also a cut download's, marked as cut)
// added to the session's database with the download's history entry. `downloadCode` is the
// download's own exit code, returned when the import went well.
int ImportDownloaded(CommandContext& c, int downloadCode);

}  // namespace kv::cli

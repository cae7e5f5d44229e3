#include "cli/RecordsCommands.h"

#include "cli/ExitCodes.h"
#include "records/RecordReport.h"

namespace kv::cli {

int RunRecords(CommandContext& c) {
    RecordsReportRequest request;
    request.file = c.args.positionals.at(0);
    if (const auto csv = c.args.value("--csv")) request.csv = *csv;
    request.json = c.args.has("--json");
    // The report is the same text the records viewer's summary is made from; it prints itself.
    return runRecordsReport(request, *c.out, c.err) == 0 ? kExitDone : kExitFile;
}

}  // namespace kv::cli

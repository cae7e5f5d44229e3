#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "records/RecordCsv.h"
#include "records/RecordFileReader.h"
#include "records/RecordGroupSummary.h"

namespace kv {

// The summary of a data file as text for people: one paragraph per group, then the unreadable
// lines with their line numbers.
std::string summaryText(const std::string& name, const RecordFile& file,
                        const std::vector<GroupSummary>& groups);

// The same as one JSON object (numbers as numbers, times as ISO 8601 texts).
std::string summaryJson(const std::string& name, const RecordFile& file,
                        const std::vector<GroupSummary>& groups);

// What `keldervox-cli records FILE [--csv OUT] [--json]` asks for.
struct RecordsReportRequest {
    std::filesystem::path file;
    std::optional<std::filesystem::path> csv;  // write the CSV here instead of the summary
    bool json = false;
    std::optional<std::chrono::seconds> loggingInterval;  // judge gaps by this interval
    GroupTitles titles;
};

// Reads the file and prints its summary to `out` (or writes the CSV and says so). Errors go to
// `err`. Returns the exit code: 0 done, 1 the file could not be read or the CSV not written.
// Unreadable lines are reported, not an error.
int runRecordsReport(const RecordsReportRequest& request, std::ostream& out, std::ostream& err);

}  // namespace kv

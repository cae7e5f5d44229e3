#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "records/LineList.h"
#include "records/RecordCsv.h"
#include "records/RecordFileReader.h"
#include "records/RecordGroupSummary.h"

namespace kv {

// What a data file holds besides its records: the counts, and the unreadable lines listed.
struct RecordFileOverview {
    std::size_t lineCount = 0;
    std::size_t recordCount = 0;
    std::size_t blankLines = 0;
    std::size_t unreadableCount = 0;
    std::vector<UnreadableLine> unreadable;  // the first kUnreadableListed
};
RecordFileOverview overviewOf(const RecordFile& file);

// The summary of a data file as text for people: one paragraph per group, then the unreadable
// lines with their line numbers.
std::string summaryText(const std::string& name, const RecordFileOverview& file,
                        const std::vector<GroupSummary>& groups);
std::string summaryText(const std::string& name, const RecordFile& file,
                        const std::vector<GroupSummary>& groups);

// The same as one JSON object (numbers as numbers, times as ISO 8601 texts).
std::string summaryJson(const std::string& name, const RecordFileOverview& file,
                        const std::vector<GroupSummary>& groups);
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

enum class ReportOutcome {
    Done,
    DoneWithUnreadable,  // done, and some lines are no records: they are named on `err`
    FileError,  // the file could not be read, is no data file, or the CSV could not be written
    WrongUse,   // the CSV would overwrite the file it is made from
};

// "records: 2 lines of FILE do not read as records: lines 31 and 40", on the error stream, so
// that a script sees them whatever it does with the summary, the CSV or an import.
void nameUnreadable(std::ostream& err, const std::string& name, const LineList& lines);

// Reads the file in one pass and prints its summary to `out` (or writes the CSV and says so).
// Errors go to `err`, and so does a line naming the unreadable lines by number, with their count.
ReportOutcome runRecordsReport(const RecordsReportRequest& request, std::ostream& out,
                               std::ostream& err);

}  // namespace kv

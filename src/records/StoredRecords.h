#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "records/RecordCsv.h"
#include "records/RecordFileReader.h"

namespace kv {

// A serial number as the logger gives it: letters and digits only, at least as many as the
// serial label shows for its form (its first two characters), at most kLongestSerial. Anything
// else would file records under a logger that does not exist.
inline constexpr std::size_t kLongestSerial = 16;
bool IsLoggerSerial(std::string_view serial);

// "2026-03-01T10:00:00" (the form isoTime writes) as a logger's time; nothing for any other text.
std::optional<LoggerTime> parseIsoTime(std::string_view text);

// A --since or --until bound on the logger's own clock: "2026-03-01" (with `endOfDay`, the
// start of the next day) or "2026-03-01T10:00:00". Nothing when it is neither.
std::optional<LoggerTime> loggerTimeBound(std::string_view text, bool endOfDay);

// The setup's logging interval "HH:MM:SS" in seconds; nothing for another text or zero.
std::optional<std::chrono::seconds> intervalOf(std::string_view hhmmss);

// Where the records of one import came from: the logger, the file and its digest, and what the
// program knew of the download that made it.
struct RecordImportSource {
    std::string serial;
    std::string file;  // where it was: its absolute path
    std::string sha256;
    std::string historyEntry;  // the download's history entry; empty when none is known
    bool cut = false;          // a download that ended before its last record
    std::optional<std::chrono::seconds> loggingInterval;  // the logger's setup at the download
    GroupTitles titles;
    // Who imports, as the history names them.
    std::string operatorName;
    std::string host;
    std::string program;
};

// What an import did.
struct RecordImportResult {
    long long read = 0;   // records read from the file
    long long added = 0;  // of them, records the database did not hold yet
    long long importId = 0;
    std::size_t unreadableCount = 0;
};

// The stored records of one logger to give back: optionally one group, and a time range
// [since, until).
struct StoredRecordQuery {
    std::string serial;
    std::optional<int> group;
    std::optional<LoggerTime> since;
    std::optional<LoggerTime> until;
};

// One stored record with the title its group had when it was imported (empty: unknown).
struct StoredRecord {
    Record record;
    std::string title;
};

}  // namespace kv

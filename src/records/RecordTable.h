#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "records/RecordFileReader.h"

namespace kv {

// The records of a data file in one compact array, for the records viewer: a million of them take
// about 30 MB, where a vector of Record (with a string and an optional position each) takes three
// times that. Units and positions, which most records share or lack, are kept apart.
class RecordTable {
public:
    void add(const Record& record);
    void reserve(std::size_t records) { rows_.reserve(records); }

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }

    LoggerTime time(std::size_t i) const { return LoggerTime(std::chrono::seconds(rows_[i].time)); }
    double reading(std::size_t i) const { return rows_[i].reading; }
    int group(std::size_t i) const { return rows_[i].group; }
    const std::string& units(std::size_t i) const { return units_[rows_[i].units]; }
    // The units as a number, 0 for none: records are told apart by their units without comparing
    // texts. unitsText(id) is the text of one.
    uint16_t unitsId(std::size_t i) const { return rows_[i].units; }
    const std::string& unitsText(uint16_t id) const { return units_[id]; }
    std::size_t unitsCount() const { return units_.size(); }
    std::size_t lineNumber(std::size_t i) const { return rows_[i].line; }
    std::optional<RecordPosition> position(std::size_t i) const;
    // The record as the reader gave it.
    Record at(std::size_t i) const;

private:
    static constexpr uint32_t kNoPosition = UINT32_MAX;

    struct Row {
        int64_t time = 0;  // seconds of the logger's clock
        double reading = 0;
        uint32_t line = 0;
        uint32_t position = kNoPosition;  // into positions_
        uint8_t group = 0;
        uint16_t units = 0;  // into units_
    };

    uint16_t unitsIndex(const std::string& units);

    std::vector<Row> rows_;
    std::vector<std::string> units_{std::string()};
    std::vector<RecordPosition> positions_;
};

// A data file read for the viewer: its records in a table, the lines that are no records, and
// the counts.
struct RecordTableFile {
    RecordTable records;
    std::vector<UnreadableLine> unreadable;  // the first kUnreadableListed of them
    std::size_t unreadableCount = 0;
    std::size_t blankLines = 0;
    std::size_t lineCount = 0;
};

// Reads a data file as scanRecordFile does; nothing (and `error` set) when it cannot be read or
// is no data file.
std::optional<RecordTableFile> readRecordTable(const std::filesystem::path& path,
                                               std::string& error);

}  // namespace kv

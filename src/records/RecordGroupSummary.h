#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "records/RecordFileReader.h"
#include "records/RecordTable.h"

namespace kv {

// A stretch between two records of a group that is longer than the logging interval allows.
struct RecordGap {
    LoggerTime from{};  // the record before the gap
    LoggerTime to{};    // the record after it
};

// How many records a gap lacks at this logging interval: the spacing in intervals, less the one
// the next record ends; at least one.
long long missingRecords(const RecordGap& gap, std::chrono::seconds interval);

// What one group's records add up to.
struct GroupSummary {
    int group = 0;
    std::string units;  // of the group's first record
    std::size_t count = 0;
    LoggerTime first{};
    LoggerTime last{};
    double minimum = 0;
    double maximum = 0;
    double mean = 0;
    // The logging interval the gaps are judged by: the caller's, or else the median spacing of
    // the group's records (zero when the group has fewer than two distinct times).
    std::chrono::seconds interval{0};
    bool intervalGiven = false;
    std::vector<RecordGap> gaps;
};

// A spacing counts as a gap when it is longer than this many logging intervals: the logger's
// clock stamps whole seconds, so a record a second late is not a missed one, and one missed
// record doubles the spacing.
inline constexpr double kGapFactor = 1.5;

// Adds records up one at a time, as a file is read, so that a file is summarised in one pass
// without its records held: per record only its time is kept, for the median spacing and the
// gaps.
class GroupSummaryBuilder {
public:
    void add(const Record& record) { add(record.group, record.time, record.reading, record.units); }
    void add(int group, LoggerTime time, double reading, const std::string& units);
    // One summary per group that has records, in group order.
    std::vector<GroupSummary> finish(std::optional<std::chrono::seconds> loggingInterval) const;

private:
    struct Tally {
        std::string units;  // of the group's first record
        std::size_t count = 0;
        double minimum = 0;
        double maximum = 0;
        long double sum = 0;
        std::vector<LoggerTime> times;
    };
    std::map<int, Tally> groups_;
    // The tallies of groups 1..16 found again without a search: a million records are added one
    // by one. Nodes of the map stay where they are.
    std::array<Tally*, 17> byGroup_{};
};

// One summary per group that has records, in group order. `loggingInterval`, when given, is the
// logging interval for every group; otherwise each group's own median spacing is used.
std::vector<GroupSummary> summarizeGroups(
    const std::vector<Record>& records,
    std::optional<std::chrono::seconds> loggingInterval = std::nullopt);
std::vector<GroupSummary> summarizeRecordTable(
    const RecordTable& records, std::optional<std::chrono::seconds> loggingInterval = std::nullopt);

}  // namespace kv

/*
 * Builds a summary of each group's readings from records given one at a time. `add` tallies each
 * record's count, minimum, maximum, sum and time under its group. `finish` turns each tally into a
 * GroupSummary with its mean, first and last time, a logging interval and the gaps longer than
 * kGapFactor intervals. The interval is the one given, or else the median spacing of the group's
 * own times. `summarizeGroups` and `summarizeRecordTable` feed every record through one builder,
 * and `missingRecords` estimates how many records a gap lost.
 */
#include "records/RecordGroupSummary.h"

#include <algorithm>
#include <map>

namespace kv {

namespace {

// The median of the positive spacings between sorted times; zero when there are none. Equal
// times (a record repeated by an appended download) are no spacing at all.
std::chrono::seconds medianSpacing(const std::vector<LoggerTime>& times) {
    std::vector<std::chrono::seconds> spacings;
    for (std::size_t i = 1; i < times.size(); ++i) {
        const auto d = times[i] - times[i - 1];
        if (d.count() > 0) spacings.push_back(d);
    }
    if (spacings.empty()) return std::chrono::seconds{0};
    // With an even count this takes the upper of the two middle spacings. Spacings 60, 60 and 3600
    // give 60, so one long pause does not set the interval.
    const auto mid = spacings.begin() + static_cast<std::ptrdiff_t>(spacings.size() / 2);
    std::nth_element(spacings.begin(), mid, spacings.end());
    return *mid;
}

}  // namespace

void GroupSummaryBuilder::add(int group, LoggerTime time, double reading,
                              const std::string& units) {
    // byGroup_ keeps the group's tally pointer once it is found, so later records of that group
    // skip the lookup in groups_. Groups outside its range are looked up every time.
    const bool known = group >= 0 && group < int(byGroup_.size()) && byGroup_[group] != nullptr;
    Tally* tally = known ? byGroup_[group] : nullptr;
    if (!tally) {
        auto [at, added] = groups_.try_emplace(group);
        tally = &at->second;
        // Only the group's first record sets the units and seeds the minimum and maximum; the
        // units of later records are not compared.
        if (added) {
            tally->units = units;
            tally->minimum = tally->maximum = reading;
        }
        if (group >= 0 && group < int(byGroup_.size())) byGroup_[group] = tally;
    }
    Tally& t = *tally;
    ++t.count;
    t.minimum = std::min(t.minimum, reading);
    t.maximum = std::max(t.maximum, reading);
    t.sum += reading;
    t.times.push_back(time);
}

std::vector<GroupSummary> GroupSummaryBuilder::finish(
    std::optional<std::chrono::seconds> loggingInterval) const {
    std::vector<GroupSummary> out;
    out.reserve(groups_.size());
    for (const auto& [group, t] : groups_) {
        GroupSummary s;
        s.group = group;
        s.units = t.units;
        s.count = t.count;
        s.minimum = t.minimum;
        s.maximum = t.maximum;
        // count is at least 1, since a tally exists only once a record was added to it;
        // times.front() and back() below rely on the same.
        s.mean = static_cast<double>(t.sum / static_cast<long double>(t.count));
        std::vector<LoggerTime> times = t.times;
        // A download's records come in time order; an appended file's may not.
        if (!std::is_sorted(times.begin(), times.end())) std::sort(times.begin(), times.end());
        s.first = times.front();
        s.last = times.back();
        s.intervalGiven = loggingInterval.has_value();
        s.interval = loggingInterval ? *loggingInterval : medianSpacing(times);
        // With no interval given and no positive spacing (one record, or all at one time), no gaps
        // are looked for.
        if (s.interval.count() > 0) {
            const double limit = kGapFactor * static_cast<double>(s.interval.count());
            for (std::size_t i = 1; i < times.size(); ++i) {
                if (static_cast<double>((times[i] - times[i - 1]).count()) > limit) {
                    s.gaps.push_back({times[i - 1], times[i]});
                }
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<GroupSummary> summarizeGroups(const std::vector<Record>& records,
                                          std::optional<std::chrono::seconds> loggingInterval) {
    GroupSummaryBuilder builder;
    for (const Record& r : records) builder.add(r);
    return builder.finish(loggingInterval);
}

std::vector<GroupSummary> summarizeRecordTable(
    const RecordTable& records, std::optional<std::chrono::seconds> loggingInterval) {
    GroupSummaryBuilder builder;
    for (std::size_t i = 0; i < records.size(); ++i) {
        builder.add(records.group(i), records.time(i), records.reading(i), records.units(i));
    }
    return builder.finish(loggingInterval);
}

long long missingRecords(const RecordGap& gap, std::chrono::seconds interval) {
    if (interval.count() <= 0) return 1;
    const auto span = std::chrono::duration_cast<std::chrono::seconds>(gap.to - gap.from);
    // For example, a 60 s interval and a 185 s gap give (185 + 30) / 60 = 3 intervals, so 2
    // records are missing; any gap counts as at least 1.
    const long long intervals =
        (span.count() + interval.count() / 2) / interval.count();  // to the nearest interval
    return std::max(1LL, intervals - 1);
}

}  // namespace kv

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
    const auto mid = spacings.begin() + static_cast<std::ptrdiff_t>(spacings.size() / 2);
    std::nth_element(spacings.begin(), mid, spacings.end());
    return *mid;
}

GroupSummary summarizeOne(int group, const std::vector<const Record*>& records,
                          std::optional<std::chrono::seconds> loggingInterval) {
    GroupSummary s;
    s.group = group;
    s.units = records.front()->units;
    s.count = records.size();
    s.minimum = s.maximum = records.front()->reading;
    long double sum = 0;
    std::vector<LoggerTime> times;
    times.reserve(records.size());
    for (const Record* r : records) {
        s.minimum = std::min(s.minimum, r->reading);
        s.maximum = std::max(s.maximum, r->reading);
        sum += r->reading;
        times.push_back(r->time);
    }
    s.mean = static_cast<double>(sum / static_cast<long double>(records.size()));
    std::sort(times.begin(), times.end());
    s.first = times.front();
    s.last = times.back();

    s.intervalGiven = loggingInterval.has_value();
    s.interval = loggingInterval ? *loggingInterval : medianSpacing(times);
    if (s.interval.count() <= 0) return s;
    const double limit = kGapFactor * static_cast<double>(s.interval.count());
    for (std::size_t i = 1; i < times.size(); ++i) {
        if (static_cast<double>((times[i] - times[i - 1]).count()) > limit) {
            s.gaps.push_back({times[i - 1], times[i]});
        }
    }
    return s;
}

}  // namespace

std::vector<GroupSummary> summarizeGroups(const std::vector<Record>& records,
                                          std::optional<std::chrono::seconds> loggingInterval) {
    std::map<int, std::vector<const Record*>> byGroup;
    for (const Record& r : records) byGroup[r.group].push_back(&r);
    std::vector<GroupSummary> out;
    out.reserve(byGroup.size());
    for (const auto& [group, list] : byGroup) {
        out.push_back(summarizeOne(group, list, loggingInterval));
    }
    return out;
}

}  // namespace kv

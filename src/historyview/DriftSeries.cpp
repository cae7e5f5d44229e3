/*
 * Turns a history into one coefficient series per order for one group and gain set. It keeps
 * complete calibrations whose time text parses, sorts them by time and appends each one's
 * after-coefficients of that gain set to the series of its order.
 */
#include "historyview/DriftSeries.h"

#include <algorithm>

#include "historyview/CalibrationDue.h"

namespace kv {

std::array<std::vector<DriftPoint>, 4> DriftOf(const std::vector<history::Entry>& entries,
                                               int group, int gain) {
    std::vector<const history::Entry*> chosen;
    for (const history::Entry& entry : entries) {
        const auto* c = std::get_if<history::Calibration>(&entry.detail);
        if (c == nullptr || !c->complete || c->group != group || c->gain != gain) continue;
        // An entry whose time does not parse cannot be placed on the time axis, so it is left out.
        if (!EntryTime(entry).isValid()) continue;
        chosen.push_back(&entry);
    }
    // stable_sort keeps calibrations with equal times in their input order.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const auto* a, const auto* b) { return EntryTime(*a) < EntryTime(*b); });
    std::array<std::vector<DriftPoint>, 4> drift;
    for (const history::Entry* entry : chosen) {
        const auto& c = std::get<history::Calibration>(entry->detail);
        for (const history::Coefficient& k : c.after) {
            // Orders outside 0..3 are skipped, so the index into the four series stays in range.
            if (k.gain != gain || k.order < 0 || k.order > 3) continue;
            drift[static_cast<size_t>(k.order)].push_back({EntryTime(*entry), k.value, entry->id});
        }
    }
    return drift;
}

}  // namespace kv

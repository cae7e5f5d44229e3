#pragma once

#include <QDateTime>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "groups/GroupFetch.h"
#include "ports/HistoryStore.h"

class QSettings;

namespace kv {

// How often each group of a logger is to be calibrated, in days, group 1 first. Kept in the
// program's settings on this computer, under "history/intervalDays/N".
struct CalibrationIntervals {
    static constexpr int kDefaultDays = 30;
    static constexpr int kMaxDays = 3650;
    std::array<int, kGroupCount> days = Filled();

    static CalibrationIntervals Load(QSettings& settings);
    void save(QSettings& settings) const;

private:
    static std::array<int, kGroupCount> Filled() {
        std::array<int, kGroupCount> d{};
        d.fill(kDefaultDays);
        return d;
    }
};

// The time of an entry ("YYYY-MM-DDThh:mm:ssZ"); invalid when the text is not such a time.
QDateTime EntryTime(const history::Entry& entry);

// Per group (index 0 = group 1), the time of the logger's last complete calibration in the
// entries, if any.
std::array<std::optional<QDateTime>, kGroupCount> LastCalibrations(
    const std::vector<history::Entry>& entries);

// The groups (1..16) of `serial` whose last complete calibration is older than the group's
// interval at `now`, or that were never calibrated with this program. Nothing when the store
// cannot be read.
std::optional<std::vector<int>> GroupsDue(HistoryStore& store, const std::string& serial,
                                          const QDateTime& now,
                                          const CalibrationIntervals& intervals);

// The status line's words: "Calibration due: groups 1, 3–16", "Calibration due: group 4";
// empty when no group is due.
QString DueText(const std::vector<int>& groups);

}  // namespace kv

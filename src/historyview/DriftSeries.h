#pragma once

#include <QDateTime>
#include <array>
#include <string>
#include <vector>

#include "history/HistoryEntry.h"

namespace kv {

// One coefficient after one calibration.
struct DriftPoint {
    QDateTime time;
    double value = 0;
    std::string id;  // the calibration's entry
};

// Per order 0..3, the coefficient of gain set `gain` in group `group` after each complete
// calibration that wrote that gain set, oldest first. Calibrations cut short are left out:
// their "after" is not an equation anyone chose.
std::array<std::vector<DriftPoint>, 4> DriftOf(const std::vector<history::Entry>& entries,
                                               int group, int gain);

}  // namespace kv

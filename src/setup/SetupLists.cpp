/*
 * Fills the setup tab's combo boxes with shown text and the item value each entry carries. It also
 * switches the warm-up box between the seconds list and the coded list. Each Fill function clears
 * the box first, so calling it again rebuilds the list rather than appending to it. The two
 * warm-up forms are told apart only by their first entry, and MatchWarmUpListToFirmware uses that
 * test to leave a box alone when it is already in the wanted form.
 */
#include "setup/SetupLists.h"

#include <string>

namespace kv {

namespace {

// Twelve steps of 10 give 10, 20 ... 120 seconds.
constexpr int kBacklightStepSeconds = 10;
constexpr int kBacklightEntries = 12;
constexpr int kLowestVolts = 3;
constexpr int kHighestVolts = 12;
constexpr int kSecondsListEntries = 26;  // "None" and 1 to 25 seconds

struct Entry {
    const char* text;
    int value;
};

// The newer firmware's warm-up codes: tenths of a second up to 10 s, then codes 241 to 247.
constexpr Entry kWarmUpEntries[] = {
    {"1 Second", 10},    {"5 Seconds", 50},  {"10 Seconds", 100}, {"30 Seconds", 241},
    {"45 Seconds", 242}, {"1 Minute", 243},  {"2 Minutes", 244},  {"3 Minutes", 245},
    {"4 Minutes", 246},  {"5 Minutes", 247},
};

std::string SecondsText(int seconds) {
    // 0 and 1 have their own wording; 25 gives "25 Seconds".
    if (seconds == 0) return "None";
    if (seconds == 1) return "1 Second";
    return std::to_string(seconds) + " Seconds";
}

}  // namespace

void FillBacklightTimeList(ComboBox& list) {
    list.clear();
    for (int i = 1; i <= kBacklightEntries; ++i) {
        const int seconds = i * kBacklightStepSeconds;
        list.addItem(std::to_string(seconds) + " Seconds", seconds);
    }
}

void FillVoltageList(ComboBox& list) {
    list.clear();
    // Off comes first, so index 0 is off and the list holds 11 entries.
    list.addItem("Min./Off", 0);
    for (int v = kLowestVolts; v <= kHighestVolts; ++v) {
        list.addItem(std::to_string(v) + " Volts", v);
    }
}

void FillWarmUpList(ComboBox& list) {
    list.clear();
    for (const auto& e : kWarmUpEntries) list.addItem(e.text, e.value);
}

void FillSecondsWarmUpList(ComboBox& list) {
    list.clear();
    for (int s = 0; s < kSecondsListEntries; ++s) list.addItem(SecondsText(s), s);
}

bool IsSecondsWarmUpList(const ComboBox& list) {
    // An empty list does not count as the seconds list. The coded list also has a "1 Second"
    // entry, but as its first entry, so only the first entry can tell the two forms apart.
    return !list.items.empty() && list.items.front().text == "None";
}

void MatchWarmUpListToFirmware(ComboBox& list, bool secondsList) {
    if (secondsList) {
        if (IsSecondsWarmUpList(list)) return;
        // Written over entry by entry, the rest added, as the window has always done it.
        for (int s = 0; s < kSecondsListEntries; ++s) {
            // Existing entries are replaced in place and listIndex is not touched. Starting from
            // the coded list's 10 entries, 10 are rewritten and 16 added, which gives 26.
            if (s < list.listCount()) {
                list.items[static_cast<size_t>(s)] = {SecondsText(s), s};
            } else {
                list.addItem(SecondsText(s), s);
            }
        }
        return;
    }
    // Any other first entry, "None" included, leads to a full refill.
    if (!list.items.empty() && list.items.front().text == "1 Second") return;
    FillWarmUpList(list);
}

}  // namespace kv

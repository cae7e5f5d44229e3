/*
 * Helpers shared by the history tests. MemoryStore is an in-memory HistoryStore whose up flag lets
 * a test take the database away and bring it back. EnsureQtApplication makes a single Qt
 * application for the SQL drivers. The sample builders fill every field, and their id and time
 * come from the number, so two calls with the same number give equal entries.
 */
#pragma once

#include <QCoreApplication>
#include <map>
#include <string>

#include "history/HistoryEntry.h"
#include "ports/HistoryStore.h"

namespace kv::test {

// A database that can be taken away and brought back.
class MemoryStore : public HistoryStore {
public:
    bool add(const history::Entry& entry) override {
        // While down, add keeps nothing and reports failure. Entries are keyed by id, and emplace
        // keeps the first of two entries that share an id.
        if (!up) return false;
        entries.emplace(entry.id, entry);
        return true;
    }
    std::optional<std::vector<history::Entry>> list(const HistoryQuery&) override {
        if (!up) return std::nullopt;
        std::vector<history::Entry> out;
        // The map is ordered by key, so list returns entries sorted by id, not in the order they
        // were added.
        for (const auto& [id, e] : entries) out.push_back(e);
        return out;
    }
    std::optional<history::Entry> find(const std::string& id) override {
        const auto it = entries.find(id);
        if (!up || it == entries.end()) return std::nullopt;
        return it->second;
    }
    // The same message whatever failed; the journal tests look for "out of reach" in it.
    std::string lastError() const override { return "The history database is out of reach"; }

    bool up = true;
    std::map<std::string, history::Entry> entries;
};

// Qt SQL needs an application object for its drivers; one for the whole test program.
inline void EnsureQtApplication() {
    // These are static because Qt requires argc and argv to stay valid for as long as the
    // application object lives.
    static int argc = 1;
    static char name[] = "test_history";
    static char* argv[] = {name, nullptr};
    // Made once and never deleted, so it lasts until the program ends.
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
}

// A calibration entry with every field filled, distinct by its number.
inline history::Entry SampleCalibration(int n, const std::string& serial = "KV1234",
                                        int group = 3) {
    history::Entry e;
    char id[40];
    // The number fills the last 12 digits, zero-padded: 7 gives ...-000000000007.
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
    e.id = id;
    char time[32];
    // Minutes, hours and days roll over from n: 100 gives day 01, hour 01, minute 40.
    std::snprintf(time, sizeof time, "2026-01-%02dT%02d:%02d:00.000Z", 1 + n / 1440 % 28,
                  n / 60 % 24, n % 60);
    e.time = time;
    e.serial = serial;
    e.firmware = "3.16";
    e.operatorName = "tech";
    e.programVersion = "3.16";
    history::Calibration c;
    c.group = group;
    c.title = "Nitrate";
    c.units = "mg/L";
    c.gain = 2;
    c.method = "calibrate";
    c.points = {{390, 100, 0.01}, {1440, 400, -0.02}, {3540, 1000, 0.01}};
    c.order = 2;
    c.forced = true;
    c.r2 = 0.9999;
    c.standardError = 0.02;
    for (size_t i = 0; i < c.before.size(); ++i) {
        // Index 5 gives {2, 1, "0000000005", 5.0}; every hex field is 10 characters long.
        c.before[i] = {static_cast<int>(i) / 4 + 1, static_cast<int>(i) % 4,
                       "000000000" + std::to_string(i % 10), static_cast<double>(i)};
    }
    c.after = c.before;
    // Only index 4 differs between before and after.
    c.after[4] = {2, 0, "4140000000", 12.5};
    c.linesAccepted = 4;
    e.detail = c;
    return e;
}

inline history::Entry SampleDownload(int n, const std::string& serial = "KV1234") {
    // Id, time and serial come from the calibration sample; only the detail is replaced.
    history::Entry e = SampleCalibration(n, serial);
    e.detail = history::Download{"sorted", "/data/records.txt", 1200, std::string(64, 'a')};
    return e;
}

}  // namespace kv::test

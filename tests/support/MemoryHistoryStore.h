/*
 * Keeps history entries in a vector and answers add, list and find from it, with lastError giving
 * the most recent failure's text. Setting `failing` turns every call into that failure.
 */
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ports/HistoryStore.h"

namespace kv::test {

// The calibration history in memory. `failing` makes every call fail as a lost database would.
class MemoryHistoryStore : public HistoryStore {
public:
    bool add(const history::Entry& entry) override {
        if (failing) return fail();
        // Adding an id already held changes nothing yet still reports success, so a repeated save
        // never duplicates an entry.
        const bool known = std::any_of(entries.begin(), entries.end(),
                                       [&](const history::Entry& e) { return e.id == entry.id; });
        if (!known) entries.push_back(entry);
        return true;
    }

    std::optional<std::vector<history::Entry>> list(const HistoryQuery& query) override {
        // Counted before the failure check, so failed calls are counted too.
        ++listCalls;
        if (failing) {
            fail();
            return std::nullopt;
        }
        std::vector<history::Entry> found;
        for (const history::Entry& e : entries) {
            // Each unset query field matches every entry; a group filter also drops any entry
            // whose detail is not a calibration.
            if (query.serial && e.serial != *query.serial) continue;
            if (query.kind && e.kind() != *query.kind) continue;
            if (query.group) {
                const auto* c = std::get_if<history::Calibration>(&e.detail);
                if (c == nullptr || c->group != *query.group) continue;
            }
            found.push_back(e);
        }
        // The times are ISO 8601 in UTC: as text they sort as times do.
        std::stable_sort(found.begin(), found.end(),
                         [](const auto& a, const auto& b) { return a.time > b.time; });
        // Newest first; stable_sort keeps entries with equal times in the order they were added.
        return found;
    }

    std::optional<history::Entry> find(const std::string& id) override {
        if (failing) {
            fail();
            return std::nullopt;
        }
        for (const history::Entry& e : entries) {
            if (e.id == id) return e;
        }
        // A miss is no database failure but still leaves a message for lastError.
        error_ = "No entry " + id + ".";
        return std::nullopt;
    }

    std::string lastError() const override { return error_; }

    std::vector<history::Entry> entries;
    bool failing = false;
    int listCalls = 0;

private:
    // Sets the message and returns false, so add can return its result directly.
    bool fail() {
        error_ = "The history database cannot be reached.";
        return false;
    }

    std::string error_;
};

}  // namespace kv::test

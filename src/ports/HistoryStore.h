#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "history/HistoryEntry.h"

namespace kv {

// Which entries a listing wants; an empty field matches every entry.
struct HistoryQuery {
    std::optional<std::string> serial;
    std::optional<int> group;  // calibrations of this group only
    std::optional<history::Kind> kind;
    // Entries recorded at or after `since` and before `until` (UTC, ISO 8601 text).
    std::optional<std::string> since;
    std::optional<std::string> until;
    // A page of the listing: at most `limit` entries after skipping `offset`.
    std::optional<int> limit;
    int offset = 0;
};

// Where an entry that was handed to a store ended up.
enum class Kept {
    Database,  // written to the database
    Journal,   // kept in the journal, to be written to its database later
    Nowhere,   // lost: lastError() says why
    Pending,   // handed to a writer that reports later (the window's background writer)
};

// Where the calibration history is kept (a local database file, or a lab's server). Every
// call is one transaction. A failing call returns false or nothing and leaves `lastError()`
// saying why, in words for the user; the caller keeps the entry in its journal.
class HistoryStore {
public:
    virtual ~HistoryStore() = default;

    // Adds the entry; an entry whose id is already stored is left as it is (true), so that a
    // repeated push never duplicates.
    virtual bool add(const history::Entry& entry) = 0;
    // Adds the entry and says where it went.
    virtual Kept keep(const history::Entry& entry) {
        return add(entry) ? Kept::Database : Kept::Nowhere;
    }
    // Newest first.
    virtual std::optional<std::vector<history::Entry>> list(const HistoryQuery& query) = 0;
    // Each entry of the listing in turn, newest first, without holding them all; false when
    // the store failed (lastError says why) or `each` returned false.
    virtual bool forEach(const HistoryQuery& query,
                         const std::function<bool(const history::Entry&)>& each) {
        const auto entries = list(query);
        if (!entries) return false;
        for (const history::Entry& e : *entries) {
            if (!each(e)) return false;
        }
        return true;
    }
    virtual std::optional<history::Entry> find(const std::string& id) = 0;
    // The serial numbers of the loggers with entries, in order.
    virtual std::optional<std::vector<std::string>> serials() {
        const auto entries = list({});
        if (!entries) return std::nullopt;
        std::set<std::string> found;
        for (const history::Entry& e : *entries) found.insert(e.serial);
        return std::vector<std::string>(found.begin(), found.end());
    }
    // The hashes of the entries of one logger: what its chains may name as an earlier entry.
    virtual std::optional<std::set<std::string>> chainHashes(const std::string& serial) {
        const auto entries = list({.serial = serial});
        if (!entries) return std::nullopt;
        std::set<std::string> hashes;
        for (const history::Entry& e : *entries) hashes.insert(e.hash);
        return hashes;
    }
    virtual std::string lastError() const = 0;
    // Something the user must hear that is not a failure of the call (damaged journal lines set
    // aside on the way), once; empty when nothing.
    virtual std::string takeNotice() { return {}; }
};

}  // namespace kv

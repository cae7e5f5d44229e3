#pragma once

#include <optional>
#include <string>
#include <vector>

#include "history/HistoryEntry.h"

namespace kv {

// Which entries a listing wants; an empty field matches every entry.
struct HistoryQuery {
    std::optional<std::string> serial;
    std::optional<int> group;  // calibrations of this group only
    std::optional<history::Kind> kind;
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
    // Newest first.
    virtual std::optional<std::vector<history::Entry>> list(const HistoryQuery& query) = 0;
    virtual std::optional<history::Entry> find(const std::string& id) = 0;
    virtual std::string lastError() const = 0;
};

}  // namespace kv

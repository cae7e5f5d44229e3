#pragma once

#include <memory>
#include <string>

#include "ports/HistoryStore.h"

namespace kv {

// A store with a local journal in front of it: an entry the database does not take is appended
// to the journal (one JSON line each, written whole or not at all) and written to the database
// at the next start and after the next write that succeeds. `add` is false when the entry went
// to the journal, with `lastError` saying so in words for the user.
class JournalledStore : public HistoryStore {
public:
    JournalledStore(std::unique_ptr<HistoryStore> inner, std::string journalPath);

    bool add(const history::Entry& entry) override;
    std::optional<std::vector<history::Entry>> list(const HistoryQuery& query) override;
    std::optional<history::Entry> find(const std::string& id) override;
    std::string lastError() const override { return error_; }

    // Writes the journal's entries to the database, oldest first, and keeps those it could not
    // write. The number written, or nothing when the database failed (lastError says why).
    std::optional<int> flushJournal();
    // Entries waiting in the journal.
    int journalled() const;
    const std::string& journalPath() const { return path_; }
    HistoryStore& inner() { return *inner_; }

private:
    std::unique_ptr<HistoryStore> inner_;
    std::string path_;
    std::string error_;
};

}  // namespace kv

#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ports/HistoryStore.h"

namespace kv {

// A store with a local journal in front of it: an entry the database does not take is appended
// to the journal of that database (one JSON line each, naming the database), and written to it
// by the next write that reaches it, or by `history push`. Nothing else replays a journal: a
// listing of the database, or any use of another database, leaves it as it is.
//
// Every change of the journal file is made under an exclusive lock (a lock file beside it), so
// that two programs at once (the window and a command) never lose a line: an append waits for a
// replay, and a replay that rewrites the file keeps every line appended while it talked to the
// database. A line cut short (a program killed mid-write) or damaged otherwise is moved to
// JOURNAL.damaged and reported, never dropped silently; a line of another database is too.
class JournalledStore : public HistoryStore {
public:
    // `database` names the database the journal is for (DatabaseAddress::identity()).
    JournalledStore(std::unique_ptr<HistoryStore> inner, std::string journalPath,
                    std::string database);

    bool add(const history::Entry& entry) override { return keep(entry) == Kept::Database; }
    // Database, or Journal (lastError says why, and where the entry waits), or Nowhere.
    Kept keep(const history::Entry& entry) override;
    std::optional<std::vector<history::Entry>> list(const HistoryQuery& query) override;
    bool forEach(const HistoryQuery& query,
                 const std::function<bool(const history::Entry&)>& each) override;
    std::optional<history::Entry> find(const std::string& id) override;
    std::optional<std::vector<std::string>> serials() override;
    std::optional<std::set<std::string>> chainHashes(const std::string& serial) override;
    std::string lastError() const override { return error_; }

    // Writes the journal's entries to the database, oldest first, and keeps those it could not
    // write. The number written, or nothing when the database failed (lastError says why).
    // Damaged lines are set aside (see notice()).
    std::optional<int> flushJournal();
    // Entries waiting in the journal.
    int journalled() const;
    // What the last replay set aside, in words for the user; empty when nothing.
    const std::string& notice() const { return notice_; }
    std::string takeNotice() override { return std::exchange(notice_, {}); }
    const std::string& journalPath() const { return path_; }
    std::string damagedPath() const { return path_ + ".damaged"; }
    HistoryStore& inner() { return *inner_; }

private:
    std::optional<std::string> append(const history::Entry& entry);

    std::unique_ptr<HistoryStore> inner_;
    std::string path_;
    std::string database_;
    std::string error_;
    std::string notice_;
};

}  // namespace kv

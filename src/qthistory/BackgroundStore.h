#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ports/HistoryStore.h"

namespace kv {

// The window's history: entries are written by a thread of their own, so that a server that
// hangs (up to its connect_timeout for every try) never freezes the window. `keep` hands the
// entry over and returns Pending; where it went is reported afterwards, on the thread that made
// this store, through `reported` (Database, or Journal or Nowhere with the words for the user;
// a notice such as damaged journal lines set aside comes as Database with its words). Reads go
// to `reader` on the caller's thread. Entries still waiting when the store ends are written
// before it is gone.
class BackgroundStore : public HistoryStore {
public:
    using Report = std::function<void(Kept kept, const std::string& words)>;
    // `openWriter` makes the writer's own store in the writer's thread: a database connection
    // belongs to the thread that opened it.
    BackgroundStore(HistoryStore& reader, std::function<std::unique_ptr<HistoryStore>()> openWriter,
                    Report reported);
    ~BackgroundStore() override;
    BackgroundStore(const BackgroundStore&) = delete;
    BackgroundStore& operator=(const BackgroundStore&) = delete;

    bool add(const history::Entry& entry) override { return keep(entry) != Kept::Nowhere; }
    Kept keep(const history::Entry& entry) override;
    std::optional<std::vector<history::Entry>> list(const HistoryQuery& query) override {
        return reader_.list(query);
    }
    bool forEach(const HistoryQuery& query,
                 const std::function<bool(const history::Entry&)>& each) override {
        return reader_.forEach(query, each);
    }
    std::optional<history::Entry> find(const std::string& id) override { return reader_.find(id); }
    std::optional<std::vector<std::string>> serials() override { return reader_.serials(); }
    std::optional<std::set<std::string>> chainHashes(const std::string& serial) override {
        return reader_.chainHashes(serial);
    }
    std::string lastError() const override { return reader_.lastError(); }

    // Entries handed over and not yet written.
    int waiting();

private:
    void run();

    HistoryStore& reader_;
    std::function<std::unique_ptr<HistoryStore>()> openWriter_;
    Report reported_;
    QObject context_;  // reports are delivered in its thread
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<history::Entry> queue_;
    bool stopping_ = false;
    int writing_ = 0;
    std::thread thread_;
};

}  // namespace kv

#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ports/HistoryStore.h"

namespace kv {

// Where a history lives: a SQLite file, or a PostgreSQL database reached by TCP or through a
// Unix socket folder.
struct DatabaseAddress {
    enum class Engine { Sqlite, Postgres };
    Engine engine = Engine::Sqlite;
    std::string file;  // SQLite
    std::string user;  // PostgreSQL
    std::string password;
    std::string host;  // a name, an address, or a socket folder starting with "/"
    int port = 5432;
    std::string database;

    // The address without its password, for messages.
    std::string describe() const;
};

// "postgresql://USER[:PASSWORD]@HOST[:PORT]/DB" (also "postgres://"); the host may be a socket
// folder written percent-encoded ("%2Ftmp%2Fpg") or given as "?host=/tmp/pg". Anything else is
// a SQLite file name. Nothing, with `error` set, when a server address lacks its parts.
std::optional<DatabaseAddress> ParseDatabaseAddress(const std::string& text, std::string& error);

// The history in a database through Qt SQL: one schema for both engines, brought up to date by
// numbered migrations when the database is first reached. The connection is made again at the
// next call after a failure, so a server that comes back is used again.
class SqlHistoryStore : public HistoryStore {
public:
    explicit SqlHistoryStore(DatabaseAddress address);
    ~SqlHistoryStore() override;
    SqlHistoryStore(const SqlHistoryStore&) = delete;
    SqlHistoryStore& operator=(const SqlHistoryStore&) = delete;

    bool add(const history::Entry& entry) override;
    std::optional<std::vector<history::Entry>> list(const HistoryQuery& query) override;
    std::optional<history::Entry> find(const std::string& id) override;
    std::string lastError() const override { return error_; }

    // Several entries in one transaction; an id already stored is left as it is.
    bool addAll(const std::vector<history::Entry>& entries);
    // The ids stored.
    std::optional<std::set<std::string>> ids();
    // Connects and migrates now; false (lastError set) when the database cannot be reached.
    bool open();
    int schemaVersion();
    const DatabaseAddress& address() const { return address_; }

private:
    bool fail(const QString& what, const QString& why);
    bool migrate();
    bool insert(const history::Entry& entry);

    DatabaseAddress address_;
    QString connection_;
    std::string error_;
    bool migrated_ = false;
};

// Sends the entries of `from` that `to` lacks, in transactions of `batch` entries, so that a
// connection lost half-way keeps what was sent and the next push sends the rest. `afterBatch`
// sees the count sent so far. The count sent, or nothing (the error in `error`).
std::optional<int> PushHistory(SqlHistoryStore& from, SqlHistoryStore& to, std::string& error,
                               int batch = 100,
                               const std::function<void(int sent)>& afterBatch = {});

}  // namespace kv

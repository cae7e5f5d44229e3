#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ports/HistoryStore.h"
#include "qthistory/DatabaseAddress.h"

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

namespace kv {

// The schema this program writes; an older one is upgraded in place, a newer one refused.
inline constexpr int kHistorySchemaVersion = 2;

// The history in a database through Qt SQL: one schema for both engines (sql/), brought up to
// date when the database is first reached, under an exclusive lock (SQLite: an exclusive
// transaction; PostgreSQL: an advisory lock) so that two programs never migrate at once. Each
// new entry is chained to the logger's last entry in the database (its hash covers the one
// before); entries copied from another database keep their hashes. The connection is made
// again at the next call after a failure, so a server that comes back is used again.
class SqlHistoryStore : public HistoryStore {
public:
    // `createMissingFile` false: a SQLite file that does not exist is not made (a listing).
    explicit SqlHistoryStore(DatabaseAddress address, bool createMissingFile = true);
    ~SqlHistoryStore() override;
    SqlHistoryStore(const SqlHistoryStore&) = delete;
    SqlHistoryStore& operator=(const SqlHistoryStore&) = delete;

    bool add(const history::Entry& entry) override;
    std::optional<std::vector<history::Entry>> list(const HistoryQuery& query) override;
    bool forEach(const HistoryQuery& query,
                 const std::function<bool(const history::Entry&)>& each) override;
    std::optional<history::Entry> find(const std::string& id) override;
    std::optional<std::vector<std::string>> serials() override;
    std::optional<std::set<std::string>> chainHashes(const std::string& serial) override;
    std::string lastError() const override { return error_; }

    // Several entries in one transaction; an id already stored is left as it is.
    bool addAll(const std::vector<history::Entry>& entries);
    // Every entry in the order it was written to this database (the order of its chains).
    bool forEachWritten(const std::function<bool(const history::Entry&)>& each);
    // The ids stored.
    std::optional<std::set<std::string>> ids();
    // Connects and migrates now; false (lastError set) when the database cannot be reached.
    bool open();
    int schemaVersion();
    const DatabaseAddress& address() const { return address_; }
    // The last failure was the database being out of reach, not a refusal.
    bool outOfReach() const { return outOfReach_; }

private:
    bool fail(const std::string& what, const QSqlError& error);
    bool failWith(std::string text);
    bool migrate();
    bool createSchema(QSqlQuery& q);
    bool upgradeFromSchema1(QSqlQuery& q);
    bool begin(bool exclusive);
    bool commit();
    bool insert(history::Entry entry);
    bool readBatch(QSqlQuery& rows, std::vector<history::Entry>& batch,
                   std::vector<long long>* seqs = nullptr);
    bool fillDetails(std::vector<history::Entry>& batch);
    QString selectList() const;
    bool postgres() const { return address_.engine == DatabaseAddress::Engine::Postgres; }
    QSqlDatabase db() const;

    DatabaseAddress address_;
    bool createMissingFile_;
    QString connection_;
    std::string error_;
    bool migrated_ = false;
    bool outOfReach_ = false;
};

// Sends the entries of `from` that `to` lacks, in the order they were written to `from`, in
// transactions of `batch` entries, with their hashes as they are, so that a connection lost
// half-way keeps what was sent and the next push sends the rest. `afterBatch` sees the count
// sent so far. The count sent, or nothing (the error in `error`).
std::optional<int> PushHistory(SqlHistoryStore& from, SqlHistoryStore& to, std::string& error,
                               int batch = 100,
                               const std::function<void(int sent)>& afterBatch = {});

}  // namespace kv

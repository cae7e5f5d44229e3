#pragma once

#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qthistory/DatabaseAddress.h"
#include "records/StoredRecords.h"

class QSqlDatabase;
class QSqlError;

namespace kv {

// The field records of the loggers in the history's database (SQLite or PostgreSQL through Qt
// SQL), beside the history's tables (sql/records-schema-*.sql). A record is kept once per
// logger, group, time and reading, with the import that first brought it; each import keeps the
// file's SHA-256 and the download's history entry. An import is one transaction: a failure at
// any point, or a program killed meanwhile, leaves the database as it was, and the next import of
// the same file adds everything.
class RecordStore {
public:
    // `forReading`: a SQLite file that does not exist is reported, and missing tables are read
    // as no records; nothing is created (a query, the viewer).
    explicit RecordStore(DatabaseAddress address, bool forReading = false);
    ~RecordStore();
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    // Connects and creates the tables when they are missing; false (lastError set) when the
    // database cannot be reached or refuses.
    bool open();

    // Reads a record file in one pass and adds its records. `unreadable` sees each line that is
    // no record (it is not imported). `afterBatch` sees the records read so far after each batch
    // written (progress). Nothing, with lastError set, when the file cannot be read or the
    // database fails; then nothing of the file is in the database.
    std::optional<RecordImportResult> importFile(
        const std::filesystem::path& file, const RecordImportSource& source,
        const std::function<void(const UnreadableLine&)>& unreadable = {},
        const std::function<void(long long read)>& afterBatch = {});

    // The stored records oldest first (then by group and reading), read in batches so that
    // memory stays flat however many there are. `each` returns false to stop. False (lastError
    // set) when the database fails.
    bool forEach(const StoredRecordQuery& query,
                 const std::function<bool(const StoredRecord&)>& each);

    // The logging interval of the logger's setup recorded with its latest import that knew it.
    std::optional<std::chrono::seconds> loggingInterval(const std::string& serial);
    // The loggers that have records, in order.
    std::optional<std::vector<std::string>> serials();
    // The groups of a logger that have records, with the first and last time of each.
    struct GroupSpan {
        int group = 0;
        LoggerTime first{};
        LoggerTime last{};
        long long count = 0;
    };
    std::optional<std::vector<GroupSpan>> groups(const std::string& serial);

    std::string lastError() const { return error_; }
    // The last failure was the database being out of reach, not a refusal.
    bool outOfReach() const { return outOfReach_; }
    const DatabaseAddress& address() const { return address_; }

    // Records written per statement (PostgreSQL) or between progress calls (SQLite).
    static constexpr int kBatch = 10000;

private:
    class Writer;
    bool fail(const std::string& what, const QSqlError& error);
    bool failWith(std::string text);
    bool createTables();
    std::optional<long long> storeStaged();
    bool begin();
    bool commit();
    bool postgres() const { return address_.engine == DatabaseAddress::Engine::Postgres; }
    QSqlDatabase db() const;

    DatabaseAddress address_;
    QString connection_;
    std::string error_;
    bool ready_ = false;
    bool outOfReach_ = false;
    bool reconnect_ = false;  // a failure left the connection to be made again
    bool forReading_ = false;
    bool tablesMissing_ = false;  // read as no records
};

// The id of the download history entry of `serial` whose file had this SHA-256, from the history
// in `address`; empty when the history has none (or cannot be read).
std::string KnownDownloadEntry(const DatabaseAddress& address, const std::string& serial,
                               const std::string& sha256);

}  // namespace kv

#include "qthistory/RecordStore.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <array>
#include <atomic>

#include "engine/TextNumbers.h"
#include "history/Sha256.h"
#include "qthistory/DatabaseConnection.h"
#include "qthistory/EntryJson.h"
#include "qthistory/RecordSchemaText.h"
#include "qthistory/ServerErrors.h"
#include "qthistory/SqlHistoryStore.h"

namespace kv {

namespace {

constexpr int kRecordSchemaVersion = 1;
// An import of a million records holds the file's write lock for seconds: a second import, or
// the window's history, waits that long rather than fail.
constexpr const char* kSqliteOptions = "QSQLITE_BUSY_TIMEOUT=120000";
// Records read per query while they stream: memory stays flat however many a logger has.
constexpr int kReadBatch = 10000;
// The advisory lock class of an import on a server, one lock per logger: two imports of the same
// logger's records follow one another (each counts what it added, and neither waits on the
// other's rows in a different order); imports of other loggers go on beside them.
constexpr int kImportLockClass = 0x4b560003;
// New records on a server after which its statistics of them are brought up to date.
constexpr long long kAnalyseAfter = 100000;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QString NextConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("kv-records-%1").arg(++counter);
}

std::string UtcNow() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

// One element of a PostgreSQL array literal: quoted, with its quotes and backslashes escaped.
void AppendArrayText(QString& out, const QString& text) {
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
}

void AppendArrayNumber(QString& out, double value) {
    out += QString::fromStdString(ShortestNumber(value));
}

}  // namespace

// Takes the records as the file is read and writes them in batches inside the import's
// transaction. After a failure it takes no more.
class RecordStore::Writer : public RecordSink {
public:
    Writer(RecordStore& store, const RecordImportSource& source, long long importId,
           const std::function<void(const UnreadableLine&)>& unreadable,
           const std::function<void(long long)>& afterBatch)
        : store_(store),
          source_(source),
          importId_(importId),
          unreadable_(unreadable),
          afterBatch_(afterBatch),
          insert_(store.db()),
          single_(store.db()) {
        batch_.reserve(kBatch);
        for (int group = 0; group < static_cast<int>(titles_.size()); ++group) {
            const auto known = source_.titles.find(group);
            titles_[group] = known == source_.titles.end()
                                 ? QVariant(QMetaType::fromType<QString>())
                                 : QVariant(history::FromLoggerBytes(known->second));
        }
        if (!store_.postgres()) {
            // Several records per statement: a statement's own cost, paid a million times, was a
            // quarter of an import.
            insert_.prepare(SqliteInsert(kRowsPerInsert));
            single_.prepare(SqliteInsert(1));
        } else {
            // One statement per batch: the rows travel as seven arrays, which the server turns
            // back into rows of the import's own table; they join the logger's records at the
            // end, in one statement (StoreStaged).
            insert_.prepare(QStringLiteral(
                "INSERT INTO record_import_stage (serial, logged_at, group_number, reading, "
                "latitude, longitude, units, title, import_id) SELECT ?, t, g, r, la, lo, u, ti, ? "
                "FROM unnest(CAST(? AS timestamp[]), CAST(? AS integer[]), CAST(? AS float8[]), "
                "CAST(? AS float8[]), CAST(? AS float8[]), CAST(? AS text[]), CAST(? AS text[])) "
                "AS x(t, g, r, la, lo, u, ti)"));
        }
    }

    void record(Record&& record) override {
        if (failed) return;
        ++read;
        batch_.push_back(std::move(record));
        if (batch_.size() >= static_cast<std::size_t>(kBatch)) flush();
    }
    void unreadable(UnreadableLine&& line) override {
        ++unreadableCount;
        if (unreadable_) unreadable_(line);
    }

    bool flush() {
        if (failed || batch_.empty()) return !failed;
        const bool written = store_.postgres() ? flushArrays() : flushRows();
        batch_.clear();
        if (!written) {
            failed = true;
            return false;
        }
        if (afterBatch_) afterBatch_(read);
        return true;
    }

    long long read = 0;
    long long added = 0;
    std::size_t unreadableCount = 0;
    bool failed = false;

private:
    static QString SqliteInsert(int rows) {
        QString text = QStringLiteral(
            "INSERT OR IGNORE INTO field_records (serial, logged_at, group_number, reading, "
            "latitude, longitude, units, title, import_id) VALUES ");
        for (int i = 0; i < rows; ++i) {
            text += i == 0 ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?)")
                           : QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        }
        return text;
    }

    QVariant title(int group) const {
        if (group < 0 || group >= static_cast<int>(titles_.size())) {
            return QVariant(QMetaType::fromType<QString>());
        }
        return titles_[group];
    }

    // Binds one record's values from `at` on.
    void bindRow(QSqlQuery& q, int at, const Record& r, std::string& time) const {
        const QVariant none(QMetaType::fromType<double>());
        time.clear();
        appendIsoTime(time, r.time);
        q.bindValue(at, Q(source_.serial));
        q.bindValue(at + 1, QString::fromLatin1(time.data(), qsizetype(time.size())));
        q.bindValue(at + 2, r.group);
        q.bindValue(at + 3, r.reading);
        q.bindValue(at + 4, r.position ? QVariant(r.position->latitude) : none);
        q.bindValue(at + 5, r.position ? QVariant(r.position->longitude) : none);
        q.bindValue(at + 6, QString::fromLatin1(r.units.data(), qsizetype(r.units.size())));
        q.bindValue(at + 7, title(r.group));
        q.bindValue(at + 8, importId_);
    }

    bool flushRows() {
        std::string time;
        std::size_t i = 0;
        for (; i + kRowsPerInsert <= batch_.size(); i += kRowsPerInsert) {
            for (int row = 0; row < kRowsPerInsert; ++row) {
                bindRow(insert_, row * kColumns, batch_[i + row], time);
            }
            if (!insert_.exec()) return store_.fail("add records to", insert_.lastError());
            added += insert_.numRowsAffected();
        }
        for (; i < batch_.size(); ++i) {
            bindRow(single_, 0, batch_[i], time);
            if (!single_.exec()) return store_.fail("add records to", single_.lastError());
            added += single_.numRowsAffected();
        }
        return true;
    }

    bool flushArrays() {
        QString times, groups, readings, latitudes, longitudes, units, titles;
        const auto open = [](QString& a) { a = QStringLiteral("{"); };
        for (QString* a : {&times, &groups, &readings, &latitudes, &longitudes, &units, &titles}) {
            open(*a);
        }
        std::string time;
        bool first = true;
        for (const Record& r : batch_) {
            if (!first) {
                for (QString* a :
                     {&times, &groups, &readings, &latitudes, &longitudes, &units, &titles}) {
                    *a += QLatin1Char(',');
                }
            }
            first = false;
            time.clear();
            appendIsoTime(time, r.time);
            times += QLatin1String(time.data(), qsizetype(time.size()));
            groups += QString::number(r.group);
            AppendArrayNumber(readings, r.reading);
            if (r.position) {
                AppendArrayNumber(latitudes, r.position->latitude);
                AppendArrayNumber(longitudes, r.position->longitude);
            } else {
                latitudes += QLatin1String("NULL");
                longitudes += QLatin1String("NULL");
            }
            AppendArrayText(units, QString::fromLatin1(r.units.data(), qsizetype(r.units.size())));
            const QVariant t = title(r.group);
            if (t.isNull()) {
                titles += QLatin1String("NULL");
            } else {
                AppendArrayText(titles, t.toString());
            }
        }
        for (QString* a : {&times, &groups, &readings, &latitudes, &longitudes, &units, &titles}) {
            *a += QLatin1Char('}');
        }
        insert_.bindValue(0, Q(source_.serial));
        insert_.bindValue(1, importId_);
        insert_.bindValue(2, times);
        insert_.bindValue(3, groups);
        insert_.bindValue(4, readings);
        insert_.bindValue(5, latitudes);
        insert_.bindValue(6, longitudes);
        insert_.bindValue(7, units);
        insert_.bindValue(8, titles);
        return insert_.exec() || store_.fail("add records to", insert_.lastError());
    }

    RecordStore& store_;
    const RecordImportSource& source_;
    long long importId_;
    const std::function<void(const UnreadableLine&)>& unreadable_;
    const std::function<void(long long)>& afterBatch_;
    static constexpr int kRowsPerInsert = 50;
    static constexpr int kColumns = 9;
    QSqlQuery insert_;
    QSqlQuery single_;  // the records left after the last whole statement of a batch
    std::vector<Record> batch_;
    std::array<QVariant, 17> titles_;  // by group 1..16
};

RecordStore::RecordStore(DatabaseAddress address, bool forReading)
    : address_(std::move(address)), connection_(NextConnectionName()), forReading_(forReading) {
    AddDatabaseConnection(address_, connection_, kSqliteOptions);
}

RecordStore::~RecordStore() {
    RemoveDatabaseConnection(connection_);
}

QSqlDatabase RecordStore::db() const {
    return QSqlDatabase::database(connection_, false);
}

bool RecordStore::failWith(std::string text) {
    error_ = std::move(text);
    // Whatever the transaction wrote goes. The next call connects afresh, so that a server that
    // went away is used again once it is back; not now, while the caller's statements are still
    // prepared on this connection.
    if (db().isOpen()) {
        RollBack(connection_, postgres());
        reconnect_ = true;
    }
    ready_ = false;
    return false;
}

bool RecordStore::fail(const std::string& what, const QSqlError& error) {
    outOfReach_ = IsOutOfReach(error);
    return failWith(DatabaseFailure(address_, what, error));
}

bool RecordStore::open() {
    outOfReach_ = false;
    QSqlDatabase d = db();
    if (d.isOpen() && ready_) return true;
    if (reconnect_) {
        d.close();
        reconnect_ = false;
    }
    if (const auto failure = OpenDatabaseConnection(connection_, address_, !forReading_)) {
        return failure->driver ? fail("open", *failure->driver) : failWith(failure->words);
    }
    return createTables();
}

bool RecordStore::createTables() {
    QSqlDatabase d = db();
    {
        // In place, the usual case: nothing to write, and no right to create tables needed (a
        // lab's administrator may have made them).
        QSqlQuery current(d);
        if (current.exec(QStringLiteral("SELECT MAX(version) FROM record_schema_version")) &&
            current.next() && current.value(0).toInt() == kRecordSchemaVersion) {
            ready_ = true;
            return true;
        }
    }
    if (forReading_) {
        tablesMissing_ = true;
        ready_ = true;
        return true;
    }
    if (postgres()) {
        // A failed look ended nothing on its own (no transaction was open).
        if (!d.transaction()) return fail("prepare", d.lastError());
        QSqlQuery q(d);
        // Two programs finding the tables missing at once: the second waits, then finds them.
        q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
        q.addBindValue(kImportLockClass);
        if (!q.exec()) return fail("prepare", q.lastError());
        // Asked without an error: a failed statement would end the transaction.
        if (!q.exec(QStringLiteral("SELECT to_regclass('record_schema_version') IS NOT NULL")) ||
            !q.next()) {
            return fail("prepare", q.lastError());
        }
        if (q.value(0).toBool()) {
            q.finish();
            if (!commit()) return false;
            ready_ = true;
            return true;
        }
    } else if (!begin()) {
        return false;
    }
    QSqlQuery q(d);
    const char* schema = postgres() ? kRecordSchemaPostgresql : kRecordSchemaSqlite;
    for (const QString& statement : SqlFileStatements(schema, postgres())) {
        if (!q.exec(statement)) return fail("prepare", q.lastError());
    }
    if (!commit()) return false;
    ready_ = true;
    return true;
}

bool RecordStore::begin() {
    QSqlDatabase d = db();
    if (postgres()) return d.transaction() || fail("add records to", d.lastError());
    // An immediate transaction takes the write lock first, so that it is never refused half-way.
    QSqlQuery q(d);
    return q.exec(QStringLiteral("BEGIN IMMEDIATE")) || fail("add records to", q.lastError());
}

bool RecordStore::commit() {
    QSqlDatabase d = db();
    if (postgres()) return d.commit() || fail("add records to", d.lastError());
    QSqlQuery q(d);
    return q.exec(QStringLiteral("COMMIT")) || fail("add records to", q.lastError());
}

std::optional<RecordImportResult> RecordStore::importFile(
    const std::filesystem::path& file, const RecordImportSource& source,
    const std::function<void(const UnreadableLine&)>& unreadable,
    const std::function<void(long long read)>& afterBatch) {
    if (!open() || !begin()) return std::nullopt;
    QSqlDatabase d = db();
    QSqlQuery q(d);
    // The import's row is written last, with the counts; its id is taken now, for the records.
    if (postgres()) {
        q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?, hashtext(?))"));
        q.addBindValue(kImportLockClass);
        q.addBindValue(Q(source.serial));
        if (!q.exec()) return fail("add records to", q.lastError()), std::nullopt;
        if (!q.exec(QStringLiteral("SELECT nextval('record_imports_id_seq')")) || !q.next()) {
            return fail("add records to", q.lastError()), std::nullopt;
        }
    } else if (!q.exec(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM record_imports")) ||
               !q.next()) {
        // Inside the write lock: no other import takes the same id.
        return fail("add records to", q.lastError()), std::nullopt;
    }
    const long long importId = q.value(0).toLongLong();
    if (postgres() &&
        !q.exec(QStringLiteral("CREATE TEMPORARY TABLE record_import_stage (LIKE field_records) "
                               "ON COMMIT DROP"))) {
        return fail("add records to", q.lastError()), std::nullopt;
    }

    Writer writer(*this, source, importId, unreadable, afterBatch);
    std::string readError;
    const bool scanned = scanRecordFile(file, writer, readError);
    if (writer.failed) return std::nullopt;
    if (!scanned) return failWith(readError), std::nullopt;
    if (!writer.flush()) return std::nullopt;
    const std::optional<long long> added = postgres() ? storeStaged() : writer.added;
    if (!added) return std::nullopt;

    // The digest of the file as it is now: the records just read are what it vouches for.
    std::string sha256 = source.sha256;
    if (sha256.empty()) {
        const auto digest = history::Sha256OfFile(file.string());
        if (!digest) {
            return failWith("Cannot read " + file.string() + " again for its SHA-256."),
                   std::nullopt;
        }
        sha256 = *digest;
    }
    const QVariant noText(QMetaType::fromType<QString>());
    const QVariant noInt(QMetaType::fromType<int>());
    q.prepare(postgres()
                  ? QStringLiteral(
                        "INSERT INTO record_imports (id, serial, file, file_sha256, history_entry, "
                        "cut, logging_interval_s, records_read, records_added, unreadable_lines, "
                        "operator, host, program) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                  : QStringLiteral(
                        "INSERT INTO record_imports (id, serial, file, file_sha256, history_entry, "
                        "cut, logging_interval_s, records_read, records_added, unreadable_lines, "
                        "operator, host, program, imported_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                        "?, ?, ?, ?, ?)"));
    q.addBindValue(importId);
    q.addBindValue(Q(source.serial));
    q.addBindValue(Q(source.file.empty() ? file.string() : source.file));
    q.addBindValue(Q(sha256));
    q.addBindValue(source.historyEntry.empty() ? noText : QVariant(Q(source.historyEntry)));
    q.addBindValue(source.cut);
    q.addBindValue(source.loggingInterval
                       ? QVariant(static_cast<int>(source.loggingInterval->count()))
                       : noInt);
    q.addBindValue(writer.read);
    q.addBindValue(*added);
    q.addBindValue(static_cast<qlonglong>(writer.unreadableCount));
    q.addBindValue(Q(source.operatorName));
    q.addBindValue(Q(source.host));
    q.addBindValue(Q(source.program));
    if (!postgres()) q.addBindValue(Q(UtcNow()));
    if (!q.exec()) return fail("add records to", q.lastError()), std::nullopt;
    if (!commit()) return std::nullopt;
    RecordImportResult result;
    result.read = writer.read;
    result.added = *added;
    result.importId = importId;
    result.unreadableCount = writer.unreadableCount;
    return result;
}

// The staged records that the logger's records lack, once each, added in one statement. Under
// the import's lock on the logger no other import adds the same logger's records meanwhile; an
// anti-join is far cheaper than a conflict check per row, and a file that holds a record twice
// (two downloads appended) adds it once.
std::optional<long long> RecordStore::storeStaged() {
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral(
            "INSERT INTO field_records SELECT DISTINCT ON (s.logged_at, s.group_number, "
            "s.reading) s.* FROM record_import_stage s WHERE NOT EXISTS (SELECT 1 FROM "
            "field_records f WHERE f.serial = s.serial AND f.logged_at = s.logged_at AND "
            "f.group_number = s.group_number AND f.reading = s.reading) ORDER BY s.logged_at, "
            "s.group_number, s.reading"))) {
        return fail("add records to", q.lastError()), std::nullopt;
    }
    const long long added = q.numRowsAffected();
    // After many new records the server's statistics of the table are stale until its own
    // analysis comes round; a query right after the import would meanwhile be planned as for an
    // empty table (sorting the logger's records for every page). An administrator's table may not
    // be analysed by its users: the server then only warns, and the import goes on.
    if (added >= kAnalyseAfter && !q.exec(QStringLiteral("ANALYZE field_records"))) {
        return fail("add records to", q.lastError()), std::nullopt;
    }
    return added;
}

bool RecordStore::forEach(const StoredRecordQuery& query,
                          const std::function<bool(const StoredRecord&)>& each) {
    if (!open()) return false;
    if (tablesMissing_) return true;
    const bool pg = postgres();
    const QString time = pg ? QStringLiteral("CAST(? AS timestamp)") : QStringLiteral("?");
    const QString reading = pg ? QStringLiteral("CAST(? AS float8)") : QStringLiteral("?");
    QString where = QStringLiteral(" WHERE serial = ?");
    if (query.group) where += QStringLiteral(" AND group_number = ?");
    if (query.since) where += QStringLiteral(" AND logged_at >= ") + time;
    if (query.until) where += QStringLiteral(" AND logged_at < ") + time;
    const QString select =
        QStringLiteral(
            "SELECT %1, group_number, reading, latitude, longitude, units, title FROM "
            "field_records")
            // The time as seconds: no text to make there and to read here (SQLite reads its
            // zone-less text as it is).
            .arg(pg ? QStringLiteral("CAST(EXTRACT(EPOCH FROM logged_at) AS bigint)")
                    : QStringLiteral("CAST(strftime('%s', logged_at) AS INTEGER)"));
    const QString order =
        QStringLiteral(" ORDER BY logged_at, group_number, reading LIMIT %1").arg(kReadBatch);
    // Each batch starts after the last record of the one before (keyset paging): no cursor stays
    // open between batches, and no batch holds more than kReadBatch records.
    const QString after =
        QStringLiteral(" AND (logged_at, group_number, reading) > (%1, ?, %2)").arg(time, reading);
    std::optional<StoredRecord> last;
    std::pair<QString, std::string> unitsRead;
    std::pair<QString, std::string> titleRead;
    QSqlQuery q(db());
    q.setForwardOnly(true);
    std::string lastTime;
    for (;;) {
        q.prepare(select + where + (last ? after : QString()) + order);
        q.addBindValue(Q(query.serial));
        if (query.group) q.addBindValue(*query.group);
        if (query.since) q.addBindValue(Q(isoTime(*query.since)));
        if (query.until) q.addBindValue(Q(isoTime(*query.until)));
        if (last) {
            q.addBindValue(Q(lastTime));
            q.addBindValue(last->record.group);
            if (pg) {
                q.addBindValue(Q(ShortestNumber(last->record.reading)));
            } else {
                q.addBindValue(last->record.reading);
            }
        }
        if (!q.exec()) return fail("read", q.lastError());
        int rows = 0;
        while (q.next()) {
            ++rows;
            StoredRecord s;
            const QVariant time = q.value(0);
            if (time.isNull()) return failWith("A stored record has a time that does not read.");
            s.record.time = LoggerTime(std::chrono::seconds(time.toLongLong()));
            s.record.group = q.value(1).toInt();
            s.record.reading = q.value(2).toDouble();
            if (!q.value(3).isNull() && !q.value(4).isNull()) {
                s.record.position = RecordPosition{q.value(3).toDouble(), q.value(4).toDouble()};
            }
            // Most records share their units and title: each text is converted once.
            const QString units = q.value(5).toString();
            if (units != unitsRead.first) unitsRead = {units, history::ToLoggerBytes(units)};
            s.record.units = unitsRead.second;
            const QVariant title = q.value(6);
            if (!title.isNull()) {
                const QString text = title.toString();
                if (text != titleRead.first) titleRead = {text, history::ToLoggerBytes(text)};
                s.title = titleRead.second;
            }
            if (!each(s)) return true;
            last = std::move(s);
        }
        if (rows < kReadBatch) return true;
        lastTime.clear();
        appendIsoTime(lastTime, last->record.time);
    }
}

std::optional<std::chrono::seconds> RecordStore::loggingInterval(const std::string& serial) {
    if (!open() || tablesMissing_) return std::nullopt;
    QSqlQuery q(db());
    q.prepare(QStringLiteral(
        "SELECT logging_interval_s FROM record_imports WHERE serial = ? AND logging_interval_s "
        "IS NOT NULL ORDER BY id DESC LIMIT 1"));
    q.addBindValue(Q(serial));
    if (!q.exec()) return fail("read", q.lastError()), std::nullopt;
    if (!q.next()) return std::nullopt;
    return std::chrono::seconds(q.value(0).toInt());
}

std::optional<std::vector<std::string>> RecordStore::serials() {
    if (!open()) return std::nullopt;
    if (tablesMissing_) return std::vector<std::string>{};
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT DISTINCT serial FROM record_imports ORDER BY serial"))) {
        return fail("read", q.lastError()), std::nullopt;
    }
    std::vector<std::string> out;
    while (q.next()) out.push_back(q.value(0).toString().toStdString());
    return out;
}

std::optional<std::vector<RecordStore::GroupSpan>> RecordStore::groups(const std::string& serial) {
    if (!open()) return std::nullopt;
    if (tablesMissing_) return std::vector<GroupSpan>{};
    const QString asText = postgres() ? QStringLiteral("to_char(%1, 'YYYY-MM-DD\"T\"HH24:MI:SS')")
                                      : QStringLiteral("%1");
    QSqlQuery q(db());
    q.prepare(QStringLiteral("SELECT group_number, %1, %2, COUNT(*) FROM field_records WHERE "
                             "serial = ? GROUP BY group_number ORDER BY group_number")
                  .arg(asText.arg(QStringLiteral("MIN(logged_at)")),
                       asText.arg(QStringLiteral("MAX(logged_at)"))));
    q.addBindValue(Q(serial));
    if (!q.exec()) return fail("read", q.lastError()), std::nullopt;
    std::vector<GroupSpan> out;
    while (q.next()) {
        GroupSpan g;
        g.group = q.value(0).toInt();
        g.first = parseIsoTime(q.value(1).toString().toStdString()).value_or(LoggerTime{});
        g.last = parseIsoTime(q.value(2).toString().toStdString()).value_or(LoggerTime{});
        g.count = q.value(3).toLongLong();
        out.push_back(g);
    }
    return out;
}

std::string KnownDownloadEntry(const DatabaseAddress& address, const std::string& serial,
                               const std::string& sha256) {
    SqlHistoryStore history(address);
    HistoryQuery query;
    query.serial = serial;
    query.kind = history::Kind::Download;
    std::string found;
    history.forEach(query, [&](const history::Entry& entry) {
        const auto* download = std::get_if<history::Download>(&entry.detail);
        if (download == nullptr || download->sha256 != sha256) return true;
        // Newest first: the latest download that wrote exactly this file.
        found = entry.id;
        return false;
    });
    return found;
}

}  // namespace kv

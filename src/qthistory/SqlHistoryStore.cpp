/*
 * Keeps loggers' history entries in a SQLite file or a PostgreSQL database through Qt SQL, each
 * store on its own named connection. Every public call first runs open(), which connects and
 * brings the schema to the current version. Any failure records words for the user, rolls back,
 * closes the connection and clears the migrated flag, so the next call reconnects. Writes chain
 * each new entry to its logger's previous hash inside one transaction per call. Reads stream in
 * batches, and PushHistory copies entries another store lacks in the order they were written.
 */
#include "qthistory/SqlHistoryStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>
#include <map>

#include "history/EntryHash.h"
#include "qthistory/DatabaseConnection.h"
#include "qthistory/EntryJson.h"
#include "qthistory/HistorySchema.h"
#include "qthistory/ServerErrors.h"

namespace kv {

namespace {

// Qt's SQLite busy timeout, in milliseconds: a writer that finds the file locked keeps retrying
// for up to 5 s before the statement fails.
constexpr const char* kSqliteOptions = "QSQLITE_BUSY_TIMEOUT=5000";
// Entries read per query while a listing streams: memory stays flat however long the history.
constexpr int kReadBatch = 500;
// The advisory locks of this program on a server: the schema's migration, and one per logger
// while a new entry is chained to its last one.
constexpr int kMigrationLock = 0x4b560001;
// The first key of a two-key advisory lock. The second key is a hash of the serial, so writers for
// different loggers do not wait for each other.
constexpr int kChainLockClass = 0x4b560002;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string S(const QVariant& value) {
    return value.toString().toStdString();
}

// Gives each store a unique connection name (kv-history-1, kv-history-2, ...) so stores never
// share or replace one another's Qt connection. The counter is atomic so names stay unique when
// stores are made on several threads.
QString NextConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("kv-history-%1").arg(++counter);
}

// A null QVariant that still carries its type, so a bound NULL tells the driver which column type
// it stands for.
QVariant Null(QMetaType type) {
    return QVariant(type);
}

QVariant OptionalDouble(const std::optional<double>& value) {
    return value ? QVariant(*value) : Null(QMetaType::fromType<double>());
}

// The reverse of OptionalDouble: a NULL column reads back as no value, not as 0.
std::optional<double> OptionalFrom(const QVariant& value) {
    if (value.isNull()) return std::nullopt;
    return value.toDouble();
}

// The stored time "YYYY-MM-DDThh:mm:ss.sssZ", whichever engine.
QString TimeColumn(bool postgres, const char* column) {
    // SQLite keeps the text as it was written. PostgreSQL holds a timestamp, so it is formatted
    // back in UTC with milliseconds, giving both engines the same 24-character text.
    if (!postgres) return QString::fromLatin1(column);
    return QStringLiteral("to_char(%1 AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')")
        .arg(QLatin1String(column));
}

// A 20-character time ending in Z is the whole-second form. Its first 19 characters are kept and
// ".000Z" is added, giving the 24-character form. Any other text is returned unchanged.
std::string MillisecondTime(const std::string& time) {
    // Schema 1 kept whole seconds, "YYYY-MM-DDThh:mm:ssZ".
    if (time.size() == 20 && time.back() == 'Z') return time.substr(0, 19) + ".000Z";
    return time;
}

}  // namespace

// Only registers the connection; nothing connects until open(). `createMissingFile` is handed to
// OpenDatabaseConnection there.
SqlHistoryStore::SqlHistoryStore(DatabaseAddress address, bool createMissingFile)
    : address_(std::move(address)),
      createMissingFile_(createMissingFile),
      connection_(NextConnectionName()) {
    // The window and a command may write at the same moment: one waits for the other.
    AddDatabaseConnection(address_, connection_, kSqliteOptions);
}

SqlHistoryStore::~SqlHistoryStore() {
    RemoveDatabaseConnection(connection_);
}

QSqlDatabase SqlHistoryStore::db() const {
    // false: looking the connection up never opens it; only open() does.
    return QSqlDatabase::database(connection_, false);
}

bool SqlHistoryStore::failWith(std::string text) {
    error_ = std::move(text);
    // The next call connects afresh: a server that went away may be back by then.
    RollBack(connection_, postgres());
    db().close();
    // Cleared so that open() checks the schema again after it reconnects.
    migrated_ = false;
    return false;
}

bool SqlHistoryStore::fail(const std::string& what, const QSqlError& error) {
    // Set before the words are made, so outOfReach() describes this same failure.
    outOfReach_ = IsOutOfReach(error);
    return failWith(DatabaseFailure(address_, what, error));
}

bool SqlHistoryStore::open() {
    // Reset on every call: a failure reported through failWith alone leaves it false.
    outOfReach_ = false;
    // The fast path after the first success: the connection is open and the schema was already
    // checked.
    if (db().isOpen() && migrated_) return true;
    if (const auto failure = OpenDatabaseConnection(connection_, address_, createMissingFile_)) {
        // A driver error gets the user's words from DatabaseFailure. A failure without one already
        // carries its own words.
        return failure->driver ? fail("open", *failure->driver) : failWith(failure->words);
    }
    return migrate();
}

bool SqlHistoryStore::begin(bool exclusive) {
    QSqlDatabase d = db();
    // PostgreSQL uses the driver's own transaction; `exclusive` matters only for SQLite.
    if (postgres()) return d.transaction() || fail("write", d.lastError());
    // A deferred transaction that reads and then writes can be refused mid-way; an immediate
    // one waits for the other writer first.
    QSqlQuery q(d);
    // migrate asks for EXCLUSIVE, and addAll asks for IMMEDIATE.
    if (q.exec(exclusive ? QStringLiteral("BEGIN EXCLUSIVE") : QStringLiteral("BEGIN IMMEDIATE"))) {
        return true;
    }
    return fail("write", q.lastError());
}

bool SqlHistoryStore::commit() {
    QSqlDatabase d = db();
    // A failed commit goes through fail, which rolls back and closes the connection.
    if (postgres()) return d.commit() || fail("write", d.lastError());
    QSqlQuery q(d);
    return q.exec(QStringLiteral("COMMIT")) || fail("write", q.lastError());
}

bool SqlHistoryStore::migrate() {
    QSqlDatabase d = db();
    {
        // Up to date, the usual case: nothing to write, and no right to create tables needed.
        QSqlQuery current(d);
        // On a fresh database this query fails because the table is missing, and the full check
        // below runs. A version equal to the program's returns at once.
        if (current.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")) &&
            current.next() && current.value(0).toInt() == kHistorySchemaVersion) {
            migrated_ = true;
            return true;
        }
    }
    // The full check and any change run in one exclusive transaction. A failure anywhere returns
    // through fail or failWith, and both roll it back.
    if (!begin(true)) return false;
    QSqlQuery q(d);
    if (postgres()) {
        // Two programs finding a fresh database at once: the second waits, then finds it done.
        q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
        // A transaction-level lock: commit or rollback releases it, so there is no unlock.
        q.addBindValue(kMigrationLock);
        if (!q.exec()) return fail("upgrade", q.lastError());
    }
    // Asked without an error: a failed statement would end a PostgreSQL transaction.
    const QString tableThere =
        postgres() ? QStringLiteral("SELECT to_regclass('schema_version') IS NOT NULL")
                   : QStringLiteral(
                         "SELECT COUNT(*) > 0 FROM sqlite_master WHERE type = 'table' "
                         "AND name = 'schema_version'");
    if (!q.exec(tableThere) || !q.next()) return fail("upgrade", q.lastError());
    int version = 0;
    if (q.value(0).toBool()) {
        if (!q.exec(QStringLiteral("SELECT MAX(version) FROM schema_version"))) {
            return fail("upgrade", q.lastError());
        }
        // An empty schema_version table reads as version 0, and the full schema is created.
        version = q.next() && !q.value(0).isNull() ? q.value(0).toInt() : 0;
    }
    // A database from a newer program is refused, not changed: failWith rolls back the still-empty
    // transaction.
    if (version > kHistorySchemaVersion) {
        return failWith("The history database " + address_.describe() +
                        " was made by a newer program (schema version " + std::to_string(version) +
                        "): it is left as it is.");
    }
    bool done = true;
    // Version 0 creates everything and version 1 is upgraded. Any other version up to the current
    // one changes nothing and is only committed.
    if (version == 0) done = createSchema(q);
    if (version == 1) done = upgradeFromSchema1(q);
    if (!done) return false;
    if (!commit()) return false;
    migrated_ = true;
    return true;
}

// Runs the schema statements in order. The first failure stops the run, and fail rolls it back.
bool SqlHistoryStore::createSchema(QSqlQuery& q) {
    for (const QString& statement : HistorySchemaStatements(postgres())) {
        if (!q.exec(statement)) return fail("prepare", q.lastError());
    }
    return true;
}

// Schema 1 kept each entry as one JSON text beside a few columns. Its entries are read in the
// order of their time and written again into the new tables, each chained to the logger's
// previous one, in the same exclusive transaction: a failure leaves schema 1 as it was.
bool SqlHistoryStore::upgradeFromSchema1(QSqlQuery& q) {
    // The old table is renamed so its rows stay readable while createSchema makes a new
    // history_entries. Its indexes are dropped before the new schema is created.
    const QStringList steps{
        QStringLiteral("ALTER TABLE history_entries RENAME TO history_entries_v1"),
        QStringLiteral("DROP INDEX history_entries_time"),
        QStringLiteral("DROP INDEX history_entries_serial"),
    };
    for (const QString& step : steps) {
        if (!q.exec(step)) return fail("upgrade", q.lastError());
    }
    if (!createSchema(q)) return false;
    // All old entries are read into memory first, so the inserts below run after the reading query
    // is done.
    std::vector<history::Entry> old;
    QSqlQuery rows(db());
    if (!rows.exec(QStringLiteral("SELECT detail FROM history_entries_v1 ORDER BY time, id"))) {
        return fail("upgrade", rows.lastError());
    }
    while (rows.next()) {
        auto entry = history::FromJsonLine(S(rows.value(0)));
        if (!entry) {
            return failWith("The history database " + address_.describe() +
                            " cannot be upgraded: an entry of schema 1 does not read as an "
                            "entry. Nothing was changed.");
        }
        // Normalized before the insert, so a hash made there covers the time as every engine
        // returns it.
        entry->time = MillisecondTime(entry->time);
        old.push_back(std::move(*entry));
    }
    for (const history::Entry& entry : old) {
        // Rows were read in time order, so insert chains each entry without a hash to the same
        // logger's entry inserted just before it.
        if (!insert(entry)) return false;
    }
    if (!q.exec(QStringLiteral("DROP TABLE history_entries_v1"))) {
        return fail("upgrade", q.lastError());
    }
    return true;
}

// Returns -1 when the store cannot be opened or the read fails. Otherwise open() has already
// migrated, so the value read is the current one.
int SqlHistoryStore::schemaVersion() {
    if (!open()) return -1;
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")) || !q.next()) return -1;
    return q.value(0).toInt();
}

// Writes one entry inside the caller's transaction: the main row, then, for a calibration, its
// coefficients and points. It returns true without writing when the id is already stored.
bool SqlHistoryStore::insert(history::Entry entry) {
    QSqlDatabase d = db();
    QSqlQuery q(d);
    q.prepare(QStringLiteral("SELECT 1 FROM history_entries WHERE id = ?"));
    q.addBindValue(Q(entry.id));
    if (!q.exec()) return fail("write", q.lastError());
    // The first write of an id stands: an entry is history, not a record to update.
    if (q.next()) return true;
    // Serials are stored as text made by FromLoggerBytes; every query on serial converts the same
    // way.
    const QString serial = history::FromLoggerBytes(entry.serial);
    // Only an entry without a hash is chained here. One that has a hash, such as an entry
    // PushHistory copied from another store, keeps its own hash and previousHash.
    if (entry.hash.empty()) {
        // The time as every engine gives it back, so that its hash holds wherever it is read.
        entry.time = MillisecondTime(entry.time);
        if (postgres()) {
            // Two writers at once chain one after the other, not both to the same entry.
            q.prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?, hashtext(?))"));
            q.addBindValue(kChainLockClass);
            q.addBindValue(serial);
            if (!q.exec()) return fail("write", q.lastError());
        }
        // seq gives the order rows were written, so the newest row of this serial is the link
        // before. A logger with no entries gets an empty previousHash.
        q.prepare(QStringLiteral(
            "SELECT hash FROM history_entries WHERE serial = ? ORDER BY seq DESC LIMIT 1"));
        q.addBindValue(serial);
        if (!q.exec()) return fail("write", q.lastError());
        entry.previousHash =
            q.next() ? q.value(0).toString().trimmed().toStdString() : std::string();
        // Computed last, from the entry with its normalized time and the previousHash just read.
        entry.hash = history::EntryHash(entry);
    }
    // c is null for any entry that is not a calibration. Then every calibration column is bound as
    // a typed NULL.
    const auto* c = std::get_if<history::Calibration>(&entry.detail);
    const QMetaType intType = QMetaType::fromType<int>();
    const QMetaType textType = QMetaType::fromType<QString>();
    const QMetaType boolType = QMetaType::fromType<bool>();
    q.prepare(QStringLiteral(
        "INSERT INTO history_entries (id, kind, recorded_at, serial, firmware, operator, host, "
        "program, program_version, group_number, title, units, gain, method, fit_order, forced, "
        "forced_reading, forced_value, r2, standard_error, complete, lines_accepted, detail, "
        "previous_hash, hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?)"));
    // The binds follow the column list one for one: 25 columns and 25 placeholders.
    q.addBindValue(Q(entry.id));
    q.addBindValue(QString::fromLatin1(history::KindName(entry.kind())));
    q.addBindValue(Q(entry.time));
    q.addBindValue(serial);
    q.addBindValue(Q(entry.firmware));
    q.addBindValue(Q(entry.operatorName));
    q.addBindValue(Q(entry.host));
    q.addBindValue(Q(entry.program));
    q.addBindValue(Q(entry.programVersion));
    q.addBindValue(c ? QVariant(c->group) : Null(intType));
    q.addBindValue(c ? QVariant(history::FromLoggerBytes(c->title)) : Null(textType));
    q.addBindValue(c ? QVariant(history::FromLoggerBytes(c->units)) : Null(textType));
    q.addBindValue(c ? QVariant(c->gain) : Null(intType));
    q.addBindValue(c ? QVariant(Q(c->method)) : Null(textType));
    q.addBindValue(c ? QVariant(c->order) : Null(intType));
    q.addBindValue(c ? QVariant(c->forced) : Null(boolType));
    // forced_reading and forced_value are both NULL unless the calibration was forced through a
    // point.
    q.addBindValue(OptionalDouble(c && c->forcedThrough ? std::optional(c->forcedThrough->reading)
                                                        : std::nullopt));
    q.addBindValue(OptionalDouble(c && c->forcedThrough ? std::optional(c->forcedThrough->value)
                                                        : std::nullopt));
    q.addBindValue(OptionalDouble(c ? c->r2 : std::nullopt));
    q.addBindValue(OptionalDouble(c ? c->standardError : std::nullopt));
    q.addBindValue(c ? QVariant(c->complete) : Null(boolType));
    q.addBindValue(c ? QVariant(c->linesAccepted) : Null(intType));
    // detail holds the kind's own fields as compact JSON; readBatch hands it back to
    // SetKindDetail.
    q.addBindValue(QString::fromUtf8(
        QJsonDocument(history::KindDetailJson(entry)).toJson(QJsonDocument::Compact)));
    q.addBindValue(Q(entry.previousHash));
    q.addBindValue(Q(entry.hash));
    if (!q.exec()) return fail("write", q.lastError());
    if (c == nullptr) return true;

    q.prepare(QStringLiteral(
        "INSERT INTO history_coefficients (entry_id, stage, gain, coefficient_order, hex, value) "
        "VALUES (?, ?, ?, ?, ?, ?)"));
    // Prepared once and run once per coefficient, with the six values bound again before each run,
    // first the before stage and then the after stage.
    for (const auto* stage : {&c->before, &c->after}) {
        const QString name =
            stage == &c->before ? QStringLiteral("before") : QStringLiteral("after");
        for (const history::Coefficient& k : *stage) {
            q.addBindValue(Q(entry.id));
            q.addBindValue(name);
            q.addBindValue(k.gain);
            q.addBindValue(k.order);
            q.addBindValue(Q(k.hex));
            // A slot never read from the logger has no value to give.
            q.addBindValue(k.hex.empty() ? Null(QMetaType::fromType<double>()) : QVariant(k.value));
            if (!q.exec()) return fail("write", q.lastError());
        }
    }
    q.prepare(
        QStringLiteral("INSERT INTO history_points (entry_id, position, reading, value, residual) "
                       "VALUES (?, ?, ?, ?, ?)"));
    // Positions start at 1 and keep the points' order; fillDetails reads them back ordered by
    // position.
    int position = 0;
    for (const history::CalibrationPoint& p : c->points) {
        q.addBindValue(Q(entry.id));
        q.addBindValue(++position);
        q.addBindValue(p.reading);
        q.addBindValue(p.value);
        q.addBindValue(p.residual);
        if (!q.exec()) return fail("write", q.lastError());
    }
    return true;
}

bool SqlHistoryStore::add(const history::Entry& entry) {
    // A single entry is a one-element addAll, so it gets the same transaction and duplicate check.
    return addAll({entry});
}

bool SqlHistoryStore::addAll(const std::vector<history::Entry>& entries) {
    // All entries go in one IMMEDIATE transaction. A failed insert rolls back every entry of the
    // call through fail, and ids already stored are skipped.
    if (!open()) return false;
    if (!begin(false)) return false;
    for (const history::Entry& entry : entries) {
        if (!insert(entry)) return false;
    }
    return commit();
}

// The column positions 0 to 27 are the indexes readBatch reads by, so a change of order here must
// change both. On PostgreSQL, times and the JSON detail are turned into text.
QString SqlHistoryStore::selectList() const {
    return QStringLiteral(
               "SELECT seq, id, kind, %1, serial, firmware, operator, host, program, "
               "program_version, group_number, title, units, gain, method, fit_order, forced, "
               "forced_reading, forced_value, r2, standard_error, complete, lines_accepted, "
               "%2, previous_hash, hash, %3, database_user FROM history_entries")
        .arg(TimeColumn(postgres(), "recorded_at"),
             postgres() ? QStringLiteral("detail::text") : QStringLiteral("detail"),
             TimeColumn(postgres(), "received_at"));
}

// Reads every row the query gives into `batch`, and its seq when `seqs` is given, then fills
// calibration details. A kind name the program does not know stops the read with an error.
bool SqlHistoryStore::readBatch(QSqlQuery& rows, std::vector<history::Entry>& batch,
                                std::vector<long long>* seqs) {
    while (rows.next()) {
        if (seqs != nullptr) seqs->push_back(rows.value(0).toLongLong());
        history::Entry e;
        e.id = S(rows.value(1));
        const auto kind = history::KindFromName(S(rows.value(2)));
        if (!kind) {
            return failWith("The history database " + address_.describe() + " holds entry " + e.id +
                            " of an unknown kind.");
        }
        e.time = S(rows.value(3));
        e.serial = history::ToLoggerBytes(rows.value(4).toString());
        e.firmware = S(rows.value(5));
        e.operatorName = S(rows.value(6));
        e.host = S(rows.value(7));
        e.program = S(rows.value(8));
        e.programVersion = S(rows.value(9));
        // The JSON detail is applied first, which makes e.detail a Calibration for that kind, so
        // the columns below are written into it.
        history::SetKindDetail(
            e, *kind, QJsonDocument::fromJson(rows.value(23).toString().toUtf8()).object());
        if (auto* c = std::get_if<history::Calibration>(&e.detail)) {
            c->group = rows.value(10).toInt();
            c->title = history::ToLoggerBytes(rows.value(11).toString());
            c->units = history::ToLoggerBytes(rows.value(12).toString());
            c->gain = rows.value(13).toInt();
            c->method = S(rows.value(14));
            c->order = rows.value(15).toInt();
            c->forced = rows.value(16).toBool();
            if (!rows.value(17).isNull()) {
                c->forcedThrough = history::CalibrationPoint{rows.value(17).toDouble(),
                                                             rows.value(18).toDouble(), 0};
            }
            c->r2 = OptionalFrom(rows.value(19));
            c->standardError = OptionalFrom(rows.value(20));
            c->complete = rows.value(21).toBool();
            c->linesAccepted = rows.value(22).toInt();
            // A coefficient's gain and order follow from its index: index i holds gain i/4+1 and
            // order i%4. For example, index 6 is gain 2, order 2, the same slot fillDetails finds
            // as (gain-1)*4+order.
            for (size_t i = 0; i < c->before.size(); ++i) {
                for (auto* stage : {&c->before, &c->after}) {
                    (*stage)[i].gain = static_cast<int>(i) / 4 + 1;
                    (*stage)[i].order = static_cast<int>(i) % 4;
                }
            }
        }
        // CHAR(64) comes back padded with blanks on PostgreSQL: an empty hash is 64 blanks.
        e.previousHash = rows.value(24).toString().trimmed().toStdString();
        e.hash = rows.value(25).toString().trimmed().toStdString();
        e.receivedAt = S(rows.value(26));
        e.databaseUser = S(rows.value(27));
        batch.push_back(std::move(e));
    }
    // Coefficients and points are fetched once for the whole batch, not row by row.
    return fillDetails(batch);
}

// The coefficients and points of a batch of entries: two queries for the whole batch.
bool SqlHistoryStore::fillDetails(std::vector<history::Entry>& batch) {
    // Keyed by id, so each coefficient or point row finds its entry. The pointers into `batch`
    // stay valid because `batch` is not resized here.
    std::map<std::string, history::Calibration*> calibrations;
    for (history::Entry& e : batch) {
        if (auto* c = std::get_if<history::Calibration>(&e.detail)) calibrations[e.id] = c;
    }
    if (calibrations.empty()) return true;
    QString marks;
    // One placeholder per calibration: three ids give "?, ?, ?".
    for (size_t i = 0; i < calibrations.size(); ++i) marks += i == 0 ? "?" : ", ?";
    QSqlQuery q(db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT entry_id, stage, gain, coefficient_order, hex, value FROM "
                             "history_coefficients WHERE entry_id IN (%1)")
                  .arg(marks));
    for (const auto& [id, c] : calibrations) q.addBindValue(Q(id));
    if (!q.exec()) return fail("read", q.lastError());
    while (q.next()) {
        // operator[] on an id not in the map adds a null pointer, which the check below skips.
        history::Calibration* c = calibrations[S(q.value(0))];
        const int gain = q.value(2).toInt();
        const int order = q.value(3).toInt();
        // Rows outside gains 1 to 4 or orders 0 to 3 are skipped, keeping the slot index within 0
        // to 15.
        if (c == nullptr || gain < 1 || gain > 4 || order < 0 || order > 3) continue;
        auto& set = q.value(1).toString() == QLatin1String("before") ? c->before : c->after;
        history::Coefficient& k = set[static_cast<size_t>((gain - 1) * 4 + order)];
        k.hex = S(q.value(4));
        k.value = q.value(5).toDouble();
    }
    // The ordering keeps each calibration's points in their written order as push_back appends
    // them.
    q.prepare(QStringLiteral("SELECT entry_id, reading, value, residual FROM history_points "
                             "WHERE entry_id IN (%1) ORDER BY entry_id, position")
                  .arg(marks));
    for (const auto& [id, c] : calibrations) q.addBindValue(Q(id));
    if (!q.exec()) return fail("read", q.lastError());
    while (q.next()) {
        history::Calibration* c = calibrations[S(q.value(0))];
        if (c == nullptr) continue;
        c->points.push_back({q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble()});
    }
    return true;
}

// Streams matching entries newest first, in pages of at most kReadBatch. Each page after the first
// asks for rows strictly below the last (recorded_at, id) handed out. `offset` applies to the
// first page only, and `limit` counts down the entries handed out.
bool SqlHistoryStore::forEach(const HistoryQuery& query,
                              const std::function<bool(const history::Entry&)>& each) {
    if (!open()) return false;
    const QString since =
        postgres() ? QStringLiteral("CAST(? AS timestamptz)") : QStringLiteral("?");
    QString where = QStringLiteral(" WHERE 1 = 1");
    if (query.serial) where += QStringLiteral(" AND serial = ?");
    if (query.kind) where += QStringLiteral(" AND kind = ?");
    if (query.group) where += QStringLiteral(" AND group_number = ?");
    if (query.since) where += QStringLiteral(" AND recorded_at >= ") + since;
    if (query.until) where += QStringLiteral(" AND recorded_at < ") + since;
    const QString order = QStringLiteral(" ORDER BY recorded_at DESC, id DESC");
    // -1 means no limit; a limit of 0 returns true at once without a query.
    int left = query.limit.value_or(-1);
    bool first = true;
    std::string lastTime;
    std::string lastId;
    while (left != 0) {
        // For example, a limit of 1200 takes pages of 500, 500 and 200.
        const int take = left < 0 ? kReadBatch : std::min(left, kReadBatch);
        QString sql = selectList() + where;
        // After the first batch, the next starts below the last entry given (newest first).
        if (!first) {
            // The last time is bound once for each %1, and the last id then orders entries of the
            // same time.
            sql += QStringLiteral(" AND (recorded_at < %1 OR (recorded_at = %1 AND id < ?))")
                       .arg(since);
        }
        sql += order + QStringLiteral(" LIMIT %1").arg(take);
        if (first && query.offset > 0) sql += QStringLiteral(" OFFSET %1").arg(query.offset);
        QSqlQuery q(db());
        q.setForwardOnly(true);
        q.prepare(sql);
        // Binds come in the order the conditions were added to `where`, then the paging values.
        if (query.serial) q.addBindValue(history::FromLoggerBytes(*query.serial));
        if (query.kind) q.addBindValue(QString::fromLatin1(history::KindName(*query.kind)));
        if (query.group) q.addBindValue(*query.group);
        if (query.since) q.addBindValue(Q(*query.since));
        if (query.until) q.addBindValue(Q(*query.until));
        if (!first) {
            q.addBindValue(Q(lastTime));
            q.addBindValue(Q(lastTime));
            q.addBindValue(Q(lastId));
        }
        if (!q.exec()) return fail("read", q.lastError());
        std::vector<history::Entry> batch;
        if (!readBatch(q, batch)) return false;
        for (const history::Entry& e : batch) {
            // When `each` returns false the stream ends, and forEach returns false with no new
            // error text.
            if (!each(e)) return false;
        }
        // A page shorter than asked means the matching rows are used up.
        if (static_cast<int>(batch.size()) < take) break;
        if (left > 0) left -= static_cast<int>(batch.size());
        // This time came through TimeColumn, so it is in the stored form and compares with
        // recorded_at on either engine.
        lastTime = batch.back().time;
        lastId = batch.back().id;
        first = false;
    }
    return true;
}

// Streams every entry in seq order, the order written, kReadBatch at a time, each page starting
// after the last seq seen.
bool SqlHistoryStore::forEachWritten(const std::function<bool(const history::Entry&)>& each) {
    if (!open()) return false;
    long long lastSeq = 0;
    for (;;) {
        QSqlQuery q(db());
        q.setForwardOnly(true);
        q.prepare(selectList() +
                  QStringLiteral(" WHERE seq > ? ORDER BY seq LIMIT %1").arg(kReadBatch));
        q.addBindValue(lastSeq);
        if (!q.exec()) return fail("read", q.lastError());
        std::vector<history::Entry> batch;
        std::vector<long long> seqs;
        if (!readBatch(q, batch, &seqs)) return false;
        for (const history::Entry& e : batch) {
            if (!each(e)) return false;
        }
        // A short page is the last. A row count that is an exact multiple of the page costs one
        // more, empty, query.
        if (seqs.size() < static_cast<size_t>(kReadBatch)) break;
        lastSeq = seqs.back();
    }
    return true;
}

std::optional<std::vector<history::Entry>> SqlHistoryStore::list(const HistoryQuery& query) {
    std::vector<history::Entry> entries;
    if (!forEach(query, [&entries](const history::Entry& e) {
            entries.push_back(e);
            return true;
        })) {
        return std::nullopt;
    }
    return entries;
}

std::optional<history::Entry> SqlHistoryStore::find(const std::string& id) {
    if (!open()) return std::nullopt;
    QSqlQuery q(db());
    q.prepare(selectList() + QStringLiteral(" WHERE id = ?"));
    q.addBindValue(Q(id));
    if (!q.exec()) {
        fail("read", q.lastError());
        return std::nullopt;
    }
    std::vector<history::Entry> found;
    if (!readBatch(q, found)) return std::nullopt;
    // An id that is not found is not a database failure: error_ is set, but the connection stays
    // open.
    if (found.empty()) {
        error_ = "There is no history entry " + id + " in " + address_.describe() + ".";
        return std::nullopt;
    }
    return found.front();
}

std::optional<std::vector<std::string>> SqlHistoryStore::serials() {
    if (!open()) return std::nullopt;
    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT DISTINCT serial FROM history_entries ORDER BY serial"))) {
        fail("read", q.lastError());
        return std::nullopt;
    }
    std::vector<std::string> out;
    while (q.next()) out.push_back(history::ToLoggerBytes(q.value(0).toString()));
    return out;
}

std::optional<std::set<std::string>> SqlHistoryStore::chainHashes(const std::string& serial) {
    if (!open()) return std::nullopt;
    QSqlQuery q(db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT hash FROM history_entries WHERE serial = ?"));
    q.addBindValue(history::FromLoggerBytes(serial));
    if (!q.exec()) {
        fail("read", q.lastError());
        return std::nullopt;
    }
    std::set<std::string> out;
    while (q.next()) out.insert(q.value(0).toString().trimmed().toStdString());
    return out;
}

std::optional<std::set<std::string>> SqlHistoryStore::ids() {
    if (!open()) return std::nullopt;
    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT id FROM history_entries"))) {
        fail("read", q.lastError());
        return std::nullopt;
    }
    std::set<std::string> out;
    while (q.next()) out.insert(S(q.value(0)));
    return out;
}

// Copies to `to` every entry of `from` whose id `to` lacks, `batch` entries per transaction there.
// It returns the count sent, or nothing with `error` set. Batches already committed stay at the
// server after a later failure.
std::optional<int> PushHistory(SqlHistoryStore& from, SqlHistoryStore& to, std::string& error,
                               int batch, const std::function<void(int sent)>& afterBatch) {
    const auto present = to.ids();
    if (!present) {
        error = to.lastError();
        return std::nullopt;
    }
    int sent = 0;
    int missing = 0;
    std::vector<history::Entry> pending;
    std::optional<std::string> failure;
    // In the order they were written here: a chain's earlier entry always reaches the server
    // before the one that names it, and a push cut short leaves the earlier part there.
    const auto flush = [&]() {
        if (pending.empty()) return true;
        if (!to.addAll(pending)) {
            failure = to.lastError();
            return false;
        }
        sent += static_cast<int>(pending.size());
        pending.clear();
        if (afterBatch) afterBatch(sent);
        return true;
    };
    const bool read = from.forEachWritten([&](const history::Entry& e) {
        if (present->contains(e.id)) return true;
        ++missing;
        pending.push_back(e);
        // Once `pending` holds `batch` entries they are sent; a failed send returns false and
        // stops the read. With a batch of 100, the first 100 go out when the 100th is added.
        return static_cast<int>(pending.size()) < batch || flush();
    });
    // The last, partial batch is sent only when the read finished and no send failed.
    if (read && !failure) flush();
    // A failed send is reported before a failed read, because a failed flush also makes
    // forEachWritten return false.
    if (failure) {
        error =
            *failure + " (" + std::to_string(sent) + " entries sent; push again to send the rest)";
        return std::nullopt;
    }
    if (!read) {
        error = from.lastError();
        return std::nullopt;
    }
    return sent;
}

}  // namespace kv

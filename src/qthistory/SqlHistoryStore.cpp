#include "qthistory/SqlHistoryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>
#include <atomic>

#include "qthistory/EntryJson.h"

namespace kv {

namespace {

constexpr int kDefaultPostgresPort = 5432;
// A server that does not answer is given up after this long, so that a calibration on a
// laptop away from the lab's network waits seconds, not minutes, before its journal takes over.
constexpr const char* kPostgresOptions = "connect_timeout=5";
constexpr const char* kSqliteOptions = "QSQLITE_BUSY_TIMEOUT=5000";

// Each migration brings the schema from its index to the next version. Text ids and times keep
// one schema for both engines; times are "YYYY-MM-DDThh:mm:ssZ", which sort as they read.
const std::vector<std::vector<const char*>>& Migrations() {
    static const std::vector<std::vector<const char*>> migrations{
        {
            "CREATE TABLE history_entries (id VARCHAR(36) PRIMARY KEY, time VARCHAR(20) NOT NULL, "
            "serial VARCHAR(64) NOT NULL, kind VARCHAR(16) NOT NULL, group_number INTEGER, "
            "detail TEXT NOT NULL)",
            "CREATE INDEX history_entries_time ON history_entries (time)",
            "CREATE INDEX history_entries_serial ON history_entries (serial, time)",
        },
    };
    return migrations;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QString NextConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("kv-history-%1").arg(++counter);
}

}  // namespace

std::string DatabaseAddress::describe() const {
    if (engine == Engine::Sqlite) return file;
    return "postgresql://" + user + "@" + host + ":" + std::to_string(port) + "/" + database;
}

std::optional<DatabaseAddress> ParseDatabaseAddress(const std::string& text, std::string& error) {
    DatabaseAddress address;
    const std::string kLong = "postgresql://";
    const std::string kShort = "postgres://";
    if (!text.starts_with(kLong) && !text.starts_with(kShort)) {
        if (text.empty()) {
            error = "no database file given";
            return std::nullopt;
        }
        address.file = text;
        return address;
    }
    address.engine = DatabaseAddress::Engine::Postgres;
    const auto decode = [](const std::string& part) {
        return QUrl::fromPercentEncoding(QByteArray::fromStdString(part)).toStdString();
    };
    std::string rest = text.substr(text.starts_with(kLong) ? kLong.size() : kShort.size());
    std::string query;
    if (const size_t mark = rest.find('?'); mark != std::string::npos) {
        query = rest.substr(mark + 1);
        rest.resize(mark);
    }
    const size_t at = rest.rfind('@', rest.find('/'));
    const size_t slash = rest.find('/', at == std::string::npos ? 0 : at);
    if (at != std::string::npos) {
        const std::string user = rest.substr(0, at);
        const size_t colon = user.find(':');
        address.user = decode(user.substr(0, colon));
        if (colon != std::string::npos) address.password = decode(user.substr(colon + 1));
    }
    std::string host =
        rest.substr(at == std::string::npos ? 0 : at + 1,
                    slash == std::string::npos ? std::string::npos
                                               : slash - (at == std::string::npos ? 0 : at + 1));
    if (const size_t colon = host.rfind(':'); colon != std::string::npos) {
        bool ok = false;
        address.port = QString::fromStdString(host.substr(colon + 1)).toInt(&ok);
        if (!ok || address.port <= 0 || address.port > 65535) {
            error = "the port of " + text + " is not a number from 1 to 65535";
            return std::nullopt;
        }
        host.resize(colon);
    }
    address.host = decode(host);
    if (slash != std::string::npos) address.database = decode(rest.substr(slash + 1));
    const QUrlQuery items(QString::fromStdString(query));
    if (items.hasQueryItem("host")) {
        address.host = items.queryItemValue("host", QUrl::FullyDecoded).toStdString();
    }
    if (address.user.empty() || address.host.empty() || address.database.empty()) {
        error = "a server database is postgresql://USER@HOST[:PORT]/DB: " + text;
        return std::nullopt;
    }
    return address;
}

SqlHistoryStore::SqlHistoryStore(DatabaseAddress address)
    : address_(std::move(address)), connection_(NextConnectionName()) {
    const bool postgres = address_.engine == DatabaseAddress::Engine::Postgres;
    QSqlDatabase db = QSqlDatabase::addDatabase(postgres ? "QPSQL" : "QSQLITE", connection_);
    if (!postgres) {
        db.setDatabaseName(Q(address_.file));
        // The window and a command may write at the same moment: one waits for the other.
        db.setConnectOptions(kSqliteOptions);
        return;
    }
    db.setHostName(Q(address_.host));
    db.setPort(address_.port);
    db.setUserName(Q(address_.user));
    db.setPassword(Q(address_.password));
    db.setDatabaseName(Q(address_.database));
    db.setConnectOptions(kPostgresOptions);
}

SqlHistoryStore::~SqlHistoryStore() {
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

bool SqlHistoryStore::fail(const QString& what, const QString& why) {
    error_ = "The history database " + address_.describe() + " " + what.toStdString() +
             (why.isEmpty() ? std::string() : ": " + why.trimmed().toStdString());
    // The next call connects afresh: a server that went away may be back by then.
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (db.isOpen()) {
        db.rollback();
        db.close();
    }
    migrated_ = false;
    return false;
}

bool SqlHistoryStore::open() {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.isValid()) return fail("cannot be used", "the Qt SQL driver is missing");
    if (db.isOpen() && migrated_) return true;
    if (!db.isOpen()) {
        if (address_.engine == DatabaseAddress::Engine::Sqlite) {
            const QString folder = QFileInfo(Q(address_.file)).absolutePath();
            if (!QDir().mkpath(folder)) return fail("cannot be created", "no folder " + folder);
        }
        if (!db.open()) return fail("cannot be opened", db.lastError().text());
    }
    return migrate();
}

bool SqlHistoryStore::migrate() {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    const auto& migrations = Migrations();
    {
        // Up to date, the usual case: nothing to write (and no server notice about a table
        // that exists).
        QSqlQuery current(db);
        if (current.exec("SELECT MAX(version) FROM schema_version") && current.next() &&
            current.value(0).toInt() == static_cast<int>(migrations.size())) {
            migrated_ = true;
            return true;
        }
    }
    if (!db.transaction()) return fail("cannot be written", db.lastError().text());
    QSqlQuery q(db);
    if (!q.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")) {
        return fail("cannot be prepared", q.lastError().text());
    }
    if (!q.exec("SELECT MAX(version) FROM schema_version")) {
        return fail("cannot be read", q.lastError().text());
    }
    int version = q.next() && !q.value(0).isNull() ? q.value(0).toInt() : 0;
    if (version > static_cast<int>(migrations.size())) {
        return fail("was made by a newer program",
                    QStringLiteral("schema version %1").arg(version));
    }
    for (; version < static_cast<int>(migrations.size()); ++version) {
        for (const char* statement : migrations[static_cast<size_t>(version)]) {
            if (!q.exec(statement)) return fail("cannot be prepared", q.lastError().text());
        }
        q.prepare("INSERT INTO schema_version (version) VALUES (?)");
        q.addBindValue(version + 1);
        if (!q.exec()) return fail("cannot be prepared", q.lastError().text());
    }
    if (!db.commit()) return fail("cannot be written", db.lastError().text());
    migrated_ = true;
    return true;
}

int SqlHistoryStore::schemaVersion() {
    if (!open()) return -1;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.exec("SELECT MAX(version) FROM schema_version") || !q.next()) return -1;
    return q.value(0).toInt();
}

bool SqlHistoryStore::insert(const history::Entry& entry) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(
        "INSERT INTO history_entries (id, time, serial, kind, group_number, detail) "
        "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO NOTHING");
    q.addBindValue(Q(entry.id));
    q.addBindValue(Q(entry.time));
    q.addBindValue(Q(entry.serial));
    q.addBindValue(QString::fromLatin1(history::KindName(entry.kind())));
    const auto* calibration = std::get_if<history::Calibration>(&entry.detail);
    q.addBindValue(calibration ? QVariant(calibration->group)
                               : QVariant(QMetaType::fromType<int>()));
    q.addBindValue(Q(history::ToJsonLine(entry)));
    if (q.exec()) return true;
    return fail("cannot be written", q.lastError().text());
}

bool SqlHistoryStore::add(const history::Entry& entry) {
    return addAll({entry});
}

bool SqlHistoryStore::addAll(const std::vector<history::Entry>& entries) {
    if (!open()) return false;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction()) return fail("cannot be written", db.lastError().text());
    for (const history::Entry& entry : entries) {
        if (!insert(entry)) return false;
    }
    if (!db.commit()) return fail("cannot be written", db.lastError().text());
    return true;
}

std::optional<std::vector<history::Entry>> SqlHistoryStore::list(const HistoryQuery& query) {
    if (!open()) return std::nullopt;
    QString sql = "SELECT detail FROM history_entries WHERE 1 = 1";
    if (query.serial) sql += " AND serial = ?";
    if (query.kind) sql += " AND kind = ?";
    if (query.group) sql += " AND group_number = ?";
    sql += " ORDER BY time DESC, id DESC";
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    q.prepare(sql);
    if (query.serial) q.addBindValue(Q(*query.serial));
    if (query.kind) q.addBindValue(QString::fromLatin1(history::KindName(*query.kind)));
    if (query.group) q.addBindValue(*query.group);
    if (!q.exec()) {
        fail("cannot be read", q.lastError().text());
        return std::nullopt;
    }
    std::vector<history::Entry> entries;
    while (q.next()) {
        if (auto entry = history::FromJsonLine(q.value(0).toString().toStdString())) {
            entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

std::optional<history::Entry> SqlHistoryStore::find(const std::string& id) {
    if (!open()) return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare("SELECT detail FROM history_entries WHERE id = ?");
    q.addBindValue(Q(id));
    if (!q.exec()) {
        fail("cannot be read", q.lastError().text());
        return std::nullopt;
    }
    if (!q.next()) return std::nullopt;
    return history::FromJsonLine(q.value(0).toString().toStdString());
}

std::optional<std::set<std::string>> SqlHistoryStore::ids() {
    if (!open()) return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    if (!q.exec("SELECT id FROM history_entries")) {
        fail("cannot be read", q.lastError().text());
        return std::nullopt;
    }
    std::set<std::string> out;
    while (q.next()) out.insert(q.value(0).toString().toStdString());
    return out;
}

std::optional<int> PushHistory(SqlHistoryStore& from, SqlHistoryStore& to, std::string& error,
                               int batch, const std::function<void(int sent)>& afterBatch) {
    const auto local = from.list({});
    if (!local) {
        error = from.lastError();
        return std::nullopt;
    }
    const auto present = to.ids();
    if (!present) {
        error = to.lastError();
        return std::nullopt;
    }
    std::vector<history::Entry> missing;
    // Oldest first: a push cut short leaves the server with the earlier part of the history.
    for (auto it = local->rbegin(); it != local->rend(); ++it) {
        if (!present->contains(it->id)) missing.push_back(*it);
    }
    int sent = 0;
    for (size_t first = 0; first < missing.size(); first += static_cast<size_t>(batch)) {
        const size_t last = std::min(missing.size(), first + static_cast<size_t>(batch));
        if (!to.addAll({missing.begin() + static_cast<long>(first),
                        missing.begin() + static_cast<long>(last)})) {
            error = to.lastError() + " (" + std::to_string(sent) + " of " +
                    std::to_string(missing.size()) + " entries sent; push again to send the rest)";
            return std::nullopt;
        }
        sent += static_cast<int>(last - first);
        if (afterBatch) afterBatch(sent);
    }
    return sent;
}

}  // namespace kv

/*
 * Sets up, opens and ends named Qt SQL connections to a history database, SQLite or PostgreSQL,
 * and splits the program's SQL files into statements. AddDatabaseConnection registers a connection
 * under a name without opening it. OpenDatabaseConnection, RollBack and RemoveDatabaseConnection
 * then find it by that name only. For a server, the address's parameters become one libpq option
 * string and the password goes to the driver on its own.
 */
#include "qthistory/DatabaseConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

namespace kv {

namespace {

// A server that does not answer is given up after this long, so that a calibration on a
// laptop away from the lab's network waits seconds, not minutes, before its journal takes over.
constexpr const char* kDefaultConnectTimeoutS = "5";
constexpr const char* kApplicationName = "keldervox";

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A libpq parameter value, quoted as libpq reads it.
QString Quoted(const std::string& value) {
    // Backslashes are doubled before quotes are escaped, so that the backslash put before a quote
    // is not doubled again: a\b becomes 'a\\b' and it's becomes 'it\'s'.
    QString text = Q(value);
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

}  // namespace

void AddDatabaseConnection(const DatabaseAddress& address, const QString& name,
                           const char* sqliteOptions) {
    const bool postgres = address.engine == DatabaseAddress::Engine::Postgres;
    QSqlDatabase db = QSqlDatabase::addDatabase(postgres ? "QPSQL" : "QSQLITE", name);
    if (!postgres) {
        db.setDatabaseName(Q(address.file));
        db.setConnectOptions(QLatin1String(sqliteOptions));
        return;
    }
    QStringList options;
    for (const auto& [key, value] : address.parameters) {
        options << Q(key) + QLatin1Char('=') + Quoted(value);
    }
    // The 5 s default is added only when the address gives no connect_timeout, so a value the
    // address gives is the one libpq uses.
    if (address.parameter("connect_timeout").empty()) {
        options << QStringLiteral("connect_timeout=") + QLatin1String(kDefaultConnectTimeoutS);
    }
    // libpq uses fallback_application_name only when no application_name is set, so one given in
    // the address wins over the program's name.
    options << QStringLiteral("fallback_application_name=") + QLatin1String(kApplicationName);
    db.setConnectOptions(options.join(QLatin1Char(' ')));
    db.setPassword(Q(address.password));
}

std::optional<OpenFailure> OpenDatabaseConnection(const QString& name,
                                                  const DatabaseAddress& address,
                                                  bool createMissingFile) {
    // Looked up without opening; an invalid handle means no connection was added under this name
    // or its driver could not be loaded.
    QSqlDatabase d = QSqlDatabase::database(name, false);
    if (!d.isValid()) {
        return OpenFailure{std::nullopt, "The history database " + address.describe() +
                                             " cannot be used: the Qt SQL driver for it is "
                                             "missing."};
    }
    if (d.isOpen()) return std::nullopt;
    if (address.engine == DatabaseAddress::Engine::Sqlite) {
        // Checked before any folder is made, so that with createMissingFile false nothing at all
        // is created on the disk.
        if (!createMissingFile && !QFileInfo::exists(Q(address.file))) {
            return OpenFailure{std::nullopt, "The history database " + address.file +
                                                 " does not exist (nothing was created)."};
        }
        const QString folder = QFileInfo(Q(address.file)).absolutePath();
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(folder)) {
            return OpenFailure{std::nullopt, "The history database " + address.file +
                                                 " cannot be created: no folder " +
                                                 folder.toStdString() + "."};
        }
    }
    if (!d.open()) return OpenFailure{d.lastError(), {}};
    return std::nullopt;
}

void RemoveDatabaseConnection(const QString& name) {
    {
        // The handle lives in its own block so that it is gone before removeDatabase, which Qt
        // expects to be called with no handle to the connection left.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void RollBack(const QString& name, bool postgres) {
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isOpen()) return;
    if (postgres) {
        db.rollback();
    } else {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    }
}

QStringList SqlFileStatements(const char* text, bool postgres) {
    if (postgres) return {QString::fromUtf8(text)};
    QStringList statements;
    QString current;
    for (const QString& line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        // Only whole comment lines are dropped; a statement ends at the first line whose trimmed
        // text ends in ';', which is cut off: "CREATE TABLE t (\n a INT\n);" gives "CREATE TABLE t
        // (\n a INT\n)".
        if (line.trimmed().startsWith(QLatin1String("--"))) continue;
        current += line + QLatin1Char('\n');
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            statements << current.trimmed().chopped(1);
            current.clear();
        }
    }
    return statements;
}

}  // namespace kv

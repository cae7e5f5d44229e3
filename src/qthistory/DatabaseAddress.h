#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kv {

// Where a history lives: a SQLite file, or a PostgreSQL database. A server is named by a libpq
// URI, "postgresql://[USER[:PASSWORD]@][HOST[:PORT][,HOST[:PORT]...]][/DB][?KEY=VALUE&...]"
// (also "postgres://"); every libpq parameter in it (sslmode, sslrootcert, sslcert, sslkey,
// service, application_name, connect_timeout, ...) goes to the driver as it is. What the URI
// leaves out, libpq takes from its usual places: PGHOST, PGUSER, PGPASSWORD, ~/.pgpass, a
// service file. A socket folder is a host starting with "/" (percent-encoded, or ?host=/run/pg).
struct DatabaseAddress {
    enum class Engine { Sqlite, Postgres };
    Engine engine = Engine::Sqlite;
    std::string file;  // SQLite
    // PostgreSQL: the libpq parameters, in the order given, without the password.
    std::vector<std::pair<std::string, std::string>> parameters;
    // Never printed, never stored in the history.
    std::string password;

    // A parameter's value; empty when it is not given.
    std::string parameter(const std::string& key) const;
    std::string user() const { return parameter("user"); }
    std::string host() const { return parameter("host"); }
    std::string database() const { return parameter("dbname"); }
    // The address in words for messages: never with a password.
    std::string describe() const;
    // What names the database itself, whatever the way there: the journal of entries waiting
    // for it is kept under this name. A SQLite file's absolute path; a server's user, host,
    // port, database and service.
    std::string identity() const;
};

// Nothing, with `error` set (in words that never hold the password), when `text` is not a
// database address: an empty text, a URI of another kind, a port that is not a number, a
// parameter libpq does not know.
std::optional<DatabaseAddress> ParseDatabaseAddress(const std::string& text, std::string& error);

// `text` with any password in it (the URI's user information, a password= or sslpassword=
// parameter) replaced by "***": the only form in which an address given by the user is shown.
std::string RedactedAddress(const std::string& text);

}  // namespace kv

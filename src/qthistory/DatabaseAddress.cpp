#include "qthistory/DatabaseAddress.h"

#include <QByteArray>
#include <QUrl>
#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

namespace kv {

namespace {

constexpr std::string_view kLongScheme = "postgresql://";
constexpr std::string_view kShortScheme = "postgres://";
constexpr const char* kHidden = "***";
constexpr int kHighestPort = 65535;

// The connection parameters of libpq 15. A parameter outside this list would only fail at the
// first write, after the logger's work: it is refused before.
constexpr std::string_view kLibpqKeywords[]{
    "host",
    "hostaddr",
    "port",
    "dbname",
    "user",
    "password",
    "passfile",
    "channel_binding",
    "connect_timeout",
    "client_encoding",
    "options",
    "application_name",
    "fallback_application_name",
    "keepalives",
    "keepalives_idle",
    "keepalives_interval",
    "keepalives_count",
    "tcp_user_timeout",
    "replication",
    "gssencmode",
    "sslmode",
    "requiressl",
    "sslcompression",
    "sslcert",
    "sslkey",
    "sslpassword",
    "sslrootcert",
    "sslcrl",
    "sslcrldir",
    "sslsni",
    "requirepeer",
    "ssl_min_protocol_version",
    "ssl_max_protocol_version",
    "krbsrvname",
    "gsslib",
    "service",
    "target_session_attrs",
};

// The keys that `describe` leaves out of the query it shows.
bool IsSecret(std::string_view key) {
    return key == "password" || key == "sslpassword";
}

std::string Decoded(const std::string& part) {
    // Percent-decoding, for example "my%20db" becomes "my db".
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(part)).toStdString();
}

bool StartsWithScheme(const std::string& text) {
    return text.starts_with(kLongScheme) || text.starts_with(kShortScheme);
}

// "host[:port]" of one host of the list; an IPv6 address is written in brackets.
bool SplitHost(const std::string& hostPort, std::string& host, std::string& port) {
    // For example "[::1]:5433" gives host "::1" and port "5433", and "dbhost:5432" gives "dbhost"
    // and "5432". A closing bracket followed by anything but ':' fails. "dbhost:" gives an empty
    // port, which means no port.
    host = hostPort;
    port.clear();
    size_t colon = std::string::npos;
    if (hostPort.starts_with("[")) {
        const size_t close = hostPort.find(']');
        if (close == std::string::npos) return false;
        host = hostPort.substr(1, close - 1);
        if (close + 1 < hostPort.size()) {
            if (hostPort[close + 1] != ':') return false;
            colon = close + 1;
        }
    } else {
        colon = hostPort.rfind(':');
        if (colon != std::string::npos) host = hostPort.substr(0, colon);
    }
    if (colon != std::string::npos) port = hostPort.substr(colon + 1);
    host = Decoded(host);
    return true;
}

bool ValidPort(const std::string& text) {
    // The five-digit limit keeps `std::stoi` within int range. The range check then refuses "0"
    // and "70000".
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const int port = std::stoi(text);
    return port >= 1 && port <= kHighestPort;
}

void Set(DatabaseAddress& a, const std::string& key, const std::string& value) {
    // An existing key is replaced in place. So for "/a?dbname=b" the later query value wins and
    // dbname is "b".
    for (auto& [k, v] : a.parameters) {
        if (k == key) {
            v = value;
            return;
        }
    }
    a.parameters.emplace_back(key, value);
}

}  // namespace

std::string DatabaseAddress::parameter(const std::string& key) const {
    for (const auto& [k, v] : parameters) {
        if (k == key) return v;
    }
    // An absent key and an empty value both come back as empty.
    return {};
}

std::string DatabaseAddress::describe() const {
    if (engine == Engine::Sqlite) return file;
    std::string text = "postgresql://";
    if (!user().empty()) text += user() + "@";
    text += host();
    if (!parameter("port").empty()) text += ":" + parameter("port");
    text += "/" + database();
    std::string query;
    for (const auto& [k, v] : parameters) {
        if (k == "user" || k == "host" || k == "port" || k == "dbname" || IsSecret(k)) continue;
        query += (query.empty() ? "?" : "&") + k + "=" + v;
    }
    return text + query;
}

std::string DatabaseAddress::identity() const {
    if (engine == Engine::Sqlite) {
        // Errors are ignored so that a file that does not exist yet still gets an absolute,
        // normalised path. `weakly_canonical` resolves only the part that exists.
        std::error_code ignored;
        const std::filesystem::path absolute = std::filesystem::absolute(file, ignored);
        return std::filesystem::weakly_canonical(absolute, ignored).lexically_normal().string();
    }
    // Only user, host, port, database and service make up the identity, so a change of sslmode or
    // timeout still names the same store.
    std::string text =
        "postgresql://" + user() + "@" + host() + ":" + parameter("port") + "/" + database();
    if (!parameter("service").empty()) text += "?service=" + parameter("service");
    return text;
}

std::string RedactedAddress(const std::string& text) {
    std::string out = text;
    // The user information of any URI: "scheme://user:secret@".
    if (const size_t scheme = out.find("://"); scheme != std::string::npos) {
        const size_t start = scheme + 3;
        const size_t end = out.find_first_of("/?", start);
        const size_t at = out.rfind('@', end == std::string::npos ? std::string::npos : end);
        if (at != std::string::npos && at >= start) {
            const size_t colon = out.find(':', start);
            if (colon != std::string::npos && colon < at) {
                out.replace(colon + 1, at - colon - 1, kHidden);
            }
        }
    }
    // password=... and sslpassword=... wherever they stand.
    for (const std::string key : {"password=", "sslpassword="}) {
        size_t from = 0;
        while ((from = out.find(key, from)) != std::string::npos) {
            const size_t value = from + key.size();
            // A value ends at '&' or a space. Resuming 3 past the value skips the "***" just
            // written.
            const size_t end = out.find_first_of("& ", value);
            out.replace(value, (end == std::string::npos ? out.size() : end) - value, kHidden);
            from = value + 3;
        }
    }
    return out;
}

std::optional<DatabaseAddress> ParseDatabaseAddress(const std::string& text, std::string& error) {
    DatabaseAddress address;
    if (text.empty()) {
        error = "no database given";
        return std::nullopt;
    }
    if (!StartsWithScheme(text)) {
        // Only a server's URI may hold a password; another scheme is a typing slip, not a file.
        if (text.find("://") != std::string::npos) {
            error = RedactedAddress(text) +
                    " is not a database: a server is postgresql://USER@HOST[:PORT]/DB, anything "
                    "else a SQLite file";
            return std::nullopt;
        }
        // Any other text is taken as a SQLite path without checking it here.
        address.file = text;
        return address;
    }
    address.engine = DatabaseAddress::Engine::Postgres;
    std::string rest =
        text.substr(text.starts_with(kLongScheme) ? kLongScheme.size() : kShortScheme.size());
    std::string query;
    // The query is cut off first, so '/' or '@' inside parameter values cannot be taken for the
    // database or the user part.
    if (const size_t mark = rest.find('?'); mark != std::string::npos) {
        query = rest.substr(mark + 1);
        rest.resize(mark);
    }
    std::string authority = rest;
    if (const size_t slash = rest.find('/'); slash != std::string::npos) {
        authority = rest.substr(0, slash);
        const std::string database = Decoded(rest.substr(slash + 1));
        if (!database.empty()) Set(address, "dbname", database);
    }
    // The last '@' is used, so the user part may contain '@'. The user name ends at the first ':'
    // and the password follows it. An empty user name sets nothing.
    if (const size_t at = authority.rfind('@'); at != std::string::npos) {
        const std::string user = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const size_t colon = user.find(':');
        if (!user.substr(0, colon).empty()) Set(address, "user", Decoded(user.substr(0, colon)));
        if (colon != std::string::npos) address.password = Decoded(user.substr(colon + 1));
    }
    std::string hosts;
    std::string ports;
    bool anyPort = false;
    size_t from = 0;
    // The hosts are a comma list whose ports keep their positions. For example "h1:5432,h2" gives
    // host "h1,h2" and port "5432,". The port is set only when some host has one.
    while (from <= authority.size() && !authority.empty()) {
        const size_t comma = authority.find(',', from);
        const std::string hostPort =
            authority.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        std::string host;
        std::string port;
        if (!SplitHost(hostPort, host, port) || (!port.empty() && !ValidPort(port))) {
            error = "the host and port of " + RedactedAddress(text) +
                    " are not HOST[:PORT] with a port from 1 to 65535";
            return std::nullopt;
        }
        anyPort = anyPort || !port.empty();
        hosts += (from == 0 ? "" : ",") + host;
        ports += (from == 0 ? "" : ",") + port;
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    // A list of empty hosts such as "," sets no host.
    if (!hosts.empty() && hosts.find_first_not_of(',') != std::string::npos) {
        Set(address, "host", hosts);
    }
    if (anyPort) Set(address, "port", ports);
    if (!query.empty()) {
        size_t start = 0;
        while (start <= query.size()) {
            const size_t amp = query.find('&', start);
            const std::string item =
                query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
            // Setting `start` past the end stops the loop after the last item, and the empty items
            // of "&&" are skipped.
            start = amp == std::string::npos ? query.size() + 1 : amp + 1;
            if (item.empty()) continue;
            const size_t eq = item.find('=');
            std::string key = Decoded(item.substr(0, eq));
            std::string value =
                eq == std::string::npos ? std::string() : Decoded(item.substr(eq + 1));
            // libpq's own shorthand in URIs.
            if (key == "ssl" && value == "true") {
                key = "sslmode";
                value = "require";
            }
            // An unknown key is refused here, before any of the logger's work depends on the
            // address.
            if (std::find(std::begin(kLibpqKeywords), std::end(kLibpqKeywords), key) ==
                std::end(kLibpqKeywords)) {
                error = "the database address " + RedactedAddress(text) +
                        " has a parameter the PostgreSQL driver does not know: " + key;
                return std::nullopt;
            }
            if (key == "password") {
                // A password from the query also goes to `password`, apart from the parameters. A
                // later one replaces an earlier one, as a repeated key does through `Set`.
                address.password = value;
            } else if (key == "port" && !ValidPort(value)) {
                error = "the port of " + RedactedAddress(text) + " is not a number from 1 to 65535";
                return std::nullopt;
            } else {
                Set(address, key, value);
            }
        }
    }
    return address;
}

}  // namespace kv

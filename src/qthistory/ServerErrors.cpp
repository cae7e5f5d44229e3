/*
 * Turns a Qt SQL error from a history database into a sentence for the user, and decides whether
 * the failure means the server could not be reached or that it answered and refused. Both search
 * the driver's error text for known phrases, ignoring case. DatabaseFailure tries these phrases in
 * a fixed order, so the first one matched picks the words. It then appends the driver's own reason
 * on one line, with the address's password masked.
 */
#include "qthistory/ServerErrors.h"

#include <QString>

namespace kv {

namespace {

// The driver's reason on one line, without the password should a driver ever repeat it.
std::string Reason(const DatabaseAddress& address, const QSqlError& error) {
    // simplified() folds newlines and runs of blanks into single spaces, so a driver message of
    // several lines fits inside the parentheses that DatabaseFailure adds.
    QString text = error.text().simplified();
    if (!address.password.empty()) {
        text.replace(QString::fromStdString(address.password), QStringLiteral("***"));
    }
    return text.toStdString();
}

bool Says(const QSqlError& error, const char* words) {
    return error.text().contains(QLatin1String(words), Qt::CaseInsensitive);
}

}  // namespace

// Only a ConnectionError can count as out of reach. Even then, a phrase showing the server
// answered (a login, role, database, permission or TLS refusal) makes it a refusal. For example,
// "password authentication failed" gives false, while "Connection refused" gives true.
bool IsOutOfReach(const QSqlError& error) {
    if (error.type() != QSqlError::ConnectionError) return false;
    for (const char* refusal :
         {"password authentication failed", "no password supplied", "does not exist", "pg_hba.conf",
          "permission denied", "certificate", "SSL"}) {
        if (Says(error, refusal)) return false;
    }
    return true;
}

std::string DatabaseFailure(const DatabaseAddress& address, const std::string& what,
                            const QSqlError& error) {
    const std::string where = "The history database " + address.describe();
    const std::string reason = Reason(address, error);
    // With a user "ops" the phrase reads "user ops". With no user the sentence still reads, using
    // "this user".
    const std::string user = address.user().empty() ? "this user" : "user " + address.user();
    std::string text;
    if (Says(error, "password authentication failed")) {
        text = where + " refused the password of " + user + ".";
    } else if (Says(error, "no password supplied")) {
        text = where +
               " asks for a password and none was found (in the address, PGPASSWORD, "
               "~/.pgpass or the service file).";
    } else if (Says(error, "pg_hba.conf")) {
        text = where + " does not let " + user +
               " connect from this computer, or not this way (its pg_hba.conf).";
    } else if (Says(error, "role \"") && Says(error, "does not exist")) {
        text = where + " has no " + user + ".";
    } else if (Says(error, "database \"") && Says(error, "does not exist")) {
        text = where + " does not exist on the server: its administrator creates it.";
    } else if (Says(error, "permission denied") || error.nativeErrorCode() == "42501") {
        text = user + " may not " + what + " the history in " + address.describe() +
               ": the database refused the permission (its administrator grants SELECT and "
               "INSERT).";
        // Only this sentence starts with the user phrase, so its first letter is raised: "this
        // user may not ..." becomes "This user may not ...".
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    } else if (Says(error, "certificate") || Says(error, "SSL")) {
        text = where +
               " could not be reached securely: the server's certificate or the TLS "
               "settings (sslmode, sslrootcert) do not hold.";
    } else if (Says(error, "timeout expired")) {
        text = where + " did not answer in time.";
    } else if (Says(error, "Connection refused")) {
        text = where + " refused the connection: no server is listening there.";
    } else if (Says(error, "could not translate host name")) {
        text = where + " names a host that cannot be found.";
    } else if (error.type() == QSqlError::ConnectionError) {
        text = where + " cannot be reached.";
    } else {
        text = "Could not " + what + " the history database " + address.describe() + ".";
    }
    // The driver's reason follows in parentheses only when it has text after simplification.
    return reason.empty() ? text : text + " (" + reason + ")";
}

}  // namespace kv

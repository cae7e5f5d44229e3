#pragma once

#include <QSqlError>
#include <QString>
#include <optional>
#include <string>

#include "qthistory/DatabaseAddress.h"

namespace kv {

// A Qt SQL connection named `name` to the database at `address`, not yet opened: a SQLite file
// with `sqliteOptions`, or a server with every libpq parameter of the address as it is, a
// connect time-out of 5 s unless the address gives one, and the program's name. The password
// goes apart, so that it never stands in a text that could be shown.
void AddDatabaseConnection(const DatabaseAddress& address, const QString& name,
                           const char* sqliteOptions);

// Why a connection could not be opened: the driver's error, or (a missing driver, a SQLite file
// that may not be made or has no folder) the words for the user.
struct OpenFailure {
    std::optional<QSqlError> driver;
    std::string words;
};

// Opens the connection `name` to `address` unless it is open. `createMissingFile` false: a SQLite
// file that does not exist is reported, not made.
std::optional<OpenFailure> OpenDatabaseConnection(const QString& name,
                                                  const DatabaseAddress& address,
                                                  bool createMissingFile);

// Ends the connection `name`: closed, and removed from Qt's list.
void RemoveDatabaseConnection(const QString& name);

// Ends the open transaction of `name` (whatever it wrote goes).
void RollBack(const QString& name, bool postgres);

// A SQL file of this program as the statements to run: a PostgreSQL file as one text, which the
// server runs statement by statement; a SQLite file one statement each (comment lines dropped).
QStringList SqlFileStatements(const char* text, bool postgres);

}  // namespace kv

#pragma once

#include <QSqlError>
#include <string>

#include "qthistory/DatabaseAddress.h"

namespace kv {

// What went wrong with a history database, in words for the user, with the driver's own reason
// after them. A wrong password, a missing database, a missing permission, a server that refuses
// or does not answer, and a server whose certificate cannot be verified each have their own
// words; none of them holds the password.
std::string DatabaseFailure(const DatabaseAddress& address, const std::string& what,
                            const QSqlError& error);

// True when the failure is the database being out of reach (so an entry waits in the journal
// for it), false when the database answered and refused (a missing permission, for example).
bool IsOutOfReach(const QSqlError& error);

}  // namespace kv

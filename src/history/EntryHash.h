#pragma once

#include <functional>
#include <optional>
#include <string>

#include "history/HistoryEntry.h"

namespace kv::history {

// The canonical text of an entry: every field the program recorded, in a fixed order, one
// "name=value" per line (a backslash, a line end and a carriage return in a value escaped as
// \\, \n, \r), numbers as the shortest text that reads back as the same double. It ends with
// the previous entry's hash, so that the hash of an entry also vouches for the one before it.
// The server's own fields (received at, database user) are not in it. docs/decisions.md shows
// the form, so that a lab can check a hash with its own tools.
std::string CanonicalText(const Entry& entry);

// SHA-256 of the canonical text, 64 lower-case hex digits.
std::string EntryHash(const Entry& entry);

// Why the entry fails verification, in words for the user; nothing when it holds. An entry
// fails when it has no hash, when its content no longer matches its hash (edited after it was
// written), or when the entry its chain names before it is not there (deleted, or its hash
// edited). `present` tells whether a hash belongs to an entry of the same logger in the same
// database.
std::optional<std::string> EntryFailure(const Entry& entry,
                                        const std::function<bool(const std::string&)>& present);

}  // namespace kv::history

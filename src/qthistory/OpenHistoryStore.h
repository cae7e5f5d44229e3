#pragma once

#include <memory>
#include <optional>
#include <string>

#include "qthistory/HistoryJournal.h"

namespace kv {

// The variable that names the history database when --database is not given.
inline constexpr const char* kDatabaseVariable = "KELDERVOX_DATABASE";

// The database the front ends use: the --database option, else KELDERVOX_DATABASE, else the
// SQLite file in the user's data folder.
std::string ChosenDatabase(const std::optional<std::string>& option);
// The local SQLite file of the history, and the journal beside it.
std::string DefaultHistoryFile();
std::string DefaultJournalFile();

// The history store both front ends hand to the engine, with its journal. Entries journalled
// earlier are written now if the database can be reached. Nothing, with `error` set, when the
// address is not one of a database.
std::unique_ptr<JournalledStore> OpenHistoryStore(const std::string& address, std::string& error);

}  // namespace kv

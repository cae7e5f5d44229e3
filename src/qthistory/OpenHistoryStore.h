#pragma once

#include <memory>
#include <optional>
#include <string>

#include "history/Recorder.h"
#include "qthistory/HistoryJournal.h"

namespace kv {

struct DatabaseAddress;

// The variable that names the history database when --database is not given.
inline constexpr const char* kDatabaseVariable = "KELDERVOX_DATABASE";

// The database the front ends use: the --database option, else KELDERVOX_DATABASE, else the
// SQLite file in the user's data folder.
std::string ChosenDatabase(const std::optional<std::string>& option);
// The local SQLite file of the history.
std::string DefaultHistoryFile();
// The journal of the entries waiting for one database, in the user's data folder.
std::string JournalFileFor(const DatabaseAddress& address);

// The history store both front ends hand to the engine, with the journal of that database.
// Nothing is replayed here: the journal goes to the database with the next entry written.
// Nothing, with `error` set, when the address is not one of a database. `createMissingFile`
// false: a SQLite file that does not exist is reported, not made (listings).
std::unique_ptr<JournalledStore> OpenHistoryStore(const std::string& address, std::string& error,
                                                  bool createMissingFile = true);

// Who records: the operating system's account that runs the program (not USER, which anyone may
// set), and the computer's name.
std::string OperatingSystemAccount();
std::string ComputerName();
// Sets the recorder's operator and host from these.
void SetAuditIdentity(history::Recorder& recorder);

}  // namespace kv

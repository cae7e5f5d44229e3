#pragma once

#include <string>

#include "ports/Clock.h"

namespace kv {

// Default file names are built in the program's own folder.

// The operating-system image offered for an upgrade: "KV316.hex".
std::string DefaultHexFileName(const std::string& appFolder);

// The data file offered for a download: "KVdata", the last digit of the year, the day of the
// year without leading zeros, ".txt" ("KVdata434.txt" on 3 February 2024).
std::string DefaultDataFileName(const std::string& appFolder, const LocalTime& t);

// The settings file offered for saving and loading: "KVSU", characters 18 to 21 of the logger
// label, ".txt" ("KVSU1234.txt" when the label reads "Keldervox:  S/N A1234").
std::string DefaultSettingsFileName(const std::string& appFolder, const std::string& loggerLabel);

}  // namespace kv

#pragma once

#include <string>

#include "history/HistoryEntry.h"

namespace kv::cli {

// An entry as `history --json` lists it, appended to `out`: the same object as the entry's one
// JSON form (qthistory/EntryJson), written straight into text so that a listing of a hundred
// thousand entries streams without building a tree per entry.
void AppendEntryJson(std::string& out, const history::Entry& entry);

// The shortest text that reads back as the same double; "null" for NaN and infinities.
std::string JsonNumber(double value);

// The logger's bytes (Latin-1) as UTF-8.
std::string Latin1ToUtf8(const std::string& bytes);

}  // namespace kv::cli

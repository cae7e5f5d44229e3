#pragma once

#include <QJsonObject>
#include <optional>
#include <string>

#include "history/HistoryEntry.h"

namespace kv::history {

// The one JSON form of an entry: the journal's lines, the database's detail column and the
// command line's listing all use it, so that an entry reads back the same wherever it was kept.
QJsonObject ToJson(const Entry& entry);
std::optional<Entry> FromJson(const QJsonObject& object);

// One line of compact JSON, and back; nothing when the text is not an entry.
std::string ToJsonLine(const Entry& entry);
std::optional<Entry> FromJsonLine(const std::string& line);

// "calibration", "download", "upgrade", "load".
const char* KindName(Kind kind);
std::optional<Kind> KindFromName(const std::string& name);

}  // namespace kv::history

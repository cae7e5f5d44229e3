#pragma once

#include <QJsonObject>
#include <QString>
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

// The logger's bytes (titles, units, serial numbers: Latin-1) as text and back.
QString FromLoggerBytes(const std::string& bytes);
std::string ToLoggerBytes(const QString& text);

// The fields of a download, an upgrade or a settings load (a calibration's are columns of their
// own in the database: an empty object), and back into `entry` as an entry of `kind`.
QJsonObject KindDetailJson(const Entry& entry);
void SetKindDetail(Entry& entry, Kind kind, const QJsonObject& object);

}  // namespace kv::history

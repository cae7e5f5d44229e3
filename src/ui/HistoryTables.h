#pragma once

#include <QStringList>
#include <map>
#include <string>
#include <vector>

#include "history/HistoryEntry.h"

class QTableWidget;

namespace kv {

// The History window's lists: one table per kind of entry, one row per entry in the order
// given, read-only, whole rows selected.
QStringList HistoryColumns(history::Kind kind);
QStringList HistoryRow(const history::Entry& entry);
// An entry in `failures` (id: why it fails verification) is marked in red, with the reason.
void FillHistoryTable(QTableWidget& table, history::Kind kind,
                      const std::vector<history::Entry>& entries,
                      const std::map<std::string, std::string>& failures = {});
// "2026-12-13 14:05:09" from the stored "2026-12-13T14:05:09Z".
QString HistoryTimeText(const std::string& time);

}  // namespace kv

#pragma once

#include <QStringList>
#include <vector>

#include "history/HistoryEntry.h"

class QTableWidget;

namespace kv {

// The History window's lists: one table per kind of entry, one row per entry in the order
// given, read-only, whole rows selected.
QStringList HistoryColumns(history::Kind kind);
QStringList HistoryRow(const history::Entry& entry);
void FillHistoryTable(QTableWidget& table, history::Kind kind,
                      const std::vector<history::Entry>& entries);
// "2026-12-13 14:05:09" from the stored "2026-12-13T14:05:09Z".
QString HistoryTimeText(const std::string& time);

}  // namespace kv

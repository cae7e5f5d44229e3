#pragma once

#include <optional>
#include <set>
#include <string>

#include "qthistory/RecordStore.h"
#include "records/RecordCsv.h"
#include "records/RecordTable.h"

namespace kv {

// The records a database holds of one logger, across its downloads, as the records viewer holds
// a file's: oldest first, of the groups in `groups` (all when empty) within the query's time
// range. `titles` receives each group's title as its newest record knew it. Nothing, with
// `error` set, when the database fails.
std::optional<RecordTableFile> ReadStoredRecordTable(RecordStore& store,
                                                     const StoredRecordQuery& query,
                                                     const std::set<int>& groups,
                                                     GroupTitles& titles, std::string& error);

}  // namespace kv

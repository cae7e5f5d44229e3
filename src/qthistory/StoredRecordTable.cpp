/*
 * Turns the records a query yields into a table shaped like one read from a file, skipping groups
 * not asked for and numbering the kept records in the order the store hands them over.
 */
#include "qthistory/StoredRecordTable.h"

namespace kv {

std::optional<RecordTableFile> ReadStoredRecordTable(RecordStore& store,
                                                     const StoredRecordQuery& query,
                                                     const std::set<int>& groups,
                                                     GroupTitles& titles, std::string& error) {
    RecordTableFile file;
    titles.clear();
    std::size_t number = 0;
    const bool read = store.forEach(query, [&](const StoredRecord& s) {
        // Returning true for a skipped record keeps the walk going.
        if (!groups.empty() && !groups.contains(s.record.group)) return true;
        Record record = s.record;
        // The records' place in the view stands where a file's line number would.
        record.lineNumber = ++number;
        file.records.add(record);
        // A later record overwrites the group's title, so the last non-empty title the walk meets
        // is kept.
        if (!s.title.empty()) titles[s.record.group] = s.title;
        return true;
    });
    if (!read) {
        error = store.lastError();
        return std::nullopt;
    }
    file.lineCount = number;
    return file;
}

}  // namespace kv

#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "qthistory/DatabaseAddress.h"
#include "records/StoredRecords.h"

namespace kv {

// A record file's records added to the database at `address` for source.serial, in one
// transaction, with the file's SHA-256 and, when the history in the same database knows the file,
// the download's history entry (both set in `source`). Nothing, with `error` set to the words for
// the user, when the file or the database failed; then nothing of the file is in the database.
// The importer's account and computer are filled in here.
std::optional<RecordImportResult> ImportRecordFile(
    const DatabaseAddress& address, const std::filesystem::path& file, RecordImportSource& source,
    const std::function<void(const UnreadableLine&)>& unreadable, std::string& error);

}  // namespace kv

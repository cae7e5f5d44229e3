#include "qthistory/RecordImport.h"

#include "history/Sha256.h"
#include "qthistory/OpenHistoryStore.h"
#include "qthistory/RecordStore.h"

namespace kv {

std::optional<RecordImportResult> ImportRecordFile(
    const DatabaseAddress& address, const std::filesystem::path& file, RecordImportSource& source,
    const std::function<void(const UnreadableLine&)>& unreadable, std::string& error) {
    RecordStore store(address);
    if (!store.open()) {
        error = store.lastError();
        return std::nullopt;
    }
    // Where the file was, whatever folder the import ran in.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    source.file = ec ? file.string() : absolute.lexically_normal().string();
    source.operatorName = OperatingSystemAccount();
    source.host = ComputerName();
    // Only a regular file is hashed here (a device could be read for ever); the import refuses
    // anything else with its own words.
    if (std::filesystem::is_regular_file(file, ec)) {
        source.sha256 = history::Sha256OfFile(file.string()).value_or("");
        if (!source.sha256.empty()) {
            source.historyEntry = KnownDownloadEntry(address, source.serial, source.sha256);
        }
    }
    auto imported = store.importFile(file, source, unreadable);
    if (!imported) error = store.lastError();
    return imported;
}

}  // namespace kv

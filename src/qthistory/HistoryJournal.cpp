#include "qthistory/HistoryJournal.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "files/FileUtilities.h"
#include "qthistory/EntryJson.h"

namespace kv {

namespace {

std::vector<std::string> JournalLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

}  // namespace

JournalledStore::JournalledStore(std::unique_ptr<HistoryStore> inner, std::string journalPath)
    : inner_(std::move(inner)), path_(std::move(journalPath)) {}

int JournalledStore::journalled() const {
    return static_cast<int>(JournalLines(path_).size());
}

std::optional<int> JournalledStore::flushJournal() {
    const std::vector<std::string> lines = JournalLines(path_);
    if (lines.empty()) return 0;
    size_t written = 0;
    std::optional<std::string> failure;
    for (; written < lines.size(); ++written) {
        const std::optional<history::Entry> entry = history::FromJsonLine(lines[written]);
        // A line that does not read as an entry stays in the journal for a person to look at.
        if (!entry) continue;
        if (!inner_->add(*entry)) {
            failure = inner_->lastError();
            break;
        }
    }
    std::string keep;
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool sent = i < written && history::FromJsonLine(lines[i]).has_value();
        if (!sent) keep += lines[i] + "\n";
    }
    // The ids make a repeat harmless: a journal that could not be shortened is sent again.
    if (keep.empty()) {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    } else if (const auto error = WriteWholeFile(path_, keep, false)) {
        error_ = "The history journal " + path_ + " cannot be rewritten: " + error->text;
        return std::nullopt;
    }
    if (failure) {
        error_ = *failure;
        return std::nullopt;
    }
    return static_cast<int>(written);
}

bool JournalledStore::add(const history::Entry& entry) {
    if (inner_->add(entry)) {
        // The database is there: what waited for it goes now.
        flushJournal();
        return true;
    }
    const std::string why = inner_->lastError();
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ignored);
    if (const auto error = WriteWholeFile(path_, history::ToJsonLine(entry) + "\n", true)) {
        error_ = why + "\rThe history entry could not be kept in the journal " + path_ +
                 " either (" + error->text + "): it is lost.";
        return false;
    }
    error_ = why + "\rThe history entry is kept in " + path_ +
             " and will be written when the database can be reached.";
    return false;
}

std::optional<std::vector<history::Entry>> JournalledStore::list(const HistoryQuery& query) {
    auto entries = inner_->list(query);
    if (!entries) error_ = inner_->lastError();
    return entries;
}

std::optional<history::Entry> JournalledStore::find(const std::string& id) {
    auto entry = inner_->find(id);
    if (!entry) error_ = inner_->lastError();
    return entry;
}

}  // namespace kv

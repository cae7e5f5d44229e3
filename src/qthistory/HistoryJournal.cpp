/*
 * Keeps history entries in a database and, when the database cannot take one, in a journal file of
 * one JSON line per entry, each tagged with the database it waits for. keep first flushes any
 * journal into the inner store, then adds the new entry, and falls back to appending it to the
 * journal. A lock file beside the journal guards each read and rewrite, while the database writes
 * in between run without it. The queries pass through to the inner store, taking its error as
 * their own when they fail.
 */
#include "qthistory/HistoryJournal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "files/FileUtilities.h"
#include "qthistory/EntryJson.h"

namespace kv {

namespace {

// A program holding the journal's lock does so for a read or a rewrite of a small file: a
// longer wait means it hangs, and the entry is then reported as kept nowhere.
constexpr int kLockWaitMs = 30000;

// A missing or unreadable file reads as empty text.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The journal's lines; a last line without its line end was cut short and counts as damaged.
std::vector<std::string> Lines(const std::string& text) {
    // Each line keeps its '\n', which tells a whole line from one cut short: "a\nb" gives "a\n"
    // and "b".
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

class JournalLock {
public:
    // The folder is made first so the lock file can be; a failure is left to tryLock, which then
    // gives up, and held() is false. The lock is let go when the object goes.
    explicit JournalLock(const std::string& journal)
        : lock_(QString::fromStdString(journal + ".lock")) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(journal).parent_path(), ignored);
        held_ = lock_.tryLock(kLockWaitMs);
    }
    bool held() const { return held_; }

private:
    QLockFile lock_;
    bool held_ = false;
};

}  // namespace

JournalledStore::JournalledStore(std::unique_ptr<HistoryStore> inner, std::string journalPath,
                                 std::string database)
    : inner_(std::move(inner)), path_(std::move(journalPath)), database_(std::move(database)) {}

int JournalledStore::journalled() const {
    // Only lines holding more than a line end count, so blank lines are not taken for entries
    // waiting.
    const std::vector<std::string> lines = Lines(ReadAll(path_));
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [](const std::string& l) { return l.size() > 1; }));
}

std::optional<std::string> JournalledStore::append(const history::Entry& entry) {
    JournalLock lock(path_);
    if (!lock.held()) return std::string("its lock ") + path_ + ".lock is held by another program";
    // The entry is wrapped with the name of the database it waits for, which flushJournal compares
    // with its own before writing it.
    QJsonObject line;
    line["database"] = QString::fromStdString(database_);
    line["entry"] = history::ToJson(entry);
    std::string text = QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString() + "\n";
    // A line cut short by a program killed mid-write stays a line of its own, to be set aside.
    const std::string before = ReadAll(path_);
    if (!before.empty() && before.back() != '\n') text = "\n" + text;
    if (const auto error = WriteWholeFile(path_, text, true)) return error->text;
    return std::nullopt;
}

std::optional<int> JournalledStore::flushJournal() {
    notice_.clear();
    std::vector<std::string> lines;
    {
        JournalLock lock(path_);
        if (!lock.held()) {
            error_ = "The history journal " + path_ + " is held by another program.";
            return std::nullopt;
        }
        lines = Lines(ReadAll(path_));
    }
    if (lines.empty()) return 0;
    std::vector<std::string> done;     // written, or already there
    std::vector<std::string> damaged;  // set aside
    std::optional<std::string> failure;
    for (const std::string& line : lines) {
        // A blank line counts as done so that it is taken out of the journal, but it is not
        // counted as written.
        if (line == "\n") {
            done.push_back(line);
            continue;
        }
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        const auto entry =
            line.ends_with('\n') ? history::FromJson(o["entry"].toObject()) : std::nullopt;
        // A line cut short, one that is not an entry, or one for another database is set aside,
        // not written.
        if (!entry || o["database"].toString().toStdString() != database_) {
            damaged.push_back(line);
            continue;
        }
        // After the first failure the rest are not tried: being neither done nor damaged, they
        // stay in the journal for the next flush.
        if (failure) continue;
        if (!inner_->add(*entry)) {
            failure = inner_->lastError();
            continue;
        }
        done.push_back(line);
    }
    int written = 0;
    {
        JournalLock lock(path_);
        if (!lock.held()) {
            error_ = "The history journal " + path_ +
                     " is held by another program: its entries that were written will be "
                     "offered again (and not duplicated).";
            return std::nullopt;
        }
        if (!damaged.empty()) {
            std::string aside;
            // A cut-short line is given its line end, so that each line set aside stays one line.
            for (const std::string& l : damaged) aside += l.ends_with('\n') ? l : l + "\n";
            if (const auto error = WriteWholeFile(damagedPath(), aside, true)) {
                error_ = "The history journal " + path_ + " has " + std::to_string(damaged.size()) +
                         " damaged lines that could not be set aside in " + damagedPath() + " (" +
                         error->text + "): they stay in the journal.";
                return std::nullopt;
            }
        }
        // Lines appended meanwhile by another program are kept: only the lines handled here go.
        std::multiset<std::string> handled(done.begin(), done.end());
        handled.insert(damaged.begin(), damaged.end());
        written = static_cast<int>(done.size());
        std::string keep;
        for (const std::string& line : Lines(ReadAll(path_))) {
            const auto it = handled.find(line);
            if (it != handled.end()) {
                handled.erase(it);
                continue;
            }
            keep += line;
        }
        // The ids make a repeat harmless: a journal that could not be shortened is sent again.
        if (keep.empty()) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        } else if (const auto error = WriteWholeFile(path_, keep, false)) {
            error_ = "The history journal " + path_ + " cannot be rewritten: " + error->text;
            return std::nullopt;
        }
    }
    if (!damaged.empty()) {
        notice_ = std::to_string(damaged.size()) + " damaged line" +
                  (damaged.size() == 1 ? " of the history journal " : "s of the history journal ") +
                  path_ + " did not read as entries of this database and were set aside in " +
                  damagedPath() + ": look at them there; they were not written.";
    }
    if (failure) {
        error_ = *failure;
        return std::nullopt;
    }
    // Blank lines taken out are not entries: done holding one blank line and two entries gives 2.
    return written - static_cast<int>(std::count(done.begin(), done.end(), std::string("\n")));
}

Kept JournalledStore::keep(const history::Entry& entry) {
    // What waited for the database goes first, so that the chain follows the order of events.
    bool reachable = true;
    // When a journal exists but cannot be flushed, the database is not tried, so the new entry
    // waits behind the older ones.
    if (std::filesystem::exists(path_)) reachable = flushJournal().has_value();
    if (reachable && inner_->add(entry)) return Kept::Database;
    // The reason the database was not used: its own error, or the flush's.
    const std::string why = reachable ? inner_->lastError() : error_;
    if (const auto error = append(entry)) {
        error_ = why + "\rThe history entry could not be kept in the journal " + path_ +
                 " either (" + *error + "): it is lost.";
        return Kept::Nowhere;
    }
    // error_ holds the reason even though the entry is kept, with '\r' between the two messages.
    error_ = why + "\rThe history entry is kept in " + path_ +
             " and will be written when the database can be reached.";
    return Kept::Journal;
}

std::optional<std::vector<history::Entry>> JournalledStore::list(const HistoryQuery& query) {
    auto entries = inner_->list(query);
    if (!entries) error_ = inner_->lastError();
    return entries;
}

bool JournalledStore::forEach(const HistoryQuery& query,
                              const std::function<bool(const history::Entry&)>& each) {
    const bool ok = inner_->forEach(query, each);
    if (!ok) error_ = inner_->lastError();
    return ok;
}

std::optional<history::Entry> JournalledStore::find(const std::string& id) {
    auto entry = inner_->find(id);
    if (!entry) error_ = inner_->lastError();
    return entry;
}

std::optional<std::vector<std::string>> JournalledStore::serials() {
    auto found = inner_->serials();
    if (!found) error_ = inner_->lastError();
    return found;
}

std::optional<std::set<std::string>> JournalledStore::chainHashes(const std::string& serial) {
    auto found = inner_->chainHashes(serial);
    if (!found) error_ = inner_->lastError();
    return found;
}

}  // namespace kv

/*
 * Works on the records kept in the history database: it imports a record file for a given logger,
 * imports the file a download has just written, and reads a logger's stored records back as a
 * per-group summary, a list of gaps, or a CSV file. Each command checks its arguments first, then
 * picks the logger's serial and the database address, and only then touches the store. Results go
 * to standard output as text or JSON, messages go to standard error, and the return value is the
 * exit code. ImportDownloaded takes the download's own exit code and replaces it only when the
 * import itself fails.
 */
#include "cli/StoredRecordsCommands.h"

#include <filesystem>

#include "cli/ExitCodes.h"
#include "cli/Json.h"
#include "cli/Session.h"
#include "files/FileWriterStream.h"
#include "qthistory/OpenHistoryStore.h"
#include "qthistory/RecordImport.h"
#include "qthistory/RecordStore.h"
#include "records/DownloadImportSource.h"
#include "records/RecordReport.h"

namespace kv::cli {

namespace {

// Prefix for every message these commands write to standard error.
constexpr const char* kCommand = "records";

// Count with its noun: Plural(1, "record", "records") gives "1 record", and 0 gives "0 records".
std::string Plural(long long n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

// The database of --database, else KELDERVOX_DATABASE, else the local history file.
std::optional<DatabaseAddress> ChosenAddress(CommandContext& c) {
    std::string error;
    // When the address cannot be parsed, the reason is written here and nothing is returned; each
    // caller then stops without touching the store.
    auto address = ParseDatabaseAddress(ChosenDatabase(c.args.value("--database")), error);
    if (!address) c.err << kCommand << ": " << error << std::endl;
    return address;
}

// The logger named by --serial, checked; nothing (and said) when it is missing or malformed.
std::optional<std::string> ChosenSerial(CommandContext& c, const char* nothingDone) {
    // An absent --serial gives nothing and writes no message. RunRecordsImport checks for the flag
    // beforehand, so this silent case only reaches RunStoredRecords.
    const auto serial = c.args.value("--serial");
    if (!serial) return std::nullopt;
    // A malformed serial is reported with `nothingDone` appended to the message. The import then
    // exits with kExitFile and the stored-records reader with kExitUsage.
    if (IsLoggerSerial(*serial)) return serial;
    c.err << kCommand << ": " << *serial
          << " is not a logger's serial number (letters and digits as the logger gives them, "
             "for example 2900000); "
          << nothingDone << std::endl;
    return std::nullopt;
}

// --json prints the result as one JSON line; otherwise its text form is printed.
void Print(CommandContext& c, const JsonValue& result) {
    *c.out << (c.args.has("--json") ? result.dump() + "\n" : result.text()) << std::flush;
}

}  // namespace

namespace {

// Adds `file` to the database for source.serial; what went wrong is said after `who`.
std::optional<RecordImportResult> ImportFile(CommandContext& c, const char* who,
                                             const DatabaseAddress& address,
                                             const std::filesystem::path& file,
                                             RecordImportSource& source, LineList& unreadable) {
    // Each unreadable line's number goes into `unreadable`; the caller decides whether to name
    // those lines.
    std::string error;
    auto imported = ImportRecordFile(
        address, file, source, [&](const UnreadableLine& line) { unreadable.add(line.lineNumber); },
        error);
    if (!imported) c.err << who << ": " << error << " Nothing imported." << std::endl;
    return imported;
}

JsonValue ImportJson(const RecordImportResult& imported, const RecordImportSource& source) {
    JsonValue result = JsonValue::object();
    result.set("records", static_cast<int64_t>(imported.read));
    result.set("added", static_cast<int64_t>(imported.added));
    // Records read but not added were already in the database. For example, 120 read and 100 added
    // gives 20 already stored.
    result.set("alreadyStored", static_cast<int64_t>(imported.read - imported.added));
    result.set("unreadableLines", static_cast<int64_t>(imported.unreadableCount));
    result.set("sha256", source.sha256);
    // An empty history entry becomes JSON null rather than an empty string.
    result.set("historyEntry", source.historyEntry.empty() ? JsonValue() : source.historyEntry);
    // "cut" appears only when set, so an uncut import has no such key.
    if (source.cut) result.set("cut", true);
    return result;
}

}  // namespace

int RunRecordsImport(CommandContext& c) {
    // The file is the second positional, so exactly two positionals are accepted.
    if (c.args.positionals.size() != 2) {
        return WrongUse(c, kCommand,
                        "import takes one record file: records import FILE --serial S");
    }
    if (!c.args.has("--serial")) {
        return WrongUse(c, kCommand, "import needs the logger's serial number: --serial S");
    }
    // These flags belong to reading stored records; the first one present is refused.
    for (const char* flag : {"--csv", "--group", "--since", "--until", "--gaps"}) {
        if (c.args.has(flag)) {
            return WrongUse(c, kCommand, std::string(flag) + " is not for an import");
        }
    }
    const std::filesystem::path file = c.args.positionals[1];
    const auto serial = ChosenSerial(c, "nothing imported.");
    if (!serial) return kExitFile;
    const auto address = ChosenAddress(c);
    if (!address) return kExitUsage;
    RecordImportSource source;
    source.serial = *serial;
    source.program = "keldervox-cli records import";
    LineList unreadable;
    const auto imported = ImportFile(c, kCommand, *address, file, source, unreadable);
    if (!imported) return kExitFile;
    JsonValue result = JsonValue::object();
    result.set("file", file.string());
    result.set("serial", *serial);
    result.set("database", address->describe());
    const JsonValue counts = ImportJson(*imported, source);
    // The import counts are merged into the top level after file, serial and database, so the JSON
    // has a single flat object.
    for (const auto& [key, value] : counts.members()) result.set(key, value);
    Print(c, result);
    nameUnreadable(c.err, file.string(), unreadable);
    // The import still counts as done, but unreadable lines turn the exit code into kExitAttention
    // after they are named.
    return unreadable.empty() ? kExitDone : kExitAttention;
}

int ImportDownloaded(CommandContext& c, int downloadCode) {
    Engine& e = c.session->engine();
    const RecordDownload& download = e.records.download;
    using State = RecordDownload::State;
    // Nothing was written: nothing to import.
    if (download.state() != State::Saved && download.state() != State::Partial) {
        return downloadCode;
    }
    if (download.DownloadCount == 0) {
        c.err << "download: no records, so nothing to import" << std::endl;
        return downloadCode;
    }
    // The import's own failure counts where the download itself went well.
    const int failed =
        downloadCode == kExitDone || downloadCode == kExitAttention ? kExitFile : downloadCode;
    // Empty when the engine never learned the serial; the records then remain only in the written
    // file.
    auto source = DownloadImportSource(e);
    if (!source) {
        c.err << "download: the logger's serial number is not known, so its records were not "
                 "imported; they are in "
              << download.writtenTo() << std::endl;
        return failed;
    }
    const auto address = ChosenAddress(c);
    if (!address) return failed;
    source->program = "keldervox-cli download";
    // Damaged lines are named by the download already; they are not imported.
    LineList unreadable;
    const auto imported =
        ImportFile(c, "download", *address, download.writtenTo(), *source, unreadable);
    if (!imported) return failed;
    c.result.set("imported", ImportJson(*imported, *source));
    c.err << "download: " << Plural(imported->read, "record", "records") << " imported into "
          << address->describe() << " (" << imported->added << " new)"
          << (source->cut ? ", marked as cut" : "") << std::endl;
    // Success leaves the download's exit code unchanged, including kExitAttention.
    return downloadCode;
}

namespace {

// The CSV of the stored records, streamed through a temporary file beside OUT.
int WriteStoredCsv(CommandContext& c, RecordStore& store, const StoredRecordQuery& query,
                   const std::string& csv) {
    auto cannotWrite = [&](const FileError& error) {
        c.err << "Cannot write " << csv << ": " << error.text << std::endl;
        return kExitFile;
    };
    FileWriter writer;
    // Nothing is created when the file cannot be opened; the open error is reported as a write
    // failure.
    if (const auto error = writer.open(csv, false)) return cannotWrite(*error);
    FileWriterBuf buf(writer);
    std::ostream file(&buf);
    std::string line;
    appendTitledCsvHeader(line);
    file.write(line.data(), static_cast<std::streamsize>(line.size()));
    long long rows = 0;
    // The callback returns false once the buffer reports a write error, which stops the read
    // early.
    const bool read = store.forEach(query, [&](const StoredRecord& s) {
        line.clear();
        appendTitledCsvRow(line, s.record, s.title);
        file.write(line.data(), static_cast<std::streamsize>(line.size()));
        ++rows;
        return !buf.error();
    });
    // Flushing first makes write errors from the last buffered bytes show up in buf.error().
    file.flush();
    if (buf.error()) return cannotWrite(*buf.error());
    // When the database read fails, the writer is abandoned instead of committed, so OUT is not
    // replaced.
    if (!read) {
        writer.abandon();
        c.err << kCommand << ": " << store.lastError() << " Nothing written." << std::endl;
        return kExitFile;
    }
    // Only commit publishes the file; a failure here is reported like any other write error.
    if (const auto committed = writer.commit()) return cannotWrite(*committed);
    *c.out << "Wrote " << Plural(rows, "record", "records") << " to " << csv << '\n' << std::flush;
    return kExitDone;
}

// The records missed by the logger per group, and how many records would fill each gap.
std::string GapsText(const std::string& name, const std::vector<GroupSummary>& groups) {
    std::string o;
    std::size_t total = 0;
    // The headline counts gaps across all groups before each group is listed.
    for (const GroupSummary& g : groups) total += g.gaps.size();
    o += name + ": " + Plural(static_cast<long long>(total), "gap", "gaps") + " in " +
         Plural(static_cast<long long>(groups.size()), "group", "groups") + '\n';
    for (const GroupSummary& g : groups) {
        // Each group says whether its interval came from the logger's setup or from the median
        // spacing of its records.
        o += "group " + std::to_string(g.group) + ": interval " +
             std::to_string(g.interval.count()) + " s" +
             (g.intervalGiven ? " (logger's setup)" : " (median spacing)") + ", " +
             Plural(static_cast<long long>(g.gaps.size()), "gap", "gaps") + '\n';
        for (const RecordGap& gap : g.gaps) {
            o += "  gap " + isoTime(gap.from) + " to " + isoTime(gap.to) + " (about " +
                 Plural(missingRecords(gap, g.interval), "record", "records") + " missing)\n";
        }
    }
    return o;
}

JsonValue GapsJson(const std::string& serial, const std::string& database,
                   const std::vector<GroupSummary>& groups) {
    JsonValue result = JsonValue::object();
    result.set("serial", serial);
    result.set("database", database);
    JsonValue::Array list;
    for (const GroupSummary& g : groups) {
        JsonValue group = JsonValue::object();
        group.set("group", g.group);
        group.set("intervalSeconds", static_cast<int64_t>(g.interval.count()));
        // Same source as in the text form: "setup" or "median spacing".
        group.set("intervalFrom", g.intervalGiven ? "setup" : "median spacing");
        JsonValue::Array gaps;
        for (const RecordGap& gap : g.gaps) {
            JsonValue one = JsonValue::object();
            one.set("from", isoTime(gap.from));
            one.set("to", isoTime(gap.to));
            one.set("missing", static_cast<int64_t>(missingRecords(gap, g.interval)));
            gaps.emplace_back(std::move(one));
        }
        group.set("gaps", std::move(gaps));
        list.emplace_back(std::move(group));
    }
    result.set("groups", std::move(list));
    return result;
}

}  // namespace

int RunStoredRecords(CommandContext& c) {
    // Checked before anything else, so a conflicting command line never opens the database.
    if (c.args.has("--csv") && (c.args.has("--json") || c.args.has("--gaps"))) {
        return WrongUse(c, kCommand, "--csv excludes --json and --gaps");
    }
    StoredRecordQuery query;
    const auto serial = ChosenSerial(c, "nothing read.");
    // A missing --serial also ends here, with no message from ChosenSerial.
    if (!serial) return kExitUsage;
    query.serial = *serial;
    // Groups 1 to 16, read through WholeNumber.
    if (const auto group = c.args.value("--group")) query.group = WholeNumber(*group, 1, 16);
    // --since passes false and --until true as the endOfDay argument of loggerTimeBound; that flag
    // also picks which end of the query the bound fills.
    for (const auto& [flag, endOfDay] : {std::pair{"--since", false}, std::pair{"--until", true}}) {
        const auto text = c.args.value(flag);
        if (!text) continue;
        const auto bound = loggerTimeBound(*text, endOfDay);
        if (!bound) {
            return WrongUse(c, kCommand,
                            std::string(flag) +
                                " is a date (2026-03-01) or a time on the logger's clock "
                                "(2026-03-01T10:00:00)");
        }
        (endOfDay ? query.until : query.since) = bound;
    }
    const auto address = ChosenAddress(c);
    if (!address) return kExitUsage;
    RecordStore store(*address, true);
    // Null means the store could not be read (kExitFile); an empty list means the logger is
    // unknown (kExitNotFound). Both are checked before any CSV file is opened.
    const auto held = store.groups(*serial);
    if (!held) {
        c.err << kCommand << ": " << store.lastError() << std::endl;
        return kExitFile;
    }
    const std::string name = "logger " + *serial + " in " + address->describe();
    if (held->empty()) {
        c.err << kCommand << ": " << address->describe() << " holds no records of logger "
              << *serial << std::endl;
        return kExitNotFound;
    }
    if (const auto csv = c.args.value("--csv")) return WriteStoredCsv(c, store, query, *csv);

    // The logger's own logging interval judges the gaps where a download recorded it.
    const auto interval = store.loggingInterval(*serial);
    GroupSummaryBuilder summary;
    long long count = 0;
    // The callback always returns true, so every matching record is summarised.
    const bool read = store.forEach(query, [&](const StoredRecord& s) {
        summary.add(s.record);
        ++count;
        return true;
    });
    if (!read) {
        c.err << kCommand << ": " << store.lastError() << std::endl;
        return kExitFile;
    }
    const auto groups = summary.finish(interval);
    const bool json = c.args.has("--json");
    if (c.args.has("--gaps")) {
        if (json) {
            *c.out << GapsJson(*serial, address->describe(), groups).dump() << '\n';
        } else {
            *c.out << GapsText(name, groups);
        }
        *c.out << std::flush;
        return kExitDone;
    }
    RecordFileOverview overview;
    overview.recordCount = static_cast<std::size_t>(count);
    // Each stored record counts as exactly one line, so the line count is set to the record count.
    overview.lineCount = overview.recordCount;
    *c.out << (json ? summaryJson(name, overview, groups) : summaryText(name, overview, groups))
           << std::flush;
    return kExitDone;
}

}  // namespace kv::cli

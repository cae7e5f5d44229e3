/*
 * Runs the history command: without words it lists entries as text, CSV or JSON, filtered by
 * logger, group, kind and time; the words push, verify and certificate pick the other forms. A
 * listing builds a query from the flags, opens the chosen database, and streams entries through
 * forEach into a buffer that is written out in chunks, then reports entries still waiting in the
 * journal. Push first empties the server's journal into it, then copies the local database's
 * entries across. Verify loads every logger's chain hashes, then checks each entry in written
 * order against its own logger's set.
 */
#include "cli/HistoryCommands.h"

#include <QDateTime>
#include <QTimeZone>
#include <cstdio>
#include <map>

#include "cli/ExitCodes.h"
#include "cli/HistoryCertificateCommand.h"
#include "cli/HistoryJson.h"
#include "history/EntryHash.h"
#include "qthistory/EntryJson.h"
#include "qthistory/OpenHistoryStore.h"
#include "qthistory/SqlHistoryStore.h"

namespace kv::cli {

namespace {

// A listing is written out in pieces of about this size, so memory stays flat.
constexpr size_t kOutputChunk = 1 << 16;

// Quotes only a field holding a comma, quote, CR or LF, doubling inner quotes: a"b,c becomes
// "a""b,c"; any other text is returned unchanged.
std::string CsvField(std::string text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string out = "\"";
    for (const char ch : text) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

// An absent value gives an empty field, so a calibration without R2 shows a blank column rather
// than 0.
std::string Optional(const std::optional<double>& v) {
    return v ? JsonNumber(*v) : std::string();
}

// What an entry is about, in a few words, for the text and CSV listings.
std::string Summary(const history::Entry& e) {
    if (const auto* c = std::get_if<history::Calibration>(&e.detail)) {
        // An incomplete calibration ends "... order 1 INCOMPLETE (4 lines)"; a complete one has
        // neither the word nor the count.
        std::string text = "group " + std::to_string(c->group) + " gain " +
                           std::to_string(c->gain) + " " + c->method + " order " +
                           std::to_string(c->order) + (c->complete ? "" : " INCOMPLETE (") +
                           (c->complete ? "" : std::to_string(c->linesAccepted) + " lines)");
        if (c->r2) text += " R2 " + JsonNumber(*c->r2);
        return text;
    }
    if (const auto* d = std::get_if<history::Download>(&e.detail)) {
        return d->mode + " " + std::to_string(d->records) + " records to " + d->file + " sha256 " +
               d->sha256;
    }
    if (const auto* u = std::get_if<history::Upgrade>(&e.detail)) {
        return u->image + ": " + u->result + " (from " + u->firmwareBefore + ")";
    }
    // Any detail that is not one of the three above is read as a settings load; std::get throws if
    // it holds something else.
    const auto& s = std::get<history::SettingsLoad>(e.detail);
    return s.file + ": " + std::to_string(s.lines) + " lines";
}

// 23 fixed columns, then 2 stages × 4 gains × 4 orders × (hex, value) = 64 named like
// before_g1_o0_hex, then the two hashes: 89 in all.
std::string CsvHeader() {
    std::string header =
        "id,time,kind,serial,firmware,operator,host,program,programVersion,group,title,units,"
        "gain,method,order,forced,forcedReading,forcedValue,r2,standardError,complete,"
        "linesAccepted,summary";
    for (const char* stage : {"before", "after"}) {
        for (int g = 1; g <= 4; ++g) {
            for (int o = 0; o <= 3; ++o) {
                const std::string name =
                    std::string(stage) + "_g" + std::to_string(g) + "_o" + std::to_string(o);
                header += "," + name + "_hex," + name + "_value";
            }
        }
    }
    return header + ",previousHash,hash\n";
}

// Fields must follow CsvHeader's order; entries other than calibrations leave the calibration
// columns empty.
std::string CsvLine(const history::Entry& e) {
    std::string line = e.id + "," + e.time + "," + history::KindName(e.kind()) + "," +
                       CsvField(Latin1ToUtf8(e.serial)) + "," + CsvField(e.firmware) + "," +
                       CsvField(e.operatorName) + "," + CsvField(e.host) + "," +
                       CsvField(e.program) + "," + CsvField(e.programVersion) + ",";
    const auto* c = std::get_if<history::Calibration>(&e.detail);
    if (c != nullptr) {
        line += std::to_string(c->group) + "," + CsvField(Latin1ToUtf8(c->title)) + "," +
                CsvField(Latin1ToUtf8(c->units)) + "," + std::to_string(c->gain) + "," +
                CsvField(c->method) + "," + std::to_string(c->order) + "," +
                (c->forced ? "yes" : "no") + "," +
                (c->forcedThrough ? JsonNumber(c->forcedThrough->reading) : "") + "," +
                (c->forcedThrough ? JsonNumber(c->forcedThrough->value) : "") + "," +
                Optional(c->r2) + "," + Optional(c->standardError) + "," +
                (c->complete ? "yes" : "no") + "," + std::to_string(c->linesAccepted) + ",";
    } else {
        line += ",,,,,,,,,,,,,";
    }
    line += CsvField(Summary(e));
    for (int stage = 0; stage < 2; ++stage) {
        for (size_t i = 0; i < 16; ++i) {
            if (c == nullptr) {
                line += ",,";
                continue;
            }
            const history::Coefficient& k = stage == 0 ? c->before[i] : c->after[i];
            // A coefficient with no hex also gets an empty value, so one never read does not show
            // as 0.
            line += "," + k.hex + "," + (k.hex.empty() ? "" : JsonNumber(k.value));
        }
    }
    return line + "," + e.previousHash + "," + e.hash + "\n";
}

std::string TextLine(const history::Entry& e) {
    // Fields are separated by two spaces; the serial is converted from the logger's Latin-1.
    return e.time + "  " + history::KindName(e.kind()) + "  " + Latin1ToUtf8(e.serial) + "  " +
           Summary(e) + "  " + e.operatorName + "  " + e.id + "\n";
}

// "2026-03-01" or a time "2026-03-01T10:00:00Z" (or with an offset) as the stored UTC text. A
// date alone in --until means the end of that day: "until March 31" includes March 31.
std::optional<std::string> TimeBound(const std::string& text, bool endOfDay) {
    const QString value = QString::fromStdString(text);
    QDateTime time;
    const QDate day = QDate::fromString(value, Qt::ISODate);
    // The length test keeps the whole-day path to a bare date. Example: --until 2026-03-31 becomes
    // 2026-04-01T00:00:00.000Z, while --since 2026-03-01 becomes 2026-03-01T00:00:00.000Z.
    if (day.isValid() && value.size() == 10) {
        time = QDateTime(endOfDay ? day.addDays(1) : day, QTime(0, 0), Qt::UTC);
    } else {
        time = QDateTime::fromString(value, Qt::ISODateWithMs);
    }
    if (!time.isValid()) return std::nullopt;
    // A time with an offset is turned to UTC, so 2026-03-01T10:00:00+02:00 gives
    // 2026-03-01T08:00:00.000Z, in the same fixed-width form with milliseconds.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
}

// Where entries of this database wait, said after a listing that does not replay them.
void TellJournal(CommandContext& c, JournalledStore& store) {
    const int waiting = store.journalled();
    // Silent when nothing waits; otherwise "1 entry" or "n entries".
    if (waiting == 0) return;
    c.err << "keldervox-cli: history: " << waiting << (waiting == 1 ? " entry" : " entries")
          << " recorded while the database could not "
          << "be written wait in " << store.journalPath()
          << "; the next entry recorded into it, or history push, writes them." << std::endl;
}

std::unique_ptr<JournalledStore> OpenForReading(CommandContext& c, std::string& error) {
    return OpenHistoryStore(ChosenDatabase(c.args.value("--database")), error, false);
}

int Push(CommandContext& c) {
    const std::optional<std::string> target = c.args.value("--database");
    if (!target) return WrongUse(c, "history push", "--database names the server to push to");
    std::string error;
    const std::optional<DatabaseAddress> to = ParseDatabaseAddress(*target, error);
    const std::optional<DatabaseAddress> from =
        ParseDatabaseAddress(c.args.value("--local").value_or(DefaultHistoryFile()), error);
    if (!to || !from) return WrongUse(c, "history push", error);
    // The entries that waited in the journal of this database go to it as well: a push writes
    // to it.
    JournalledStore server(std::make_unique<SqlHistoryStore>(*to), JournalFileFor(*to),
                           to->identity());
    // The journal goes first; if it cannot be written, nothing from the local file is sent. Its
    // notice is printed even when the flush succeeds.
    const std::optional<int> journalled = server.flushJournal();
    if (!server.notice().empty())
        c.err << "keldervox-cli: history push: " << server.notice() << std::endl;
    if (!journalled) {
        c.err << "keldervox-cli: history push: " << server.lastError() << std::endl;
        return kExitFile;
    }
    SqlHistoryStore local(*from, false);
    // The cast holds because the server store was built just above with a SqlHistoryStore inside.
    auto& remote = static_cast<SqlHistoryStore&>(server.inner());
    const std::optional<int> sent = PushHistory(local, remote, error);
    if (!sent) {
        c.err << "keldervox-cli: history push: " << error << std::endl;
        return kExitFile;
    }
    JsonValue result = JsonValue::object();
    // Both counts are reported together: 3 journalled and 10 pushed give "sent": 13.
    result.set("sent", *sent + *journalled);
    result.set("database", to->describe());
    *c.out << (c.args.has("--json") ? result.dump() + "\n" : result.text()) << std::flush;
    return kExitDone;
}

// history verify: every chain of the database, in the order the entries were written.
int Verify(CommandContext& c) {
    std::string error;
    const std::optional<DatabaseAddress> address =
        ParseDatabaseAddress(ChosenDatabase(c.args.value("--database")), error);
    if (!address) return WrongUse(c, "history verify", error);
    SqlHistoryStore store(*address, false);
    // Every logger's hash set is read before any entry is checked, so each check is a set lookup;
    // a read failure ends with kExitFile before anything reaches the output.
    const auto serials = store.serials();
    if (!serials) {
        c.err << "keldervox-cli: history verify: " << store.lastError() << std::endl;
        return kExitFile;
    }
    std::map<std::string, std::set<std::string>> hashes;
    for (const std::string& serial : *serials) {
        auto found = store.chainHashes(serial);
        if (!found) {
            c.err << "keldervox-cli: history verify: " << store.lastError() << std::endl;
            return kExitFile;
        }
        hashes[serial] = std::move(*found);
    }
    long long checked = 0;
    JsonValue::Array failures;
    std::map<std::string, std::string> heads;
    std::string firstFailure;
    // The callback always returns true, so the walk goes on past failures. heads is overwritten
    // per serial, leaving each logger's last written hash.
    const bool read = store.forEachWritten([&](const history::Entry& e) {
        ++checked;
        heads[e.serial] = e.hash;
        // operator[] gives an empty set for a serial missing from serials, so that entry finds
        // none of its hashes there.
        const auto& known = hashes[e.serial];
        const auto why = history::EntryFailure(
            e, [&known](const std::string& hash) { return known.contains(hash); });
        if (!why) return true;
        // Only the first failure is written to the error stream; every failure goes into the
        // result.
        if (firstFailure.empty()) {
            firstFailure = "entry " + e.id + " (logger " + Latin1ToUtf8(e.serial) + ", " + e.time +
                           ") fails verification: " + *why + ".";
        }
        JsonValue failure = JsonValue::object();
        failure.set("id", e.id);
        failure.set("serial", Latin1ToUtf8(e.serial));
        failure.set("time", e.time);
        failure.set("reason", *why);
        failures.push_back(std::move(failure));
        return true;
    });
    if (!read) {
        c.err << "keldervox-cli: history verify: " << store.lastError() << std::endl;
        return kExitFile;
    }
    JsonValue chains = JsonValue::object();
    for (const auto& [serial, head] : heads) chains.set(Latin1ToUtf8(serial), head);
    JsonValue result = JsonValue::object();
    result.set("database", address->describe());
    result.set("checked", static_cast<int64_t>(checked));
    result.set("failed", static_cast<int64_t>(failures.size()));
    result.set("failures", std::move(failures));
    // The last hash of each logger's chain: written down elsewhere, it shows later that nothing
    // before it was rewritten.
    result.set("chains", std::move(chains));
    *c.out << (c.args.has("--json") ? result.dump() + "\n" : result.text()) << std::flush;
    // The report is written even when entries fail; kExitAttention then tells a script that some
    // did.
    if (firstFailure.empty()) return kExitDone;
    c.err << "keldervox-cli: history verify: " << firstFailure << std::endl;
    return kExitAttention;
}

// history certificate ID OUT.pdf: the certificate of one calibration entry.
int Certificate(CommandContext& c) {
    const auto& words = c.args.positionals;
    // The words include "certificate" itself: certificate ID OUT.pdf is three.
    if (words.size() != 3) {
        return WrongUse(c, "history certificate", "give the entry's ID and the PDF file");
    }
    std::string error;
    const auto store = OpenForReading(c, error);
    if (!store) return WrongUse(c, "history", error);
    const int code = HistoryCertificate(*store, words[1], words[2], c.result, c.err);
    // Only success is printed here; HistoryCertificate has already written the reason for any
    // refusal.
    if (code == kExitDone) {
        *c.out << (c.args.has("--json") ? c.result.dump() + "\n" : c.result.text()) << std::flush;
    }
    return code;
}

}  // namespace

int RunHistory(CommandContext& c) {
    if (!c.args.positionals.empty()) {
        const std::string& word = c.args.positionals[0];
        const size_t n = c.args.positionals.size();
        // push and verify take no further words; certificate checks its own count.
        if (word == "push" && n == 1) return Push(c);
        if (word == "verify" && n == 1) return Verify(c);
        if (word == "certificate") return Certificate(c);
        return WrongUse(c, "history",
                        "the words it takes are push, verify, or certificate ID OUT.pdf");
    }
    if (c.args.has("--json") && c.args.has("--csv")) {
        return WrongUse(c, "history", "--json and --csv exclude each other");
    }
    HistoryQuery query;
    query.serial = c.args.value("--serial");
    if (const auto group = c.args.value("--group")) query.group = WholeNumber(*group, 1, 16);
    if (const auto kind = c.args.value("--kind")) {
        query.kind = history::KindFromName(*kind);
        if (!query.kind) {
            return WrongUse(c, "history", "--kind is calibration, download, upgrade or load");
        }
    }
    // Each bound is checked and stored in turn; --until uses the end-of-day reading of a bare
    // date.
    for (const auto& [flag, endOfDay] : {std::pair{"--since", false}, std::pair{"--until", true}}) {
        const auto text = c.args.value(flag);
        if (!text) continue;
        const auto bound = TimeBound(*text, endOfDay);
        if (!bound) {
            return WrongUse(c, "history",
                            std::string(flag) +
                                " is a date (2026-03-01) or a time "
                                "(2026-03-01T10:00:00Z)");
        }
        (endOfDay ? query.until : query.since) = bound;
    }
    std::string error;
    const auto store = OpenForReading(c, error);
    if (!store) return WrongUse(c, "history", error);
    std::ostream& out = *c.out;
    const bool json = c.args.has("--json");
    const bool csv = c.args.has("--csv");
    std::string text;
    // A JSON listing opens its wrapper at once and separates entries with ", "; a CSV listing
    // starts with its header row.
    if (json) text = "{\"entries\": [";
    if (csv) text = CsvHeader();
    bool first = true;
    bool flushed = false;
    const bool read = store->forEach(query, [&](const history::Entry& e) {
        if (json) {
            if (!first) text += ", ";
            AppendEntryJson(text, e);
        } else {
            text += csv ? CsvLine(e) : TextLine(e);
        }
        first = false;
        // Once the buffer holds 64 KiB (1 << 16 bytes) it is written and cleared; flushed records
        // that output has begun.
        if (text.size() >= kOutputChunk) {
            out << text;
            text.clear();
            flushed = true;
        }
        return true;
    });
    if (!read) {
        // What was listed stands, as a whole JSON object; the script learns from the exit code
        // that it is not all. Nothing listed: only the error.
        if (!json || flushed) out << text << (json ? "]}\n" : "") << std::flush;
        c.err << "keldervox-cli: history: " << store->lastError() << std::endl;
        return kExitFile;
    }
    if (json) text += "]}\n";
    out << text << std::flush;
    // The journal notice follows only a listing that was read to its end.
    TellJournal(c, *store);
    return kExitDone;
}

}  // namespace kv::cli

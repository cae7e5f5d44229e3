#include "cli/HistoryCommands.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>
#include <cstdio>

#include "cli/ExitCodes.h"
#include "cli/HistoryCertificateCommand.h"
#include "qthistory/EntryJson.h"
#include "qthistory/OpenHistoryStore.h"
#include "qthistory/SqlHistoryStore.h"

namespace kv::cli {

namespace {

constexpr double kLargestExactWhole = 9007199254740992.0;  // 2^53

JsonValue FromQt(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Bool:
            return v.toBool();
        case QJsonValue::Double: {
            const double d = v.toDouble();
            if (std::trunc(d) == d && std::fabs(d) < kLargestExactWhole) {
                return static_cast<int64_t>(d);
            }
            return d;
        }
        case QJsonValue::String:
            return v.toString().toStdString();
        case QJsonValue::Array: {
            JsonValue::Array items;
            for (const QJsonValue& item : v.toArray()) items.push_back(FromQt(item));
            return items;
        }
        case QJsonValue::Object: {
            JsonValue o = JsonValue::object();
            const QJsonObject object = v.toObject();
            for (auto it = object.begin(); it != object.end(); ++it) {
                o.set(it.key().toStdString(), FromQt(it.value()));
            }
            return o;
        }
        default:
            return {};
    }
}

std::string CsvField(std::string text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string out = "\"";
    for (const char ch : text) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

std::string Number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// What an entry is about, in a few words, for the text and CSV listings.
std::string Summary(const history::Entry& e) {
    if (const auto* c = std::get_if<history::Calibration>(&e.detail)) {
        std::string text = "group " + std::to_string(c->group) + " gain " +
                           std::to_string(c->gain) + " " + c->method + " order " +
                           std::to_string(c->order) + (c->complete ? "" : " INCOMPLETE (") +
                           (c->complete ? "" : std::to_string(c->linesAccepted) + " lines)");
        if (c->r2) text += " R2 " + Number(*c->r2);
        return text;
    }
    if (const auto* d = std::get_if<history::Download>(&e.detail)) {
        return d->mode + " " + std::to_string(d->records) + " records to " + d->file + " sha256 " +
               d->sha256;
    }
    if (const auto* u = std::get_if<history::Upgrade>(&e.detail)) {
        return u->image + ": " + u->result + " (from " + u->firmwareBefore + ")";
    }
    const auto& s = std::get<history::SettingsLoad>(e.detail);
    return s.file + ": " + std::to_string(s.lines) + " lines";
}

void PrintCsv(std::ostream& out, const std::vector<history::Entry>& entries) {
    out << "id,time,kind,serial,firmware,operator,summary\n";
    for (const history::Entry& e : entries) {
        out << e.id << "," << e.time << "," << history::KindName(e.kind()) << ","
            << CsvField(e.serial) << "," << CsvField(e.firmware) << "," << CsvField(e.operatorName)
            << "," << CsvField(Summary(e)) << "\n";
    }
}

void PrintText(std::ostream& out, const std::vector<history::Entry>& entries) {
    for (const history::Entry& e : entries) {
        out << e.time << "  " << history::KindName(e.kind()) << "  " << e.serial << "  "
            << Summary(e) << "  " << e.operatorName << "  " << e.id << "\n";
    }
}

int Push(CommandContext& c) {
    const std::optional<std::string> target = c.args.value("--database");
    if (!target) return WrongUse(c, "history push", "--database names the server to push to");
    std::string error;
    const std::optional<DatabaseAddress> to = ParseDatabaseAddress(*target, error);
    const std::optional<DatabaseAddress> from =
        ParseDatabaseAddress(c.args.value("--local").value_or(DefaultHistoryFile()), error);
    if (!to || !from) return WrongUse(c, "history push", error);
    // Entries that waited in the journal for a database go to this one as well.
    JournalledStore server(std::make_unique<SqlHistoryStore>(*to), DefaultJournalFile());
    const std::optional<int> journalled = server.flushJournal();
    if (!journalled) {
        c.err << "history push: " << server.lastError() << std::endl;
        return kExitFile;
    }
    SqlHistoryStore local(*from);
    auto& remote = static_cast<SqlHistoryStore&>(server.inner());
    const std::optional<int> sent = PushHistory(local, remote, error);
    if (!sent) {
        c.err << "history push: " << error << std::endl;
        return kExitFile;
    }
    JsonValue result = JsonValue::object();
    result.set("sent", *sent + *journalled);
    result.set("database", to->describe());
    *c.out << (c.args.has("--json") ? result.dump() + "\n" : result.text()) << std::flush;
    return kExitDone;
}

// history certificate ID OUT.pdf: the certificate of one calibration entry.
int Certificate(CommandContext& c) {
    const auto& words = c.args.positionals;
    if (words.size() != 3) {
        return WrongUse(c, "history certificate", "give the entry's ID and the PDF file");
    }
    std::string error;
    const auto store = OpenHistoryStore(ChosenDatabase(c.args.value("--database")), error);
    if (!store) return WrongUse(c, "history", error);
    const int code = HistoryCertificate(*store, words[1], words[2], c.result, c.err);
    if (code == kExitDone) {
        *c.out << (c.args.has("--json") ? c.result.dump() + "\n" : c.result.text()) << std::flush;
    }
    return code;
}

}  // namespace

int RunHistory(CommandContext& c) {
    if (!c.args.positionals.empty()) {
        if (c.args.positionals[0] == "push" && c.args.positionals.size() == 1) return Push(c);
        if (c.args.positionals[0] == "certificate") return Certificate(c);
        return WrongUse(c, "history", "the words it takes are push, or certificate ID OUT.pdf");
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
    std::string error;
    const auto store = OpenHistoryStore(ChosenDatabase(c.args.value("--database")), error);
    if (!store) return WrongUse(c, "history", error);
    const auto entries = store->list(query);
    if (!entries) {
        c.err << "history: " << store->lastError() << std::endl;
        return kExitFile;
    }
    std::ostream& out = *c.out;
    if (c.args.has("--csv")) {
        PrintCsv(out, *entries);
    } else if (c.args.has("--json")) {
        JsonValue::Array items;
        items.reserve(entries->size());
        for (const history::Entry& e : *entries) items.push_back(FromQt(history::ToJson(e)));
        JsonValue top = JsonValue::object();
        top.set("entries", std::move(items));
        out << top.dump() << "\n";
    } else {
        PrintText(out, *entries);
    }
    out << std::flush;
    return kExitDone;
}

}  // namespace kv::cli

#include "cli/RecordsCommands.h"

#include <QCoreApplication>
#include <filesystem>

#include "cli/ExitCodes.h"
#include "cli/Progress.h"
#include "cli/Session.h"
#include "cli/StoredRecordsCommands.h"
#include "front/RememberedFolders.h"
#include "records/RecordReport.h"

namespace kv::cli {

namespace {

// The caution panel's text without its closing line break.
std::string CautionText(const Form& f) {
    std::string text = f.txtClrCaution.text;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    return text;
}

// The data file could not be written: the lines go to a partial file beside it or, failing that,
// in the temporary folder, and the command says where.
int KeepHeldRecords(CommandContext& c, RecordDownload& download, const std::string& file) {
    if (const auto partial = download.WriteHeldBesideOrInTemporaryFolder()) {
        c.err << "download: " << file << " could not be written; the " << download.DownloadCount
              << (download.DownloadCount == 1 ? " line" : " lines") << " received are in "
              << *partial << std::endl;
        c.result.set("file", *partial);
        c.result.set("lines", static_cast<int64_t>(download.DownloadCount));
        return kExitFile;
    }
    c.err << "download: " << file << " could not be written, nor a partial file beside it or "
          << "in the temporary folder; the " << download.DownloadCount << " lines are lost"
          << std::endl;
    return kExitFile;
}

std::string Lines(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " line" : " lines");
}

JsonValue NumbersOf(const LineList& lines) {
    JsonValue::Array numbers;
    for (const std::size_t n : lines.listed) numbers.emplace_back(static_cast<int64_t>(n));
    return numbers;
}

// Without FILE: the name the records tab offers, in the window's default folder (the program's
// folder where the user may write there, else the documents folder's "Keldervox").
std::string DefaultDownloadFile(Engine& e) {
    const QString folder = DefaultFilesFolderHere(QCoreApplication::applicationDirPath());
    return DefaultDataFileName(folder.toStdString(), e.clock.now());
}

}  // namespace

int RunRecords(CommandContext& c) {
    const auto& words = c.args.positionals;
    if (!words.empty() && words[0] == "import") return RunRecordsImport(c);
    const bool stored = c.args.has("--serial");
    if (words.empty() && !stored) {
        return WrongUse(c, "records", "give a record FILE, or --serial S for the database's");
    }
    if (stored && !words.empty()) {
        return WrongUse(c, "records",
                        "FILE and --serial exclude each other (records import FILE "
                        "--serial S adds a file to the database)");
    }
    if (stored) return RunStoredRecords(c);
    if (words.size() > 1) return WrongUse(c, "records", "wrong number of arguments");
    for (const char* flag : {"--database", "--group", "--since", "--until", "--gaps"}) {
        if (c.args.has(flag)) {
            return WrongUse(c, "records",
                            std::string(flag) +
                                " is for the database's records "
                                "(with --serial S)");
        }
    }
    RecordsReportRequest request;
    request.file = c.args.positionals.at(0);
    if (const auto csv = c.args.value("--csv")) request.csv = *csv;
    request.json = c.args.has("--json");
    // The report is the same text the records viewer's summary is made from; it prints itself.
    switch (runRecordsReport(request, *c.out, c.err)) {
        case ReportOutcome::Done:
            return kExitDone;
        case ReportOutcome::DoneWithUnreadable:
            return kExitAttention;
        case ReportOutcome::WrongUse:
            return kExitUsage;
        case ReportOutcome::FileError:
            break;
    }
    return kExitFile;
}

int ReportDownloadEnd(const RecordDownload& download, const std::string& file, int waitCode,
                      JsonValue& result, std::ostream& err) {
    using State = RecordDownload::State;
    const State state = download.state();
    if (state != State::Saved && state != State::Partial) {
        if (waitCode != kExitDone) return waitCode;
        // The logger never took the DLD line; the transmitter's box said so.
        return kExitNoLogger;
    }
    const std::string& where = download.writtenTo();
    result.set("file", where);
    if (download.keptBeside()) result.set("target", file);
    result.set("lines", static_cast<int64_t>(download.DownloadCount));
    result.set("unreadableLines", static_cast<int64_t>(download.damagedCount()));
    result.set("damagedLines", NumbersOf(download.damagedLines()));
    if (download.droppedCount() > 0) {
        result.set("droppedLines", static_cast<int64_t>(download.droppedCount()));
    }
    if (download.comparesReads()) {
        result.set("verified", download.verified());
        result.set("unsettledLines", NumbersOf(download.unsettledLines()));
    }

    const LineList& damaged = download.damagedLines();
    if (!damaged.empty()) {
        err << "download: " << Lines(damaged.count) << " of " << where
            << (damaged.count == 1 ? " does" : " do")
            << " not read as records: " << (damaged.count == 1 ? "line " : "lines ")
            << LineListText(damaged) << std::endl;
    }
    if (download.droppedCount() > 0) {
        err << "download: " << Lines(download.droppedCount()) << " longer than any record dropped"
            << std::endl;
    }
    const LineList& unsettled = download.unsettledLines();
    if (!unsettled.empty()) {
        err << "download: " << Lines(unsettled.count) << " of " << where
            << (unsettled.count == 1 ? " is" : " are")
            << " not confirmed by a second read (written as the last read gave "
            << (unsettled.count == 1 ? "it" : "them")
            << "): " << (unsettled.count == 1 ? "line " : "lines ") << LineListText(unsettled)
            << std::endl;
    }
    if (state == State::Partial) {
        err << "download: cut short; the " << Lines(download.DownloadCount) << " received "
            << (download.DownloadCount == 1 ? "is" : "are") << " in " << where;
        if (download.keptBeside()) err << "; " << file << " was left as it was";
        err << std::endl;
        // The logger stopped answering or went away (3), or a signal (130).
        return waitCode == kExitDone ? kExitNoLogger : waitCode;
    }
    if (waitCode != kExitDone) return waitCode;
    const bool needsALook = download.damagedCount() > 0 || !unsettled.empty();
    return needsALook ? kExitAttention : kExitDone;
}

int RunDownload(CommandContext& c) {
    Session& s = *c.session;
    Engine& e = s.engine();
    RecordDownload& download = e.records.download;
    const std::string file =
        c.args.positionals.empty() ? DefaultDownloadFile(e) : c.args.positionals.at(0);

    DownloadMode mode = DownloadMode::AllAsStored;
    int group = 0;
    if (c.args.has("--sequential") && c.args.has("--group")) {
        return WrongUse(c, "download", "--sequential and --group exclude each other");
    }
    if (c.args.has("--sequential")) mode = DownloadMode::Sequentially;
    if (const auto text = c.args.value("--group")) {
        const auto n = WholeNumber(*text, 1, kGroupCount);
        if (!n) return WrongUse(c, "download", "--group is a group number from 1 to 16");
        mode = DownloadMode::SelectedGroup;
        group = *n;
    }
    const bool verify = c.args.has("--verify");

    download.offersSaveButton = false;
    // The tab filled in and "DOWNLOAD" pressed: the name rule, the writability test and the
    // question about an existing file come first, each with the window's message.
    bool requested = false;
    if (const int code = s.act([&] {
            requested = download.StartDownload(file, mode, group, c.args.has("--append"), verify);
        })) {
        return code;
    }
    // A name the window refuses says so in its box; whatever its title, it is a file's fault.
    if (!requested) return kExitFile;
    if (verify) {
        c.err << "download: the records are read twice and compared, which takes about twice as "
                 "long (three times where the two reads differ)"
              << std::endl;
    }

    using State = RecordDownload::State;
    Progress progress(c.err, s.drive().errorIsTerminal(), "download");
    std::size_t seen = 0;
    // A signal ends the wait; the records that arrived are kept below, as after a time-out.
    s.onInterrupt = [](int) { return kExitInterrupted; };
    const int code = s.runUntil([&] {
        if (download.DownloadCount != seen) {
            seen = download.DownloadCount;
            s.keepAlive();
            const std::string read = download.ReadText();
            progress.count(static_cast<long long>(seen), read.empty() ? "lines" : "lines, " + read);
        }
        const State state = download.state();
        return state != State::Requested && state != State::Collecting;
    });
    s.onInterrupt = nullptr;
    progress.finishCount(static_cast<long long>(download.DownloadCount), "lines");
    // Cut short (time limit, signal, or a box that ended the wait): the logger's stream is
    // stopped with Ctrl-C, so that it is ready at once, and what arrived is kept, as the
    // window's cancel with "Yes" does, but never over a file with content.
    if (code != kExitDone && download.state() == State::Collecting) {
        s.act([&download] { download.StopAndSave(); });
    }
    if (download.state() == State::Held) return KeepHeldRecords(c, download, file);
    const int ended = ReportDownloadEnd(download, file, code, c.result, c.err);
    if (!c.args.has("--import")) return ended;
    return ImportDownloaded(c, ended);
}

int RunDeleteRecords(CommandContext& c) {
    Session& s = *c.session;
    Engine& e = s.engine();
    // "DELETE Keldervox's Records" on the tab opens the caution panel; its "DELETE" is the
    // answer --yes gives, and nothing else deletes.
    if (const int code = s.act([&e] { e.records.CLEAR_Click(); })) return code;
    Dialogs::Answer answer = Dialogs::Answer::Cancel;
    if (const int code = s.act([&] {
            answer =
                e.Msg(CautionText(e.form), {}, Dialogs::Buttons::OkCancel, Dialogs::Icon::Warning);
            if (answer != Dialogs::Answer::Ok) e.records.butCancelClrRec_Click();
        })) {
        return code;
    }
    std::vector<std::string> sent;
    if (const int code = s.send([&e] { e.records.butDoClrRec_Click(); }, sent)) return code;
    if (sent.empty() || sent.back() != "CSD") return kExitNoLogger;
    c.result.set("sent", sent.back());
    return kExitDone;
}

}  // namespace kv::cli

#include "cli/RecordsCommands.h"

#include <QCoreApplication>
#include <filesystem>

#include "cli/ExitCodes.h"
#include "cli/Progress.h"
#include "cli/Session.h"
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

// The data file could not be written: the lines go to FILE.partial beside it or, failing that,
// to the temporary folder, and the command says where.
int KeepHeldRecords(CommandContext& c, RecordDownload& download, const std::string& file) {
    if (const auto partial = download.WriteHeldBesideOrInTemporaryFolder()) {
        c.err << "download: " << file << " could not be written; the " << download.DownloadCount
              << (download.DownloadCount == 1 ? " line" : " lines") << " received are in "
              << *partial << std::endl;
        c.result.set("file", *partial);
        c.result.set("lines", static_cast<int64_t>(download.DownloadCount));
        return kExitFile;
    }
    c.err << "download: " << file << " could not be written, nor a .partial file beside it or "
          << "in the temporary folder; the " << download.DownloadCount << " lines are lost"
          << std::endl;
    return kExitFile;
}

// Without FILE: the name the records tab offers, in the window's default folder (the program's
// folder where the user may write there, else the documents folder's "Keldervox").
std::string DefaultDownloadFile(Engine& e) {
    const QString folder = DefaultFilesFolderHere(QCoreApplication::applicationDirPath());
    return DefaultDataFileName(folder.toStdString(), e.clock.now());
}

}  // namespace

int RunRecords(CommandContext& c) {
    RecordsReportRequest request;
    request.file = c.args.positionals.at(0);
    if (const auto csv = c.args.value("--csv")) request.csv = *csv;
    request.json = c.args.has("--json");
    // The report is the same text the records viewer's summary is made from; it prints itself.
    switch (runRecordsReport(request, *c.out, c.err)) {
        case ReportOutcome::Done:
            return kExitDone;
        case ReportOutcome::WrongUse:
            return kExitUsage;
        case ReportOutcome::FileError:
            break;
    }
    return kExitFile;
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

    download.offersSaveButton = false;
    // The tab filled in and "DOWNLOAD" pressed: the name rule, the writability test and the
    // question about an existing file come first, each with the window's message.
    bool requested = false;
    if (const int code = s.act([&] {
            requested = download.StartDownload(file, mode, group, c.args.has("--append"));
        })) {
        return code;
    }
    // A name the window refuses says so in its box; whatever its title, it is a file's fault.
    if (!requested) return kExitFile;

    using State = RecordDownload::State;
    Progress progress(c.err, s.drive().errorIsTerminal(), "download");
    std::size_t seen = 0;
    // A signal ends the wait; the records that arrived are kept below, as after a time-out.
    s.onInterrupt = [](int) { return kExitInterrupted; };
    const int code = s.runUntil([&] {
        if (download.DownloadCount != seen) {
            seen = download.DownloadCount;
            s.keepAlive();
            progress.count(static_cast<long long>(seen), "lines");
        }
        const State state = download.state();
        return state != State::Requested && state != State::Collecting;
    });
    s.onInterrupt = nullptr;
    progress.finishCount(static_cast<long long>(download.DownloadCount), "lines");
    // Cut short (time limit, signal, or a box that ended the wait): the logger's stream is
    // stopped with Ctrl-C, so that it is ready at once, and what arrived is written, as the
    // window's cancel with "Yes" does.
    if (code != kExitDone && download.state() == State::Collecting) {
        s.act([&download] { download.StopAndSave(); });
    }
    const State state = download.state();
    if (state == State::Held) return KeepHeldRecords(c, download, file);
    if (state == State::Saved || state == State::Partial) {
        c.result.set("file", file);
        c.result.set("lines", static_cast<int64_t>(download.DownloadCount));
        c.result.set("unreadableLines", static_cast<int64_t>(download.damagedCount()));
        if (download.damagedCount() > 0) {
            c.err << "download: " << download.damagedCount()
                  << (download.damagedCount() == 1 ? " line does" : " lines do")
                  << " not read as records" << std::endl;
        }
    }
    if (state == State::Partial) {
        c.err << "download: cut short; the " << download.DownloadCount
              << (download.DownloadCount == 1 ? " line" : " lines") << " received are in " << file
              << std::endl;
        // The logger stopped answering or went away (3), or a signal (130).
        return code == kExitDone ? kExitNoLogger : code;
    }
    if (code != kExitDone) return code;
    // The logger never took the DLD line; the transmitter's box said so.
    if (state != State::Saved) return kExitNoLogger;
    return kExitDone;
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

#include "cli/RecordsCommands.h"

#include "cli/ExitCodes.h"
#include "cli/Progress.h"
#include "cli/Session.h"
#include "records/RecordReport.h"

namespace kv::cli {

namespace {

// The caution panel's text without its closing line break.
std::string CautionText(const Form& f) {
    std::string text = f.txtClrCaution.text;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    return text;
}

}  // namespace

int RunRecords(CommandContext& c) {
    RecordsReportRequest request;
    request.file = c.args.positionals.at(0);
    if (const auto csv = c.args.value("--csv")) request.csv = *csv;
    request.json = c.args.has("--json");
    // The report is the same text the records viewer's summary is made from; it prints itself.
    return runRecordsReport(request, *c.out, c.err) == 0 ? kExitDone : kExitFile;
}

int RunDownload(CommandContext& c) {
    Session& s = *c.session;
    Engine& e = s.engine();
    RecordDownload& download = e.records.download;
    const std::string file = c.args.positionals.at(0);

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
    Progress progress(c.err, Progress::StderrIsTerminal(), "download");
    std::size_t seen = 0;
    const int code = s.runUntil([&] {
        if (download.DownloadCount != seen) {
            seen = download.DownloadCount;
            s.keepAlive();
            progress.count(static_cast<long long>(seen), "lines");
        }
        const State state = download.state();
        return state != State::Requested && state != State::Collecting;
    });
    progress.finishCount(static_cast<long long>(download.DownloadCount), "lines");
    if (code != 0) return code;
    switch (download.state()) {
        case State::Saved:
            break;
        case State::Held:
            return kExitFile;
        default:
            // The logger never took the DLD line; the transmitter's box said so.
            return kExitNoLogger;
    }
    c.result.set("file", file);
    c.result.set("lines", static_cast<int64_t>(download.DownloadCount));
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

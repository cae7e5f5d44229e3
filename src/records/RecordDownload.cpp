#include "records/RecordDownload.h"

#include <cstdio>
#include <cstdlib>

#include "engine/Engine.h"

namespace kv {

namespace {

constexpr char kLineEnd = '\r';
constexpr auto kCommMessage = "Communications Message:";
constexpr auto kFileWarning = "File Warning!";
constexpr int kMsPerSecond = 1000;
constexpr int kSecondsPerMinute = 60;

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string RecordDownload::HalfDoneText() const {
    return "Records are being downloaded: " + Plural(DownloadCount, "record has", "records have") +
           " arrived so far and the rest would not be received.";
}

void RecordDownload::DOWNLOAD_Click() {
    Form& f = e_.form;

    // 1. Nothing to download from in the offline demo.
    if (e_.DemoMode) {
        e_.Msg("Not available in DEMO MODE");
        return;
    }
    if (e_.DownloadActive) return;  // one download at a time
    if (held_ && !ConfirmDiscardHeld()) return;

    // 2. to 5. The name, the file's writability, and the overwrite question.
    if (!FileReadyForWriting()) return;

    // 6. A fresh download.
    f.txtDLDwindow.text.clear();
    DownloadCount = 0;

    // 7. The line of the chosen mode; the panel shows once the logger accepts it.
    const int group = std::atoi(f.cmbCURVE.text().c_str());
    const auto line = DownloadCommandText(ChosenMode(), group);
    if (!line) return;
    e_.xmt.SendCommand(*line);
    requested_ = e_.xmt.busy() && e_.xmt.xmtString == *line;
}

void RecordDownload::BeginDownload() {
    // 1. Collecting from now on.
    requested_ = false;
    e_.DownloadActive = true;
    // Nothing else may send, stop the stream or empty the input until the download ends.
    const auto acting = e_.xmt.TakeLine(LineUser::Download);
    started_ = e_.clock.steady();
    ShowPanel(true);

    // 2. Every arrival raises a receive event.
    e_.port.setSThreshold(0);
    e_.xmt.EmptyInput();
    e_.port.setRThreshold(1);

    // 3. Nothing left over from before belongs to the first record.
    e_.receiveLines.Clear();

    // 4. The logger starts streaming on DC1.
    if (!e_.DemoMode) {
        e_.commLog.dc1();
        e_.port.output(std::string(1, kDC1));
    }
    ShowProgress();
}

void RecordDownload::OnReceived(std::string_view text, const std::vector<std::string>& lines) {
    std::size_t next = 0;       // the line that the next CR completes
    std::size_t lineStart = 0;  // where the characters of the current line begin in this text
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == kLineEnd) {
            if (e_.DownloadActive && next < lines.size()) StoreLine(lines[next]);
            ++next;
            lineStart = i + 1;
            continue;
        }
        if (c != kEOT || !e_.DownloadActive) continue;
        // A line the EOT cut short is kept as received when it holds any text: the logger
        // always ends its last line before the EOT, so this only happens to a damaged stream,
        // whose text is still data.
        std::string cut;
        if (next > 0) {
            cut = std::string(text.substr(lineStart, i - lineStart));
        } else {
            // Still the line that began in an earlier event: the splitter holds its start.
            const std::string& pending = e_.receiveLines.pending();
            const std::size_t firstCr = text.find(kLineEnd);
            const std::string carried =
                firstCr == std::string_view::npos
                    ? pending.substr(0, pending.size() - text.size())
                    : lines.front().substr(0, lines.front().size() - (firstCr + 1));
            cut = carried + std::string(text.substr(0, i));
        }
        if (!FilterPrintable(cut).empty()) StoreLine(std::move(cut));
        EndDownload();
    }
}

void RecordDownload::EndDownload() {
    // 1. Later lines are no longer collected.
    e_.DownloadActive = false;
    e_.xmt.ReleaseLine(LineUser::Download);

    // 2. The file is written once the user has seen this.
    e_.Msg("Data Download Complete", kCommMessage);

    // 3.
    ShowPanel(false);

    // 4. A file that cannot be written loses nothing: the lines stay until written or discarded.
    if (const auto error = WriteRecordFile()) {
        ReportFileError(e_.dialogs, *error, FilePlace::RecordsAtEnd);
        Hold();
        e_.Msg("The " + Plural(DownloadCount, "downloaded record is", "downloaded records are") +
                   " kept.\rCorrect the file name, or the cause of the error, and press\r"
                   "\"SAVE Downloaded Records\".",
               "File Message:");
        return;
    }
    Release();
    finished_ = State::Saved;
}

void RecordDownload::butDLDcancel_Click() {
    // The download's own cancel is the one action that may stop its stream.
    const Transmitter::ActingFor acting(e_.xmt, LineUser::Download);

    // 1. The logger stops streaming.
    e_.xmt.SendCtrlC();

    // 2.
    const auto answer =
        e_.Msg("Would you like the currently collected\rrecords written to the file?",
               "Save Records?", Dialogs::Buttons::YesNo);
    // The EOT may have come in while the question was open; the download has then been written
    // already, and writing it again would append it twice.
    if (!e_.DownloadActive) return;

    // 3. A failed write keeps the panel and the lines, so "CANCEL" can be pressed again.
    if (answer == Dialogs::Answer::Yes) {
        if (const auto error = WriteRecordFile()) {
            ReportFileError(e_.dialogs, *error, FilePlace::RecordsAfterCancel);
            return;
        }
        e_.Msg("Partial Data Download Saved", kCommMessage);
        finished_ = State::Saved;
    } else {
        finished_ = State::Discarded;
    }

    // 4.
    ShowPanel(false);
    e_.DownloadActive = false;
    e_.xmt.ReleaseLine(LineUser::Download);
}

void RecordDownload::butDLDsave_Click() {
    if (!held_) return;
    if (!FileReadyForWriting()) return;
    if (const auto error = WriteRecordFile()) {
        ReportFileError(e_.dialogs, *error, FilePlace::RecordsAtEnd);
        return;
    }
    Release();
    finished_ = State::Saved;
    e_.Msg("Downloaded Records Saved", kCommMessage);
}

std::optional<FileError> RecordDownload::WriteRecordFile() {
    const Form& f = e_.form;
    // One pass over all lines; the file is opened, written and closed here.
    return WriteWholeFile(f.txtfilename.text, RecordFileText(DownloadLines, DownloadCount),
                          f.OptAppend.value);
}

void RecordDownload::ShowProgress() {
    Form& f = e_.form;
    if (!f.frmDLDrunning.visible) return;
    const auto elapsedMs = (e_.clock.steady() - started_).count();
    const auto seconds = elapsedMs / kMsPerSecond;
    char rate[32] = "--";
    if (elapsedMs >= kMsPerSecond) {
        std::snprintf(rate, sizeof rate, "%.1f",
                      static_cast<double>(DownloadCount) * kMsPerSecond / elapsedMs);
    }
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%lld:%02lld",
                  static_cast<long long>(seconds / kSecondsPerMinute),
                  static_cast<long long>(seconds % kSecondsPerMinute));
    f.lblDLDprogress.caption = Plural(DownloadCount, "line", "lines") + " received    " + rate +
                               " records per second    " + elapsed + " elapsed";
}

bool RecordDownload::StartDownload(const std::string& fileName, DownloadMode mode, int group,
                                   bool append) {
    Form& f = e_.form;
    f.txtfilename.text = fileName;
    f.OptAppend.value = append;
    f.OptReplace.value = !append;
    f.ALLRECORDS.value = mode == DownloadMode::AllAsStored;
    f.SEQUENTIALLY.value = mode == DownloadMode::Sequentially;
    f.SELECTEDCURVE.value = mode == DownloadMode::SelectedGroup;
    if (mode == DownloadMode::SelectedGroup) {
        if (group < 1 || group > f.cmbCURVE.listCount()) return false;
        f.cmbCURVE.listIndex = group - 1;
    }
    requested_ = false;
    DOWNLOAD_Click();
    return requested_;
}

RecordDownload::State RecordDownload::state() const {
    if (e_.DownloadActive) return State::Collecting;
    if (requested_) {
        const bool inFlight = e_.xmt.busy() && e_.xmt.xmtString.starts_with("DLD");
        return inFlight ? State::Requested : State::Refused;
    }
    return finished_;
}

void RecordDownload::StoreLine(std::string line) {
    Form& f = e_.form;
    f.txtDLDwindow.text = FilterPrintable(line);
    if (DownloadCount < DownloadLines.size()) {
        DownloadLines[DownloadCount] = std::move(line);
    } else {
        DownloadLines.push_back(std::move(line));
    }
    ++DownloadCount;
    ShowProgress();
}

void RecordDownload::ShowPanel(bool shown) {
    Form& f = e_.form;
    f.frmDLDrunning.visible = shown;
    // A second download or a deletion must not start under a running one.
    f.DOWNLOAD.enabled = !shown;
    f.CLEAR.enabled = !shown;
    f.butDLDsave.enabled = !shown;
}

void RecordDownload::Hold() {
    Form& f = e_.form;
    held_ = true;
    finished_ = State::Held;
    f.butDLDsave.visible = true;
    f.lblDLDheld.visible = true;
    f.lblDLDheld.caption = Plural(DownloadCount, "downloaded record is", "downloaded records are") +
                           " not yet written to a file.";
}

void RecordDownload::Release() {
    Form& f = e_.form;
    held_ = false;
    f.butDLDsave.visible = false;
    f.lblDLDheld.visible = false;
    f.lblDLDheld.caption.clear();
}

bool RecordDownload::FileReadyForWriting() {
    TextBox& box = e_.form.txtfilename;

    // The data file's name rule.
    if (const auto failure = CheckDataFileName(box.text)) {
        e_.Msg(failure->text, failure->title);
        return false;
    }

    // The file must be writable now, not only at the end of a long download.
    if (const auto error = TestWritable(box.text)) {
        ReportFileError(e_.dialogs, *error, FilePlace::WritabilityTest);
        return false;
    }

    // The name is usable; asked whichever of Replace and Append is chosen.
    box.back = kInStep;
    if (FileStatus(box.text) != 1) return true;
    return e_.Msg("You are about to write to an existing file.\rPlease be sure of the filename.",
                  kFileWarning, Dialogs::Buttons::OkCancel) == Dialogs::Answer::Ok;
}

bool RecordDownload::ConfirmDiscardHeld() {
    const auto answer = e_.Msg("The " + Plural(DownloadCount, "record", "records") +
                                   " of the last download have not been written to a file.\r"
                                   "Discard them and start a new download?",
                               kFileWarning, Dialogs::Buttons::YesNo);
    if (answer != Dialogs::Answer::Yes) return false;
    Release();
    finished_ = State::Discarded;
    return true;
}

bool RecordDownload::ConfirmClose() {
    if (!held_ && !e_.DownloadActive) return true;
    const auto answer =
        e_.Msg("The " + Plural(DownloadCount, "downloaded record has", "downloaded records have") +
                   " not been written to a file.\rClose the program and lose them?",
               kFileWarning, Dialogs::Buttons::YesNo);
    return answer == Dialogs::Answer::Yes;
}

DownloadMode RecordDownload::ChosenMode() const {
    const Form& f = e_.form;
    if (f.SELECTEDCURVE.value) return DownloadMode::SelectedGroup;
    if (f.SEQUENTIALLY.value) return DownloadMode::Sequentially;
    return DownloadMode::AllAsStored;
}

}  // namespace kv

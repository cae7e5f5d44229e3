#include "records/RecordDownload.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/Engine.h"
#include "history/Sha256.h"
#include "records/RecordFileReader.h"

namespace kv {

namespace {

constexpr char kLineEnd = '\r';
constexpr std::string_view kFileLineEnd = "\r\n";
constexpr auto kCommMessage = "Communications Message:";
constexpr auto kFileWarning = "File Warning!";
constexpr int kMsPerSecond = 1000;
constexpr int kSecondsPerMinute = 60;

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A line the viewer would count as unreadable: neither a record nor blank. The download writes
// every line as received; this only tells the user how many are damaged.
bool DoesNotReadAsRecord(const std::string& line) {
    const std::string printable = FilterPrintable(line);
    if (printable.find_first_not_of(' ') == std::string::npos) return false;
    return !readRecordLine(printable).record;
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
    // One download at a time, also while its DLD line is in flight.
    if (e_.DownloadActive || state() == State::Requested) return;
    if (held_ && !ConfirmDiscardHeld()) return;

    // 2. to 5. The name, the file's writability, and the overwrite question.
    if (!FileReadyForWriting()) return;

    // 6. A fresh download. The file it writes is the one checked now, whatever the box shows
    //    later.
    f.txtDLDwindow.text.clear();
    DownloadCount = 0;

    // 7. The line of the chosen mode; the panel shows once the logger accepts it.
    const int group = std::atoi(f.cmbCURVE.text().c_str());
    const auto line = DownloadCommandText(ChosenMode(), group);
    if (!line) return;
    e_.xmt.SendCommand(*line);
    requested_ = e_.xmt.busy() && e_.xmt.xmtString == *line;
    if (!requested_) return;
    fileName_ = f.txtfilename.text;
    append_ = f.OptAppend.value;
    LockFileChoice(true);
}

void RecordDownload::BeginDownload() {
    // 1. Collecting from now on.
    requested_ = false;
    e_.DownloadActive = true;
    // Nothing else may send, stop the stream or empty the input until the download ends.
    const auto acting = e_.xmt.TakeLine(LineUser::Download);
    started_ = e_.clock.steady();
    text_.clear();
    damaged_ = 0;
    dropped_ = 0;
    DownloadCount = 0;
    // The lines go to the file as they arrive. A file that cannot be opened now (it passed the
    // test a moment ago) loses nothing: the lines are kept and written again at the end.
    writer_.open(fileName_, append_);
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
        } else if (e_.receiveLines.pendingCut()) {
            // The line had no end for longer than any line of the logger's.
            LineDropped();
        } else {
            // Still the line that began in an earlier event: the splitter holds its start.
            const std::string& pending = e_.receiveLines.pending();
            const std::size_t firstCr = text.find(kLineEnd);
            const std::string& carriedFrom =
                firstCr == std::string_view::npos ? pending : lines.front();
            const std::size_t fromThisEvent =
                firstCr == std::string_view::npos ? text.size() : firstCr + 1;
            const std::string carried = carriedFrom.substr(
                0, carriedFrom.size() - std::min(fromThisEvent, carriedFrom.size()));
            cut = carried + std::string(text.substr(0, i));
        }
        if (cut.size() > kLongestReceivedLine) {
            LineDropped();
        } else if (!FilterPrintable(cut).empty()) {
            StoreLine(cut);
        }
        if (e_.DownloadActive) EndDownload();
    }
}

void RecordDownload::EndDownload() {
    // 1. Later lines are no longer collected.
    e_.DownloadActive = false;
    e_.xmt.ReleaseLine(LineUser::Download);

    // 2. to 4. The file is completed first, so that the message can say what it holds.
    const auto error = WriteRecordFile();
    if (!error) {
        e_.Msg("Data Download Complete\r" + WrittenText(), kCommMessage);
        ShowPanel(false);
        last_ = Outcome::Complete;
        Finish();
        finished_ = State::Saved;
        return;
    }
    e_.Msg("Data Download Complete", kCommMessage);
    ShowPanel(false);
    // A file that cannot be written loses nothing: the lines stay until written or discarded.
    ReportFileError(e_.dialogs, *error, FilePlace::RecordsAtEnd);
    Hold();
    if (!offersSaveButton) return;
    e_.Msg("The " + Plural(DownloadCount, "downloaded record is", "downloaded records are") +
               " kept.\rCorrect the file name, or the cause of the error, and press\r"
               "\"SAVE Downloaded Records\".",
           "File Message:");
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

    // 3. A failed write keeps the panel and the lines, so "CANCEL" can be pressed again; the
    //    file is the one fixed at "DOWNLOAD".
    if (answer == Dialogs::Answer::Yes) {
        if (const auto error = WriteRecordFile()) {
            ReportFileError(e_.dialogs, *error, FilePlace::RecordsAfterCancel);
            return;
        }
        e_.Msg("Partial Data Download Saved\r" + WrittenText(), kCommMessage);
        last_ = Outcome::CutShort;
        finished_ = State::Partial;
    } else {
        writer_.abandon();
        last_ = Outcome::Discarded;
        finished_ = State::Discarded;
    }

    // 4.
    ShowPanel(false);
    e_.DownloadActive = false;
    e_.xmt.ReleaseLine(LineUser::Download);
    Finish();
}

void RecordDownload::LinkLost() {
    if (!e_.DownloadActive) return;
    e_.DownloadActive = false;
    e_.xmt.ReleaseLine(LineUser::Download);
    ShowPanel(false);
    last_ = Outcome::CutShort;
    if (const auto error = WriteRecordFile()) {
        e_.Msg("The connection to the Keldervox was lost during the download.",
               "Communications Warning:");
        ReportFileError(e_.dialogs, *error, FilePlace::RecordsAfterCancel);
        Hold();
        return;
    }
    e_.Msg("The connection to the Keldervox was lost during the download.\r" + WrittenText(),
           "Communications Warning:");
    Finish();
    finished_ = State::Partial;
}

void RecordDownload::StopAndSave() {
    if (!e_.DownloadActive) return;
    {
        // What the logger sent before it stopped is dropped with the input, so that whatever
        // opens the port next finds it quiet.
        const Transmitter::ActingFor acting(e_.xmt, LineUser::Download);
        e_.xmt.SendCtrlC();
        e_.xmt.EmptyInput();
    }
    e_.DownloadActive = false;
    e_.xmt.ReleaseLine(LineUser::Download);
    ShowPanel(false);
    last_ = Outcome::CutShort;
    if (const auto error = WriteRecordFile()) {
        ReportFileError(e_.dialogs, *error, FilePlace::RecordsAfterCancel);
        Hold();
        return;
    }
    Finish();
    finished_ = State::Partial;
}

std::optional<FileError> RecordDownload::WriteHeldTo(const std::string& name) {
    if (const auto error = WriteWholeFile(name, text_, false)) return error;
    Finish();
    return std::nullopt;
}

std::optional<std::string> RecordDownload::WriteHeldBesideOrInTemporaryFolder() {
    const std::filesystem::path name = PathFromName(fileName_);
    std::error_code noTemporaryFolder;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(noTemporaryFolder);
    std::vector<std::filesystem::path> places{PathFromName(fileName_ + ".partial")};
    if (!noTemporaryFolder) places.push_back(temporary / (name.filename().string() + ".partial"));
    for (const auto& place : places) {
        const std::string partial = place.string();
        if (!WriteHeldTo(partial)) return partial;
    }
    return std::nullopt;
}

void RecordDownload::butDLDsave_Click() {
    if (!held_) return;
    if (!FileReadyForWriting()) return;
    const Form& f = e_.form;
    if (const auto error = WriteWholeFile(f.txtfilename.text, text_, f.OptAppend.value)) {
        ReportFileError(e_.dialogs, *error, FilePlace::RecordsAtEnd);
        return;
    }
    Finish();
    finished_ = State::Saved;
    e_.Msg("Downloaded Records Saved", kCommMessage);
}

std::optional<FileError> RecordDownload::WriteRecordFile() {
    // The streamed file completed; after a failure (which took back what it had written), the
    // kept text written again, whole or not at all.
    std::optional<FileError> error;
    if (writer_.isOpen()) {
        error = writer_.commit();
        if (!error) {
            RecordInHistory();
            return std::nullopt;
        }
    }
    error = WriteWholeFile(fileName_, text_, append_);
    if (!error) RecordInHistory();
    return error;
}

// The file as written is what the history vouches for: its digest is taken from the disk.
void RecordDownload::RecordInHistory() {
    history::Download d;
    switch (ChosenMode()) {
        case DownloadMode::AllAsStored:
            d.mode = "all";
            break;
        case DownloadMode::Sequentially:
            d.mode = "sorted";
            break;
        case DownloadMode::SelectedGroup:
            d.mode = "group " + std::to_string(std::atoi(e_.form.cmbCURVE.text().c_str()));
            break;
    }
    d.file = fileName_;
    d.records = static_cast<long long>(DownloadCount);
    d.sha256 = history::Sha256OfFile(fileName_).value_or("");
    e_.history.RecordDownload(std::move(d));
}

std::string RecordDownload::WrittenText() const {
    std::string text =
        Plural(DownloadCount, "record", "records") + " written to " + fileName_ + ".";
    if (damaged_ > 0) {
        text += "\r" + Plural(damaged_, "line does", "lines do") + " not read as records.";
    }
    if (dropped_ > 0) {
        text += "\r" + Plural(dropped_, "line", "lines") + " longer than any record dropped.";
    }
    return text;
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

void RecordDownload::Tick() {
    if (e_.DownloadActive) ShowProgress();
    // The logger never took the DLD line: the name may be changed again.
    if (state() == State::Refused && e_.form.txtfilename.locked) LockFileChoice(false);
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

void RecordDownload::StoreLine(const std::string& line) {
    if (ReceiveLines::IsCut(line)) {
        LineDropped();
        return;
    }
    Form& f = e_.form;
    const std::string printable = FilterPrintable(line);
    f.txtDLDwindow.text = printable;
    if (DoesNotReadAsRecord(printable)) ++damaged_;
    text_ += printable;
    text_ += kFileLineEnd;
    if (writer_.isOpen()) {
        writer_.write(printable);
        writer_.write(kFileLineEnd);
    }
    ++DownloadCount;
    ShowProgress();
    // No logger holds this many: a device that streams without end is stopped here, and what
    // it sent is written.
    if (DownloadCount >= kMostLines) {
        StopAndSave();
        e_.Msg("More than " + std::to_string(kMostLines) +
                   " lines arrived: no Keldervox holds that many records.\rThe download was "
                   "stopped. " +
                   WrittenText(),
               "Communications Warning:");
    }
}

void RecordDownload::LineDropped() {
    ++dropped_;
    ++damaged_;
}

void RecordDownload::ShowPanel(bool shown) {
    Form& f = e_.form;
    f.frmDLDrunning.visible = shown;
    // A second download or a deletion must not start under a running one.
    f.DOWNLOAD.enabled = !shown;
    f.CLEAR.enabled = !shown;
    f.butDLDsave.enabled = !shown;
}

void RecordDownload::LockFileChoice(bool locked) {
    Form& f = e_.form;
    // The file is fixed from "DOWNLOAD" to the end: a name typed meanwhile would be written
    // without its checks and its question.
    f.txtfilename.locked = locked;
    f.butDLDbrowse.enabled = !locked;
    f.OptReplace.enabled = !locked;
    f.OptAppend.enabled = !locked;
}

void RecordDownload::Finish() {
    text_.clear();
    text_.shrink_to_fit();
    LockFileChoice(false);
    Release();
}

void RecordDownload::Hold() {
    Form& f = e_.form;
    LockFileChoice(false);
    held_ = true;
    finished_ = State::Held;
    last_ = Outcome::CutShort;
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
    e_.lastFolders.Used(FileKind::Data, box.text);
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
    text_.clear();
    finished_ = State::Discarded;
    last_ = Outcome::Discarded;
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

std::string RecordDownload::DeleteCaution() const {
    if (held_) return "The records of the last download have not been written to a file.";
    switch (last_) {
        case Outcome::None:
            return "No download has been made since the program started.";
        case Outcome::CutShort:
            return "The last download was cancelled or cut short: its file may not hold every "
                   "record.";
        case Outcome::Discarded:
            return "The last download was cancelled and its records were not written to a file.";
        case Outcome::Complete:
            break;
    }
    return {};
}

DownloadMode RecordDownload::ChosenMode() const {
    const Form& f = e_.form;
    if (f.SELECTEDCURVE.value) return DownloadMode::SelectedGroup;
    if (f.SEQUENTIALLY.value) return DownloadMode::Sequentially;
    return DownloadMode::AllAsStored;
}

}  // namespace kv

#include "records/RecordDownload.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/Engine.h"
#include "history/Sha256.h"
#include "records/RecordFileReader.h"

namespace kv {

namespace {

constexpr char kLineEnd = '\r';
constexpr std::size_t kReadPiece = 64 * 1024;
constexpr std::string_view kFileLineEnd = "\r\n";
constexpr auto kCommMessage = "Communications Message:";
constexpr auto kFileWarning = "File Warning!";
constexpr auto kCommWarning = "Communications Warning:";
constexpr int kMsPerSecond = 1000;
constexpr int kSecondsPerMinute = 60;
// Line numbers a message box lists; the command line lists them all (up to LineList::kListed).
constexpr std::size_t kNumbersInMessage = 10;

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A line the viewer would count as unreadable: neither a record nor blank. The download writes
// every line as received; this only tells the user which are damaged.
bool DoesNotReadAsRecord(std::string_view printable) {
    if (printable.find_first_not_of(' ') == std::string_view::npos) return false;
    return !readRecordLine(printable).record;
}

// Counts lines as the records viewer reads them (CR LF, LF or CR alone; a last line without an
// end counts), without keeping any.
class LineCounter : public RecordSink {
public:
    void record(Record&&) override {}
    void unreadable(UnreadableLine&&) override {}
};

std::size_t LinesInFile(const std::string& name) {
    std::ifstream in(PathFromName(name), std::ios::binary);
    LineCounter counter;
    RecordTextReader reader(counter);
    std::string piece(kReadPiece, '\0');
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
        reader.feed(std::string_view(piece.data(), static_cast<std::size_t>(in.gcount())));
    }
    reader.finish();
    return reader.lineCount;
}

// The numbers of a list of the file's lines, as they are in another file that begins with the
// download's first line.
LineList Renumbered(const LineList& lines, std::size_t firstLineNumber) {
    LineList out;
    out.count = lines.count;
    for (const std::size_t n : lines.listed) out.listed.push_back(n - (firstLineNumber - 1));
    return out;
}

}  // namespace

std::string RecordDownload::ReadText() const {
    if (!verify_) return {};
    return "read " + std::to_string(std::max(reads_.reads(), 1)) + " of " +
           std::to_string(reads_.plannedReads());
}

std::string RecordDownload::HalfDoneText() const {
    const std::string what = verify_
                                 ? "Records are being read for comparison (" + ReadText() + "): "
                                 : "Records are being downloaded: ";
    return what + Plural(DownloadCount, "record has", "records have") +
           " arrived so far and the rest would not be received.";
}

bool RecordDownload::Running() const {
    return e_.DownloadActive || betweenReads_;
}

void RecordDownload::DOWNLOAD_Click() {
    Form& f = e_.form;

    // 1. Nothing to download from in the offline demo.
    if (e_.DemoMode) {
        e_.Msg("Not available in DEMO MODE");
        return;
    }
    // One download at a time, also while its DLD line is in flight.
    if (Running() || state() == State::Requested) return;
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
    writtenTo_.clear();
    append_ = f.OptAppend.value;
    verify_ = f.chkDLDverify.value;
    dldLine_ = *line;
    LockFileChoice(true);
}

void RecordDownload::BeginDownload() {
    // 1. Collecting from now on.
    requested_ = false;
    const bool nextRead = verify_ && betweenReads_;
    betweenReads_ = false;
    e_.DownloadActive = true;
    // Nothing else may send, stop the stream or empty the input until the download ends.
    const auto acting = e_.xmt.TakeLine(LineUser::Download);
    readStarted_ = e_.clock.steady();
    DownloadCount = 0;
    if (!nextRead) {
        started_ = readStarted_;
        text_.clear();
        damaged_.clear();
        unsettled_.clear();
        dropped_ = 0;
        reads_.clear();
        readsCompared_ = 0;
        firstLineNumber_ = append_ ? LinesInFile(fileName_) + 1 : 1;
        // The lines go to the file as they arrive. A file that cannot be opened now (it passed
        // the test a moment ago) loses nothing: the lines are kept and written again at the end.
        // Compared reads are written once, when they are settled.
        if (!verify_) writer_.open(fileName_, append_);
    }
    if (verify_) reads_.startRead();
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
    if (verify_) {
        reads_.endRead();
        if (reads_.needsAnotherRead()) {
            // While the user is asked about "CANCEL", no read follows: the answer decides.
            betweenReads_ = true;
            if (!cancelling_) StartNextRead();
            return;
        }
        TakeSettledReads();
    }
    e_.xmt.ReleaseLine(LineUser::Download);

    // 2. to 4. The file is completed first, so that the message can say what it holds.
    last_ = Outcome::Complete;
    const auto error = WriteRecordFile();
    if (!error) {
        e_.Msg("Data Download Complete\r" + WrittenText(), kCommMessage);
        ShowPanel(false);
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

void RecordDownload::StartNextRead() {
    // The download keeps the line between its reads, so that nothing else is sent meanwhile and
    // a close or a signal finds the download to stop. Its own DLD line is the one line sent:
    // the stream is over, nothing of it is left to empty from the input.
    e_.xmt.ReleaseLine(LineUser::Download);
    const bool sent = e_.xmt.SendCommand(dldLine_);
    const auto holding = e_.xmt.TakeLine(LineUser::Download);
    ShowProgress();
    if (!sent) NextReadRefused();
}

void RecordDownload::NextReadRefused() {
    // The read whose line was refused has not begun.
    const std::string which = "read " + std::to_string(reads_.reads() + 1) + " of " +
                              std::to_string(reads_.plannedReads());
    if (const auto error = KeepCutDownload()) {
        e_.Msg("The Keldervox did not take " + which + " of the download.", kCommWarning);
        ReportFileError(e_.dialogs, *error, FilePlace::RecordsAfterCancel);
        Hold();
        return;
    }
    e_.Msg("The Keldervox did not take " + which + " of the download.\r" + WrittenText(),
           kCommWarning);
    Finish();
    finished_ = State::Partial;
}

void RecordDownload::butDLDcancel_Click() {
    // The download's own cancel is the one action that may stop its stream.
    const Transmitter::ActingFor acting(e_.xmt, LineUser::Download);

    // 1. The logger stops streaming (or the next read's DLD line is dropped).
    cancelling_ = true;
    e_.xmt.SendCtrlC();

    // 2.
    const auto answer = e_.Msg(CancelQuestion(), "Save Records?", Dialogs::Buttons::YesNo);
    cancelling_ = false;
    // The EOT may have come in while the question was open; the download has then been written
    // already, and writing it again would append it twice.
    if (!Running()) return;

    // 3. A failed write keeps the panel and the lines, so "CANCEL" can be pressed again; the
    //    file is the one fixed at "DOWNLOAD".
    if (answer == Dialogs::Answer::Yes) {
        if (verify_) TakeSettledReads();
        last_ = Outcome::CutShort;
        if (const auto error = WriteRecordFile()) {
            ReportFileError(e_.dialogs, *error, FilePlace::RecordsAfterCancel);
            return;
        }
        e_.Msg("Partial Data Download Saved\r" + WrittenText(), kCommMessage);
        finished_ = State::Partial;
    } else {
        writer_.abandon();
        last_ = Outcome::Discarded;
        finished_ = State::Discarded;
    }

    // 4.
    ShowPanel(false);
    e_.DownloadActive = false;
    betweenReads_ = false;
    e_.xmt.ReleaseLine(LineUser::Download);
    Finish();
}

std::string RecordDownload::CancelQuestion() const {
    std::string question = "Would you like the currently collected\rrecords written to the file?";
    // Writing replaces a file with content by what arrived: say so before Yes is given.
    if (append_ || FileStatus(fileName_) != 1) return question;
    const std::size_t lines = verify_ ? reads_.settle().lines.size() : DownloadCount;
    return question + "\r" + fileName_ + " will be replaced by the " +
           Plural(lines, "line", "lines") + " received so far.";
}

void RecordDownload::LinkLost() {
    if (!Running()) return;
    const std::string lost = "The connection to the Keldervox was lost during the download.";
    if (const auto error = KeepCutDownload()) {
        e_.Msg(lost, kCommWarning);
        ReportFileError(e_.dialogs, *error, FilePlace::RecordsAfterCancel);
        Hold();
        return;
    }
    e_.Msg(lost + "\r" + WrittenText(), kCommWarning);
    Finish();
    finished_ = State::Partial;
}

void RecordDownload::StopAndSave() {
    if (!Running()) return;
    {
        // What the logger sent before it stopped is dropped with the input, so that whatever
        // opens the port next finds it quiet. Between reads, Ctrl-C also drops the next read's
        // DLD line.
        const Transmitter::ActingFor acting(e_.xmt, LineUser::Download);
        e_.xmt.SendCtrlC();
        e_.xmt.EmptyInput();
    }
    if (const auto error = KeepCutDownload()) {
        ReportFileError(e_.dialogs, *error, FilePlace::RecordsAfterCancel);
        Hold();
        return;
    }
    Finish();
    finished_ = State::Partial;
}

std::optional<FileError> RecordDownload::KeepCutDownload() {
    e_.DownloadActive = false;
    betweenReads_ = false;
    e_.xmt.ReleaseLine(LineUser::Download);
    ShowPanel(false);
    last_ = Outcome::CutShort;
    if (verify_) TakeSettledReads();
    // Appended lines add to the file as a complete download's would; a file that is replaced
    // keeps its content unless the user said otherwise.
    if (!append_ && FileStatus(fileName_) == 1) return WriteBeside();
    return WriteRecordFile();
}

void RecordDownload::TakeSettledReads() {
    const Settlement settlement = reads_.settle();
    text_.clear();
    damaged_.clear();
    unsettled_.clear();
    for (std::size_t i = 0; i < settlement.lines.size(); ++i) {
        const SettledLine& line = settlement.lines[i];
        text_ += line.text;
        text_ += kFileLineEnd;
        if (!line.settled) unsettled_.add(firstLineNumber_ + i);
        if (DoesNotReadAsRecord(line.text)) damaged_.add(firstLineNumber_ + i);
    }
    DownloadCount = settlement.lines.size();
    dropped_ = reads_.drops();
    readsCompared_ = reads_.reads();
}

std::optional<FileError> RecordDownload::WriteHeldTo(const std::string& name) {
    if (const auto error = WriteWholeFile(name, text_, false)) return error;
    // The file begins with the download's first line, whatever the data file held before.
    damaged_ = Renumbered(damaged_, firstLineNumber_);
    unsettled_ = Renumbered(unsettled_, firstLineNumber_);
    firstLineNumber_ = 1;
    writtenTo_ = name;
    Finish();
    return std::nullopt;
}

std::optional<std::string> RecordDownload::WriteHeldBesideOrInTemporaryFolder() {
    std::error_code noTemporaryFolder;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(noTemporaryFolder);
    std::vector<std::string> places{FreePartialName(fileName_)};
    if (!noTemporaryFolder) places.push_back(FreePartialName(fileName_, temporary));
    for (const auto& partial : places) {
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
    writtenTo_ = f.txtfilename.text;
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
            writtenTo_ = fileName_;
            RecordInHistory();
            return std::nullopt;
        }
    }
    error = WriteWholeFile(fileName_, text_, append_);
    if (error) return error;
    writtenTo_ = fileName_;
    RecordInHistory();
    return std::nullopt;
}

std::optional<FileError> RecordDownload::WriteBeside() {
    writer_.abandon();
    const std::string partial = FreePartialName(fileName_);
    if (const auto error = WriteWholeFile(partial, text_, false)) return error;
    writtenTo_ = partial;
    RecordInHistory();
    return std::nullopt;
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
    d.file = writtenTo_;
    d.records = static_cast<long long>(DownloadCount);
    d.sha256 = history::Sha256OfFile(writtenTo_).value_or("");
    d.verified = verified();
    e_.history.RecordDownload(std::move(d));
    if (onFileWritten) onFileWritten();
}

bool RecordDownload::verified() const {
    return verify_ && last_ == Outcome::Complete && unsettled_.empty() &&
           readsCompared_ >= DownloadReads::kReadsWhenAlike;
}

std::string RecordDownload::WrittenText() const {
    std::string text =
        Plural(DownloadCount, "record", "records") + " written to " + writtenTo_ + ".";
    if (keptBeside()) text += "\r" + fileName_ + " was left as it was.";
    if (verify_ && unsettled_.empty() && readsCompared_ >= DownloadReads::kReadsWhenAlike) {
        text += "\rEvery line was read alike by two reads.";
    } else if (verify_ && !unsettled_.empty()) {
        text += "\r" + Plural(unsettled_.count, "line is", "lines are") +
                " not confirmed by a second read (written as the last read gave " +
                (unsettled_.count == 1 ? "it" : "them") +
                "): " + (unsettled_.count == 1 ? "line " : "lines ") +
                LineListText(unsettled_, kNumbersInMessage) + ".";
    }
    if (damaged_.count > 0) {
        text += "\r" + Plural(damagedCount(), "line does", "lines do") + " not read as records.";
    }
    if (dropped_ > 0) {
        text += "\r" + Plural(dropped_, "line", "lines") + " longer than any record dropped.";
    }
    return text;
}

void RecordDownload::ShowProgress() {
    Form& f = e_.form;
    if (!f.frmDLDrunning.visible) return;
    const auto now = e_.clock.steady();
    const auto readMs = (now - readStarted_).count();
    const auto seconds = (now - started_).count() / kMsPerSecond;
    char rate[32] = "--";
    if (readMs >= kMsPerSecond) {
        std::snprintf(rate, sizeof rate, "%.1f",
                      static_cast<double>(DownloadCount) * kMsPerSecond / readMs);
    }
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%lld:%02lld",
                  static_cast<long long>(seconds / kSecondsPerMinute),
                  static_cast<long long>(seconds % kSecondsPerMinute));
    std::string read = ReadText();
    if (!read.empty()) {
        read[0] = 'R';
        read += ":    ";
    }
    f.lblDLDprogress.caption = read + Plural(DownloadCount, "line", "lines") + " received    " +
                               rate + " records per second    " + elapsed + " elapsed";
}

void RecordDownload::Tick() {
    if (Running()) ShowProgress();
    // The logger never took the DLD line: the name may be changed again.
    if (state() == State::Refused && e_.form.txtfilename.locked) LockFileChoice(false);
    // Nor the next read's, after the transmitter's tries.
    const bool nextInFlight = e_.xmt.busy() && e_.xmt.xmtString == dldLine_;
    if (betweenReads_ && !cancelling_ && !nextInFlight) NextReadRefused();
}

bool RecordDownload::StartDownload(const std::string& fileName, DownloadMode mode, int group,
                                   bool append, bool verify) {
    Form& f = e_.form;
    f.txtfilename.text = fileName;
    f.OptAppend.value = append;
    f.OptReplace.value = !append;
    f.ALLRECORDS.value = mode == DownloadMode::AllAsStored;
    f.SEQUENTIALLY.value = mode == DownloadMode::Sequentially;
    f.SELECTEDCURVE.value = mode == DownloadMode::SelectedGroup;
    f.chkDLDverify.value = verify;
    if (mode == DownloadMode::SelectedGroup) {
        if (group < 1 || group > f.cmbCURVE.listCount()) return false;
        f.cmbCURVE.listIndex = group - 1;
    }
    requested_ = false;
    DOWNLOAD_Click();
    return requested_;
}

RecordDownload::State RecordDownload::state() const {
    if (Running()) return State::Collecting;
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
    if (verify_) {
        reads_.add(printable);
    } else {
        if (DoesNotReadAsRecord(printable)) damaged_.add(firstLineNumber_ + DownloadCount);
        text_ += printable;
        text_ += kFileLineEnd;
        if (writer_.isOpen()) {
            writer_.write(printable);
            writer_.write(kFileLineEnd);
        }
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
               kCommWarning);
    }
}

void RecordDownload::LineDropped() {
    ++dropped_;
    if (verify_) reads_.dropped();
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
    f.chkDLDverify.enabled = !locked;
}

void RecordDownload::Finish() {
    text_.clear();
    text_.shrink_to_fit();
    reads_.clear();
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
    reads_.clear();
    finished_ = State::Discarded;
    last_ = Outcome::Discarded;
    return true;
}

bool RecordDownload::ConfirmClose() {
    if (!held_ && !Running()) return true;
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

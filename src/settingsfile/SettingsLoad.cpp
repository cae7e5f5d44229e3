#include "settingsfile/SettingsLoad.h"

#include <cctype>

#include "engine/Engine.h"
#include "files/DefaultNames.h"
#include "files/FileUtilities.h"
#include "groups/GroupCommands.h"
#include "link/FirmwareVersion.h"
#include "link/PortSearch.h"
#include "settingsfile/SettingsFileFormat.h"
#include "settingsfile/SettingsFileReader.h"

namespace kv {

namespace {

constexpr const char* kTextFilter = "Text files (*.txt)|*.txt|";
constexpr const char* kNotFound = "(file not found)";
constexpr const char* kNotAFile = "(not a regular file: a folder or a device)";
constexpr const char* kNotValid = "(Not a valid Keldervox setup file)";
constexpr const char* kCannotRead = "(file cannot be read)";
constexpr const char* kNothingAfterHeader = "(no description: the file holds only its header)";
constexpr const char* kDisplayModePrefix = "RST ";
constexpr int kLoadingTimer1Ms = 200;
constexpr int kTimer1Ms = 100;
constexpr size_t kGroupDigit = 4;  // "SGV " and the group's digit

}  // namespace

void SettingsLoad::ShowError(const std::string& text) {
    e_.form.Label19.caption = "Error Message:";
    e_.form.lblSUFxfer.caption = text;
}

void SettingsLoad::Command6_Click() {
    Form& f = e_.form;
    // 1 to 3.
    f.Label19.caption = "File Descriptionor:  (First line in above file.)";
    f.txtSUFfilename.text = DefaultSettingsFileName(
        e_.lastFolders.For(FileKind::Settings, e_.AppFolder), f.lblKeldervox.caption);
    f.frmSUF.visible = true;
    f.butContinueSUF.visible = true;
    f.txtSUFfilename.back = kWhite;
    f.lblSUFxfer.caption.clear();
    // 4, 5.
    Inspect(true);
}

// The named file read whole and checked; nothing, with the reason shown, when it cannot be
// sent. A file with the header locks the group fields when asked, also when it is refused.
std::optional<SettingsFileScan> SettingsLoad::ReadFile(bool lockGroupFields) {
    const std::string& name = e_.form.txtSUFfilename.text;
    if (!FileExists(name)) {
        ShowError(ExistsButNotAFile(name) ? kNotAFile : kNotFound);
        return std::nullopt;
    }
    const std::optional<std::string> text = ReadSettingsText(name, kSettingsFileMaxBytes + 1);
    if (!text) {
        ShowError(kCannotRead);
        return std::nullopt;
    }
    SettingsFileScan scan = ScanSettingsFile(*text);
    if (!scan.header) {
        ShowError(kNotValid);
        return std::nullopt;
    }
    if (lockGroupFields) e_.groups.ModifyCurves(false);
    if (scan.refusal) {
        ShowError(*scan.refusal);
        return std::nullopt;
    }
    return scan;
}

// Shows the file's description line, or why it cannot be sent.
void SettingsLoad::Inspect(bool lockGroupFields) {
    Form& f = e_.form;
    const std::optional<SettingsFileScan> scan = ReadFile(lockGroupFields);
    if (!scan) return;
    f.lblSUFxfer.caption = scan->hasSecondLine ? scan->secondLine : kNothingAfterHeader;
    f.txtSUFfilename.back = kInStep;
    f.Label19.caption = "File Description:";
}

void SettingsLoad::txtSUFfilename_Change() {
    e_.form.txtSUFfilename.back = kWhite;
}

void SettingsLoad::txtSUFfilename_Enter() {
    e_.form.txtSUFfilename.back = kWhite;
    Inspect(false);
}

void SettingsLoad::butSUFBrowse_Click() {
    Form& f = e_.form;
    f.txtSUFfilename.back = kWhite;
    const BrowseResult result = BrowseForFile(e_.dialogs, f.txtSUFfilename.text, kTextFilter);
    if (result.dialogFailed) {
        e_.Msg("Please check filename.", "File Error:");
        return;
    }
    if (result.name.empty()) return;
    f.txtSUFfilename.text = result.name;
    f.txtSUFfilename.back = kWhite;
    Inspect(false);
}

void SettingsLoad::butContinueSUF_Click() {
    Form& f = e_.form;
    // 1.
    if (e_.DemoMode) {
        e_.Msg("Not available in DEMO MODE");
        return;
    }
    // Another operation holds the line (a download): the panel stays as it is. The load's own
    // use of "OK" is its own business.
    if (e_.xmt.LineOwner() != LineUser::SettingsLoad && !e_.xmt.LineFree()) return;
    // 2, 3. The whole file, checked before anything is sent.
    std::optional<SettingsFileScan> scan = ReadFile(false);
    if (!scan) return;
    // A restart after a given-up line: that line is no longer in flight.
    if (e_.LoadingFile && e_.xmt.busy()) return;
    // The transfer holds the line from its first line to its end, whichever way it ends; a
    // restart after a given-up line already holds it.
    if (!e_.LoadingFile && !e_.xmt.LineFree()) return;
    const auto acting = e_.xmt.TakeLine(LineUser::SettingsLoad);
    // 4.
    f.txtSUFfilename.back = kInStep;
    e_.lastFolders.Used(FileKind::Settings, f.txtSUFfilename.text);
    f.Label19.caption = "Transferring...";
    e_.timer1IntervalMs = kLoadingTimer1Ms;
    e_.LoadingFile = true;
    commands_ = std::move(scan->commands);
    next_ = 0;
    reached_ = 0;
    rereadingSetup_ = false;
    completed_ = false;
    stopRequested_ = false;
    cut_ = false;
    recorded_ = false;
    // 5.
    SendNextFileLine();
}

void SettingsLoad::SendNextFileLine() {
    Form& f = e_.form;
    // Run after each accepted reply: every line offered so far has reached the logger.
    reached_ = next_;
    if (stopRequested_ && !rereadingSetup_ && next_ < commands_.size()) {
        EndCut();
        return;
    }
    if (rereadingSetup_) {
        Finish();
        return;
    }
    // 1, 2: the lines that are not commands were left out when the file was read.
    if (next_ >= commands_.size()) {
        // The file set the logger's options behind the setup tab's back: read them again
        // before the transfer counts as done.
        if (!commands_.empty() && HasSetupBlock(e_.FirmwareVersion)) {
            rereadingSetup_ = true;
            f.lblSUFxfer.caption = "Reading the setup options again...";
            e_.xmt.SendCommand(std::string(kSetupFetchLine));
            return;
        }
        Finish();
        return;
    }
    // 3.
    std::string line = commands_[next_++];
    f.lblSUFxfer.caption = line;
    ShowProgress();
    if (line.starts_with(kDisplayModePrefix)) line.insert(0, 1, '\r');
    e_.xmt.SendCommand(line);
}

void SettingsLoad::SendSamplingAfterGains(const std::string& gainsReply) {
    const char digit = gainsReply.size() > kGroupDigit ? gainsReply[kGroupDigit] : '\0';
    if (!std::isxdigit(static_cast<unsigned char>(digit))) {
        // No group to give it to (an "SGV " line the logger took without one): go on.
        SendNextFileLine();
        return;
    }
    const int group = std::stoi(std::string(1, digit), nullptr, 16);
    e_.xmt.SendCommand(SamplingLine(group));
}

// 4.4: "Transfer Complete".
void SettingsLoad::Finish() {
    Form& f = e_.form;
    rereadingSetup_ = false;
    completed_ = true;
    e_.LoadingFile = false;
    e_.xmt.ReleaseLine(LineUser::SettingsLoad);
    RecordInHistory();
    e_.Msg("Transfer Complete", "File Message:");
    f.frmSUF.visible = false;
    f.lblSUFprogress.visible = false;
    TimerBack();
    // The fields show what the logger now holds.
    e_.groups.ReselectQuickCalibrationGroup();
}

void SettingsLoad::LineLost(const std::string& reason) {
    if (!e_.LoadingFile) return;
    const std::string held = LinesHeld();
    EndCut();
    e_.Msg((reason.empty() ? std::string() : reason + "\r") +
               "The file was not sent whole: the Keldervox holds " + held + ".",
           "Communications Error:");
}

// Lines the logger took: a cut or cancelled load changed the logger as far as it got.
void SettingsLoad::RecordInHistory() {
    if (reached_ == 0 || recorded_) return;
    recorded_ = true;
    e_.history.RecordSettingsLoad({e_.form.txtSUFfilename.text, static_cast<int>(reached_)});
}

std::string SettingsLoad::LinesHeld() const {
    return std::to_string(reached_) + " of " + std::to_string(commands_.size()) +
           " lines of the file";
}

std::string SettingsLoad::HalfDoneText() const {
    return "A settings file is being sent: stopped now, the logger would hold " + LinesHeld() + ".";
}

// The transfer ends before the end of its file; the panel and the timer return, and the group
// fields show what the logger now holds once it can be read.
void SettingsLoad::EndCut() {
    Form& f = e_.form;
    cut_ = true;
    e_.LoadingFile = false;
    e_.xmt.ReleaseLine(LineUser::SettingsLoad);
    RecordInHistory();
    rereadingSetup_ = false;
    stopRequested_ = false;
    f.frmSUF.visible = false;
    f.lblSUFprogress.visible = false;
    TimerBack();
}

void SettingsLoad::ShowProgress() {
    Label& progress = e_.form.lblSUFprogress;
    progress.visible = true;
    progress.caption = "Line " + std::to_string(next_) + " of " + std::to_string(commands_.size());
}

void SettingsLoad::TimerBack() {
    e_.timer1IntervalMs = kTimer1Ms;
}

void SettingsLoad::butCancelSUF_Click() {
    Form& f = e_.form;
    Transmitter& x = e_.xmt;
    const bool lineInFlight = e_.LoadingFile && (x.ChrIndex > 0 || x.busy());
    e_.LoadingFile = false;
    // The cancel is the transfer's own last act: the Ctrl-C and the setup read below are its.
    const bool held = x.LineOwner() == LineUser::SettingsLoad;
    const Transmitter::ActingFor acting(x, held ? LineUser::SettingsLoad : x.ActingUser());
    rereadingSetup_ = false;
    if (!commands_.empty()) RecordInHistory();
    commands_.clear();
    next_ = 0;
    f.frmSUF.visible = false;
    f.lblSUFprogress.visible = false;
    TimerBack();
    // The logger drops the part of a line it has already received, instead of taking it as a
    // shorter line when the setup read's CR ends it.
    if (lineInFlight) x.SendCtrlC();
    x.xmtString.clear();
    x.EchoString.clear();
    x.ChrIndex = 0;
    x.TimerCount = 0;
    x.ReleaseLine(LineUser::SettingsLoad);
    if (HasSetupBlock(e_.FirmwareVersion)) x.SendCommand(std::string(kSetupFetchLine));
}

}  // namespace kv

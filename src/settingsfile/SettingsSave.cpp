#include "settingsfile/SettingsSave.h"

#include "engine/Engine.h"
#include "files/DefaultNames.h"
#include "groups/GroupCommands.h"
#include "link/FirmwareVersion.h"
#include "settingsfile/SettingsFileFormat.h"
#include "settingsfile/SettingsFileReader.h"

namespace kv {

namespace {

constexpr const char* kTextFilter = "Text files (*.txt)|*.txt|";
constexpr const char* kNotValid = "(Not a valid Keldervox setup file)";
constexpr const char* kCannotRead = "(File cannot be read)";
constexpr const char* kReplaceCaption =
    "File Descriptor: (Written to top of file.  Change as desired.)";
constexpr const char* kAppendCaption =
    "New Addition Descriptor: (Embedded in file. Change as desired.)";
constexpr const char* kFileWarning = "File Warning!";
constexpr int kTitleStep = 1;
constexpr int kInformationStep = 2;
constexpr int kLastStep = kFetchSteps;
constexpr int kLowestGainSet = 1;

void Choose(OptionButton& on, OptionButton& off) {
    on.value = true;
    off.value = false;
}

}  // namespace

SettingsSave::SettingsSave(Engine& engine) : e_(engine) {
    for (ComboBox* list : {&e_.form.Combo1, &e_.form.Combo2}) {
        list->clear();
        for (int n = 1; n <= kGroupCount; ++n) list->addItem(std::to_string(n), n);
    }
}

bool SettingsSave::running() const {
    // The command line's read walks a group with SaveGroup set too, but takes no hold of the
    // line: only a save does.
    return e_.SaveGroup != 0 && e_.xmt.LineOwner() == LineUser::SettingsSave;
}

void SettingsSave::btnSendAll_Click() {
    Form& f = e_.form;
    // 1.
    if (e_.FirmwareVersion > 0 && !HasSetupBlock(e_.FirmwareVersion)) {
        e_.Msg(
            "Your current Keldervox OS does not support this function.\rYou should upgrade the "
            "Keldervox's Operating System.",
            "OS Upgrade Warning:");
        return;
    }
    // 2.
    if (!e_.DemoMode && !(e_.SetupLoaded && !e_.SNstring.empty())) {
        e_.Msg("Please wait for Displays to finish Updating.", "Communications Warning:");
        return;
    }
    // 3. A save held from a file that failed is dropped: the panel starts a new one.
    if (!running()) Reset();
    f.txtSSfilename.text = DefaultSettingsFileName(
        e_.lastFolders.For(FileKind::Settings, e_.AppFolder), f.lblKeldervox.caption);
    CheckSSFile();
    f.frmSS.visible = true;
    f.Combo1.listIndex = 0;
    f.Combo2.listIndex = 0;
}

std::string SettingsSave::DefaultDescriptorText() const {
    return DefaultDescriptor(e_.form.lblKeldervox.caption, e_.clock.now());
}

void SettingsSave::CheckSSFile() {
    Inspect(false);
}

// The inspection of the named file; Enter in the name box also disables the two options of a
// file that is missing or empty.
void SettingsSave::Inspect(bool disableOptions) {
    Form& f = e_.form;
    // 1.
    if (FileStatus(f.txtSSfilename.text) != 1) {
        f.Label16.caption = kReplaceCaption;
        f.txtSSwindow.text = DefaultDescriptorText();
        Choose(f.optSSreplace, f.optSSappend);
        f.frmSSIfExist.enabled = false;
        if (disableOptions) {
            f.optSSreplace.enabled = false;
            f.optSSappend.enabled = false;
        }
        return;
    }
    // 2.
    f.frmSSIfExist.enabled = true;
    f.optSSreplace.enabled = true;
    f.optSSappend.enabled = true;
    const std::optional<std::string> first = ReadFirstLine(f.txtSSfilename.text);
    if (!first) {
        // Opening it for writing will fail too, with the reason; the box says so beforehand.
        f.txtSSwindow.text = kCannotRead;
        f.Label16.caption = "Error Message:";
        return;
    }
    // 3.
    if (*first != kSettingsHeader) {
        f.txtSSwindow.text = kNotValid;
        f.Label16.caption = "Error Message:";
        return;
    }
    // 4.
    f.txtSSfilename.back = kInStep;
    f.Label16.caption = f.optSSreplace.value ? kReplaceCaption : kAppendCaption;
    f.txtSSwindow.text = DefaultDescriptorText();
}

void SettingsSave::txtSSfilename_Change() {
    e_.form.txtSSfilename.back = kWhite;
}

void SettingsSave::txtSSfilename_Enter() {
    Form& f = e_.form;
    if (const auto failure = CheckSettingsFileName(f.txtSSfilename.text)) {
        e_.Msg(failure->text, failure->title);
    } else {
        f.txtSSfilename.back = kInStep;
    }
    Inspect(true);
}

void SettingsSave::butSSBrowse_Click() {
    Form& f = e_.form;
    f.txtSSfilename.back = kWhite;
    const BrowseResult result = BrowseForFile(e_.dialogs, f.txtSSfilename.text, kTextFilter);
    if (result.dialogFailed) {
        e_.Msg("Please Check Filename.", "File Error:");
        return;
    }
    if (result.name.empty()) return;
    f.txtSSfilename.text = result.name;
    CheckSSFile();
}

void SettingsSave::optSSreplace_Click() {
    Choose(e_.form.optSSreplace, e_.form.optSSappend);
    CheckSSFile();
}

void SettingsSave::optSSappend_Click() {
    Choose(e_.form.optSSappend, e_.form.optSSreplace);
    CheckSSFile();
}

void SettingsSave::Option5_Click() {
    Form& f = e_.form;
    Choose(f.Option5, f.Option6);
    f.frmSSRange.visible = false;
    f.frmSSSetup.visible = false;
    optSSreplace_Click();
}

void SettingsSave::Option6_Click() {
    Form& f = e_.form;
    Choose(f.Option6, f.Option5);
    f.frmSSRange.visible = true;
    f.frmSSSetup.visible = true;
}

// Whether the named file is appended to ("Append" and the file exists); nothing when the user
// cancels the question about an existing file.
std::optional<bool> SettingsSave::ConfirmFile(const std::string& name) {
    const bool exists = FileExists(name);
    const bool append = exists && e_.form.optSSappend.value;
    if (!exists) return append;
    const std::string question = append ? "You are about to write to an existing file."
                                        : "You are about to write over, an existing file.";
    const Dialogs::Answer answer =
        e_.Msg(question + "\rPlease be sure of the filename.", kFileWarning,
               Dialogs::Buttons::OkCancel, Dialogs::Icon::Warning);
    if (answer != Dialogs::Answer::Ok) return std::nullopt;
    return append;
}

// Opens the file as the choices say, after the question about an existing file; writes the
// header unless appending. False when the save must not start.
bool SettingsSave::OpenFile(const std::string& name) {
    const std::optional<bool> confirmed = ConfirmFile(name);
    if (!confirmed) return false;
    const bool append = *confirmed;
    if (const auto error = file_.open(name, append)) {
        ReportFileError(e_.dialogs, *error, FilePlace::SettingsOpen);
        return false;
    }
    if (!append) WriteLine(kSettingsHeader);
    if (writeError_) {
        // Nothing of the logger's has been read yet: the save simply does not start.
        ReportFileError(e_.dialogs, *writeError_, FilePlace::SettingsOpen);
        Reset();
        return false;
    }
    return true;
}

void SettingsSave::Command3_Click() {
    Form& f = e_.form;
    // 1.
    if (e_.DemoMode) {
        e_.Msg("Not available in DEMO MODE");
        return;
    }
    // Another operation holds the line (a download): the panel stays as it is. The save's own
    // use of "OK" is its own business.
    if (e_.xmt.LineOwner() != LineUser::SettingsSave && !e_.xmt.LineFree()) return;
    // 2.
    if (const auto failure = CheckSettingsFileName(f.txtSSfilename.text)) {
        e_.Msg(failure->text, failure->title);
        return;
    }
    f.txtSSfilename.back = kInStep;
    if (holding() && !running()) {
        WriteHeldSave();
        return;
    }
    if (running()) return;  // the save under way has its file

    // 3.
    Reset();
    failed_ = false;
    if (!e_.xmt.LineFree()) return;
    if (!OpenFile(f.txtSSfilename.text)) return;
    e_.lastFolders.Used(FileKind::Settings, f.txtSSfilename.text);
    started_ = true;
    // The save holds the line from its first read to its end, whichever way it ends.
    const auto acting = e_.xmt.TakeLine(LineUser::SettingsSave);
    // 4.
    f.cmbCurveNum.enabled = false;
    // 5.
    if (!f.txtSSwindow.text.empty()) {
        WriteLine(f.txtSSwindow.text);
        WriteLine("");
    }
    // 6.
    allSettings_ = f.Option5.value;
    withSetup_ = allSettings_ || f.optSSyes.value;
    int first = 1;
    int last = kGroupCount;
    if (allSettings_) {
        e_.groups.ModifyCurves(false);
    } else {
        first = f.Combo1.listIndex + 1;
        last = f.Combo2.listIndex + 1;
    }
    SaveLastGroup = last;
    groupsTotal_ = (first <= last ? last - first : first - last) + 1;
    e_.groups.onBlockDecoded = [this](const GroupBlock& block) { BlockDecoded(block); };
    e_.groups.onWalkDone = [this] { SaveNextGroup(); };
    // A group that did not read the same twice: the message names it; nothing is written.
    e_.groups.onWalkFailed = [this] { Abandon(); };
    // 7, 8: the walk sets SaveGroup and GainSet and selects the group, which starts its fetch.
    f.Label16.caption = "Writing:";
    e_.SaveGroup = first;
    StartGroup();
    e_.groups.StartGainSetWalk(first - 1);
}

// The group heading of SaveGroup.
void SettingsSave::StartGroup() {
    const std::string heading = GroupHeading(e_.SaveGroup);
    WriteLine(heading);
    ShowLine(heading);
    title_.clear();
    ShowProgress();
}

void SettingsSave::BlockDecoded(const GroupBlock& block) {
    if (!running()) return;
    const int group = e_.SaveGroup - 1;
    std::string line;
    if (block.step == kTitleStep) {
        title_ = HexToText(block.hex);
        return;
    }
    if (block.step == kInformationStep) {
        info_ = DecodeInformationBlock(block);
        line = SavedTitleLine(group, info_.units, title_);
    } else {
        const int order = kFetchSteps - block.step;
        line = CoefficientLine(group, block.gainSet - 1, order, block.digits(0, 5));
    }
    WriteLine(line);
    ShowLine(line);
    if (block.step != kLastStep || block.gainSet != kLowestGainSet) return;
    for (const std::string& last :
         {SavedGainsLine(group, info_.gains, info_.reversed), e_.groups.SavedSamplingCmd}) {
        WriteLine(last);
        ShowLine(last);
    }
}

void SettingsSave::SaveNextGroup() {
    groupsSaved_.push_back(e_.SaveGroup);
    // 1.
    if (e_.SaveGroup == SaveLastGroup) {
        Finish();
        return;
    }
    // 2. Towards the last group, downwards when it lies below.
    e_.SaveGroup += e_.SaveGroup < SaveLastGroup ? 1 : -1;
    e_.GainSet = kGainSets;
    WriteLine("");
    StartGroup();
    e_.form.cmbCurveNum.listIndex = e_.SaveGroup - 1;
    e_.groups.cmbCurveNum_Click();
}

void SettingsSave::Finish() {
    Form& f = e_.form;
    const SetupOptions& s = e_.setup;
    // 1, 2.
    WriteLine("");
    if (withSetup_) {
        for (const std::string* line : {&s.SavedVoltageCmd, &s.SavedWarmUpCmd, &s.SavedBacklightCmd,
                                        &s.SavedIntervalCmd, &s.SavedDisplayCmd}) {
            WriteLine(*line);
            ShowLine(*line);
        }
        WriteLine("");
    }
    if (file_.isOpen() && !writeError_) {
        // Only now does the file take the save's place: until here it held what it held.
        writeError_ = file_.commit();
        if (writeError_) ReportFileError(e_.dialogs, *writeError_, FilePlace::SettingsOpen);
    }
    e_.SaveGroup = 0;
    e_.groups.onBlockDecoded = nullptr;
    e_.groups.onWalkDone = nullptr;
    e_.groups.onWalkFailed = nullptr;
    e_.xmt.ReleaseLine(LineUser::SettingsSave);
    e_.CurveLoad = false;
    f.cmbCurveNum.enabled = true;
    e_.groups.ModifyCurves(true);
    f.lblSSprogress.visible = false;
    if (writeError_) {
        // The panel stays open with the save held, for another file name and "OK".
        f.Label16.caption = "Not written:";
        f.txtSSwindow.text = "(settings held: name another file and press OK)";
        return;
    }
    // 3, 4.
    Done();
}

// A save whose file failed, written whole to the file now named: with the header when the file
// is new or replaced, without it when it is appended to.
void SettingsSave::WriteHeldSave() {
    const std::string& name = e_.form.txtSSfilename.text;
    const std::optional<bool> confirmed = ConfirmFile(name);
    if (!confirmed) return;
    const bool append = *confirmed;
    const std::string header = std::string(kSettingsHeader) + kSettingsLineEnd;
    std::string content = held_;
    const bool hasHeader = content.starts_with(header);
    if (append && hasHeader) content.erase(0, header.size());
    if (!append && !hasHeader) content.insert(0, header);
    if (const auto error = WriteWholeFile(name, content, append)) {
        ReportFileError(e_.dialogs, *error, FilePlace::SettingsOpen);
        return;
    }
    Reset();
    Done();
}

// The end of a save: the next save from the panel appends and leaves the setup lines out unless
// the user changes that.
void SettingsSave::Done() {
    Form& f = e_.form;
    e_.Msg("Done Saving Settings", "File Message:");
    f.frmSS.visible = false;
    Choose(f.optSSappend, f.optSSreplace);
    Choose(f.optSSno, f.optSSyes);
}

void SettingsSave::WriteLine(const std::string& line) {
    held_ += line;
    held_ += kSettingsLineEnd;
    ++linesWritten_;
    if (writeError_ || !file_.isOpen()) return;
    writeError_ = file_.write(line + kSettingsLineEnd);
    if (!writeError_) return;
    file_.abandon();
    if (!started_) return;  // the header: OpenFile reports it
    ReportFileError(e_.dialogs, *writeError_, FilePlace::SettingsOpen);
}

void SettingsSave::ShowLine(const std::string& line) {
    e_.form.txtSSwindow.text = line;
}

void SettingsSave::ShowProgress() {
    Label& progress = e_.form.lblSSprogress;
    progress.visible = true;
    progress.caption = "Group " + std::to_string(groupsSaved_.size() + 1) + " of " +
                       std::to_string(groupsTotal_) + (writeError_ ? "  (held, not written)" : "");
}

void SettingsSave::Reset() {
    if (file_.isOpen()) file_.abandon();
    held_.clear();
    writeError_.reset();
    started_ = false;
    linesWritten_ = 0;
    groupsSaved_.clear();
    groupsTotal_ = 0;
}

// A save that ends without its file: nothing is written, and a file of that name keeps exactly
// what it held.
void SettingsSave::Abandon() {
    Form& f = e_.form;
    Reset();
    failed_ = true;
    e_.groups.onBlockDecoded = nullptr;
    e_.groups.onWalkDone = nullptr;
    e_.groups.onWalkFailed = nullptr;
    e_.SaveGroup = 0;
    e_.FetchNum = 0;
    e_.CurveLoad = false;
    e_.groups.ModifyCurves(true);
    f.cmbCurveNum.enabled = true;
    f.lblSSprogress.visible = false;
    f.frmSS.visible = false;
    e_.xmt.ReleaseLine(LineUser::SettingsSave);
}

void SettingsSave::LineLost(const std::string& reason) {
    if (!running()) return;
    const std::string group = GroupBeingRead();
    Abandon();
    e_.Msg((reason.empty() ? std::string() : reason + "\r") + "The settings were not saved (" +
               group + " was being read). An earlier file of that name is unchanged.",
           "Communications Error:");
}

void SettingsSave::Stop() {
    if (running()) Abandon();
}

std::string SettingsSave::GroupBeingRead() const {
    return "group " + std::to_string(groupsSaved_.size() + 1) + " of " +
           std::to_string(groupsTotal_);
}

std::string SettingsSave::HalfDoneText() const {
    return "The settings are being saved (" + GroupBeingRead() +
           " is being read): stopped now, nothing is written and an earlier file of that name "
           "stays as it was.";
}

void SettingsSave::butSScancel_Click() {
    // Nothing of a save cancelled part-way is written: the file keeps what it held.
    Abandon();
    failed_ = false;
}

}  // namespace kv

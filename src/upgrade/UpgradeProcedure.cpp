#include "upgrade/UpgradeProcedure.h"

#include <exception>
#include <optional>

#include "engine/Engine.h"
#include "files/DefaultNames.h"
#include "files/FileUtilities.h"
#include "link/FirmwareVersion.h"
#include "link/IdentificationFields.h"
#include "upgrade/HexImage.h"

namespace kv {

namespace {

constexpr int kUpgradeNotice = 0;
constexpr int kUpgradeFilePage = 1;
constexpr const char* kHexFilter = "Hex files (*.hex)|*.hex|";
constexpr const char* kTextFilter = "Text files (*.txt)|*.txt|";
const char* const kFileWarning = "File Warning:";

}  // namespace

void UpgradeProcedure::OpenPanel() {
    Form& f = e_.form;
    f.txtHexFilename.visible = false;
    f.lblBackupFile.visible = false;
    f.butBackupFile.visible = false;
    f.butReconnectUpgrade.visible = false;
    f.butContinueUpgrade.visible = true;
    f.butAbortUpgrade.visible = true;
    e_.Upgrade = kUpgradeNotice;
    e_.xmt.LeaveBinaryMode();
    f.Browse.visible = false;
    f.UpLdWindow.visible = false;
    f.UpLdProgress.visible = false;
    f.frmUpgrade.visible = true;
    e_.port.setRTS(true);
}

void UpgradeProcedure::OpenFilePage() {
    OpenPanel();
    // As if the panel's "OK" had been pressed: with Upgrade 0 that is the image file page.
    butContinueUpgrade_Click();
    e_.form.txtHexFilename.text =
        DefaultHexFileName(e_.lastFolders.For(FileKind::Image, e_.AppFolder));
}

void UpgradeProcedure::mnuUpgradeFirmware_Click() {
    // A transfer under way (or a download, a settings save ...) is not abandoned for this.
    if (!e_.xmt.LineFree()) return;
    if (e_.Upgrade > kUpgradeFilePage) return;
    if (!ListenForLoader()) return;
    OpenFilePage();
}

bool UpgradeProcedure::ListenForLoader() {
    // Demo mode ends here: the program now talks to whatever the port brings.
    if (e_.DemoMode) e_.search.LeaveDemoMode();
    if (e_.PortFound) return true;  // the port is open and listens between lines
    // The search's identification line would fail over to the next port, closing this one.
    e_.xmt.ResetTransmitter();
    if (!e_.port.isOpen() && !OpenLoaderPort()) return false;
    // The announcement comes unasked, as receive events in text mode.
    SerialPort& port = e_.port;
    port.setInputMode(SerialPort::InputMode::Text);
    port.setNullDiscard(true);
    port.setRThreshold(1);
    port.setSThreshold(0);
    return true;
}

// The loader speaks on the port the program holds. Without one (demo mode, or a search that
// found no logger), it is the first port that opened but gave no identification, as an erased
// logger's does, else the first port.
bool UpgradeProcedure::OpenLoaderPort() {
    int number = 1;
    for (const SearchReport::Attempt& a : e_.search.report.attempts()) {
        if (a.outcome != SearchReport::Outcome::NoAnswer &&
            a.outcome != SearchReport::Outcome::NotKeldervox) {
            continue;
        }
        number = a.port;
        break;
    }
    e_.iCurrentPort = static_cast<int16_t>(number);
    e_.port.setCommPort(number);
    if (e_.search.OpenPort()) {
        e_.commLog.note("port " + std::to_string(number) +
                        " open for the firmware loader: " + e_.port.deviceName());
        return true;
    }
    e_.Msg("The serial port " + std::to_string(number) +
               " cannot be opened: the loader of the Keldervox cannot be heard.\r"
               "Choose the port of the Keldervox, then try again.",
           "OS Upgrade Error:");
    return false;
}

// 1 to 3.
void UpgradeProcedure::butContinueUpgrade_Click() {
    if (e_.DemoMode) {
        e_.Msg("Not available in DEMO MODE");
        return;
    }
    // Another operation holds the line (a download): the panel stays on its page.
    if (e_.xmt.LineOwner() != LineUser::Loader && !e_.xmt.LineFree()) return;
    if (e_.Upgrade == kUpgradeNotice) {
        ShowFilePage();
        return;
    }
    if (e_.Upgrade == kUpgradeFilePage) TestImage();
    // With the loader running (2 or 3) there is nothing to do.
}

// 2.
void UpgradeProcedure::ShowFilePage() {
    Form& f = e_.form;
    // A new choice of image: whatever was tested before is let go.
    e_.loader.ReleaseImage();
    f.frmUpgrade.caption = "Select New HEX file for Keldervox";
    f.lblUpgrade.caption =
        "Please enter a path and filename of the most current file.\r"
        "  (Eg: The largest number for xxx in KVxxx.HEX)";
    f.Browse.visible = true;
    f.txtHexFilename.back = kWhite;
    f.txtHexFilename.visible = true;
    f.butContinueUpgrade.visible = true;
    f.butAbortUpgrade.visible = true;
    f.butReconnectUpgrade.visible = false;
    if (FileStatus(f.txtHexFilename.text) == 1) f.txtHexFilename.back = kInStep;
    e_.Upgrade = kUpgradeFilePage;
    // Named now, where the user sees it before anything is erased; dated today and never the
    // name of a file already there.
    backupWritten_.clear();
    defaultBackup_ = DefaultBackupFileName(e_.lastFolders.For(FileKind::Settings, e_.AppFolder),
                                           LoggerSerial(e_.SNstring), e_.clock.now());
    ShowBackupTarget();
}

std::string UpgradeProcedure::BackupTarget() const {
    return backupName.empty() ? defaultBackup_ : backupName;
}

void UpgradeProcedure::ShowBackupTarget() {
    Form& f = e_.form;
    const bool shown = backupFirst && e_.Upgrade == kUpgradeFilePage && f.Browse.visible;
    f.lblBackupFile.caption = "Settings saved first to: " + BackupTarget();
    f.lblBackupFile.tooltip = BackupTarget();
    f.lblBackupFile.visible = shown;
    f.butBackupFile.visible = shown;
}

void UpgradeProcedure::chkBackupFirst_Click(bool checked) {
    backupFirst = checked;
    ShowBackupTarget();
}

void UpgradeProcedure::butBackupFile_Click() {
    std::optional<std::string> chosen;
    try {
        chosen = e_.dialogs.saveFile("Save the settings before the upgrade", BackupTarget(),
                                     kTextFilter);
    } catch (const std::exception&) {
        e_.Msg("Please Check Filename.", "File Error:");
        return;
    }
    if (!chosen || chosen->empty()) return;
    if (const auto failure = CheckSettingsFileName(*chosen)) {
        e_.Msg(failure->text, failure->title);
        return;
    }
    // A file of that name is asked about when the backup is written, not overwritten quietly.
    backupName = *chosen;
    ShowBackupTarget();
}

void UpgradeProcedure::butReconnectUpgrade_Click() {
    Form& f = e_.form;
    f.butReconnectUpgrade.visible = false;
    f.frmUpgrade.visible = false;
    e_.search.Restart();
}

// 3.
void UpgradeProcedure::TestImage() {
    Form& f = e_.form;
    const std::string name = f.txtHexFilename.text;
    if (FileStatus(name) != 1) {
        e_.Msg(ExistsButNotAFile(name) ? "NOT A REGULAR FILE (a folder or a device).\rPlease "
                                         "check filename."
                                       : "FILE NOT FOUND.\rPlease check filename.",
               kFileWarning);
        e_.Upgrade = kUpgradeNotice;
        ShowFilePage();
        return;
    }

    e_.loader.ReleaseImage();
    HexImage image = ReadHexImage(name);
    e_.loader.HexLine = image.firstLine;
    if (!IsLoggerImageStart(image.firstLine)) {
        e_.Msg("The selected file is not a Keldervox HEX file", kFileWarning);
        e_.Upgrade = kUpgradeNotice;
        f.txtHexFilename.back = kWhite;
        return;
    }
    // The whole image is checked here, before the user is sent to the logger's buttons: once
    // the loader has erased the program memory, a bad record would leave a logger that only
    // the loader can revive.
    if (!image.usable()) {
        e_.Msg(image.problem, kFileWarning);
        e_.Upgrade = kUpgradeNotice;
        f.txtHexFilename.back = kWhite;
        return;
    }
    if (backupFirst) {
        // Once erased, the logger's groups are gone with its firmware: the required-upgrade
        // notice itself says so. A logger that cannot be read has nothing to save.
        if (!e_.SNstring.empty() && HasSetupBlock(e_.FirmwareVersion)) {
            StartBackup(std::move(image));
            return;
        }
        e_.Msg(e_.SNstring.empty()
                   ? "No Keldervox has been identified: there are no settings to back up."
                   : "This Keldervox's firmware cannot send its settings: there are none to "
                     "back up.",
               "File Message:");
    }
    e_.loader.HoldImage(std::move(image));
    ShowInstructions();
}

// The settings panel's own save, all groups, as its user would start it.
void UpgradeProcedure::StartBackup(HexImage image) {
    Form& f = e_.form;
    SettingsSave& save = e_.settingsSave;
    save.btnSendAll_Click();
    const std::string target = BackupTarget();
    if (f.frmSS.visible) {
        f.txtSSfilename.text = target;
        save.CheckSSFile();
        // A backup is a whole file of its own: a file of that name is replaced, after the
        // save's own question, never appended to.
        f.optSSreplace.value = true;
        f.optSSappend.value = false;
        save.Option5_Click();
        save.Command3_Click();
    }
    if (!save.running()) {
        BackupNotWritten();
        return;
    }
    pendingImage_ = std::move(image);
    backingUp_ = true;
    backupWritten_ = target;
    // The save's panel shows its progress; Upgrade stays 1, so the tabs stay locked and the
    // loader's announcement finds no image held.
    f.frmUpgrade.visible = false;
}

void UpgradeProcedure::WatchBackup() {
    if (!backingUp_ || e_.settingsSave.running()) return;
    backingUp_ = false;
    const SettingsSave& save = e_.settingsSave;
    const bool written = !save.holding() && save.groupsSaved().size() == kGroupCount;
    e_.form.frmUpgrade.visible = true;
    if (!written) {
        backupWritten_.clear();
        pendingImage_ = HexImage{};
        BackupNotWritten();
        return;
    }
    e_.loader.HoldImage(std::move(pendingImage_));
    pendingImage_ = HexImage{};
    ShowInstructions();
}

void UpgradeProcedure::BackupNotWritten() {
    e_.Msg(
        "The settings have not been saved to a file, so the upgrade has not started.\r"
        "Press OK to try again, or clear the backup box to upgrade without one.",
        kFileWarning);
    e_.Upgrade = kUpgradeNotice;
    ShowFilePage();
}

void UpgradeProcedure::ShowInstructions() {
    Form& f = e_.form;
    f.butContinueUpgrade.visible = false;
    f.Browse.visible = false;
    f.lblBackupFile.visible = false;
    f.butBackupFile.visible = false;
    f.txtHexFilename.visible = false;
    f.frmUpgrade.caption = "Initialize Keldervox for Upgrade";
    f.lblUpgrade.caption =
        "TO PLACE THE KELDERVOX IN TO THE PROGRAMMING MODE:\r"
        "Please read through ALL the directions before beginning this procedure:\r"
        "(Suggestion: use left hand for step 1; right hand for other steps.)\r"
        "\r"
        " 1: Press, and hold the Power button (holding until step 4 is completed).\r"
        " 2: Within one second of pressing the Power button...\r"
        "    press the Select button, hold for two seconds, then release it.\r"
        " 3: While still holding the Power button, wait 7 seconds.\r"
        " 4: Press (all-at-once) the Store, Recall, and Select buttons,\r"
        "    then release all four buttons; including the Power button.\r"
        "\r"
        "      REPEAT IF NECESSARY... UNTIL THIS SCREEN CHANGES.";
    // Upgrade stays 1 and "CANCEL" stays: the loader's announcement changes the page.
}

// 4.
void UpgradeProcedure::Browse_Click() {
    Form& f = e_.form;
    f.txtHexFilename.back = kWhite;
    const BrowseResult browsed = BrowseForFile(e_.dialogs, f.txtHexFilename.text, kHexFilter);
    if (browsed.dialogFailed) {
        e_.Msg("Please Check Filename.", "File Error:");
        return;
    }
    if (browsed.name.empty()) return;
    const std::string chosen = browsed.name;
    f.txtHexFilename.text = chosen;
    if (const auto failure = CheckFirmwareFileName(chosen)) {
        e_.Msg(failure->text, failure->title);
        return;
    }
    if (FileStatus(chosen) == 1) {
        e_.lastFolders.Used(FileKind::Image, chosen);
        f.txtHexFilename.back = kInStep;
        e_.Upgrade = kUpgradeFilePage;
    }
}

void UpgradeProcedure::txtHexFilename_Change() {
    e_.form.txtHexFilename.back = kWhite;
}

// 5. A typed name is not held to the name rule: the first-record test decides.
void UpgradeProcedure::txtHexFilename_Enter() {
    Form& f = e_.form;
    if (ReportFileStatus(e_.dialogs, f.txtHexFilename.text) != 1) return;
    e_.lastFolders.Used(FileKind::Image, f.txtHexFilename.text);
    f.txtHexFilename.back = kInStep;
    e_.Upgrade = kUpgradeFilePage;
    butContinueUpgrade_Click();
}

// 6.
void UpgradeProcedure::butAbortUpgrade_Click() {
    e_.Upgrade = kUpgradeNotice;
    e_.form.frmUpgrade.visible = false;
    e_.loader.ReleaseImage();
    e_.loader.result = UpgradeResult::Cancelled;
    e_.xmt.LeaveBinaryMode();
    if (HasSetupBlock(e_.FirmwareVersion)) e_.xmt.SendCommand(std::string(kSetupFetchLine));
}

bool UpgradeProcedure::FlashImage(const std::string& path, bool recover) {
    // A transfer under way is not abandoned for another.
    if (e_.Upgrade > kUpgradeFilePage) return false;
    e_.loader.result = UpgradeResult::None;
    if (recover) {
        mnuUpgradeFirmware_Click();
    } else {
        OpenFilePage();
    }
    if (e_.Upgrade != kUpgradeFilePage) return false;
    e_.form.txtHexFilename.text = path;
    butContinueUpgrade_Click();
    return e_.Upgrade == kUpgradeFilePage && (e_.loader.imageHeld() || backingUp_);
}

}  // namespace kv

#include "link/PortSearch.h"

#include <cstdio>

#include "engine/Engine.h"
#include "files/DefaultNames.h"
#include "link/FirmwareVersion.h"

namespace kv {

namespace {

constexpr const char* kDemoIdentification =
    "Varsko Designs, Inc. ; Firmware Ver. 3.00 05/20/09 ; S/N 2900000";

constexpr size_t kVersionPosition = 37;  // "3.16", after "Ver. "
constexpr size_t kSerialPosition = 53;   // "S/N " and the number
constexpr std::string_view kSerialTag = "S/N ";
constexpr size_t kSerialFormPosition = 57;  // characters 57 and 58 tell the serial's form

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsAlphanumeric(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string TwoDecimals(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

bool IdentificationWellFormed(std::string_view text) {
    const auto at = [&](size_t position) {
        return position <= text.size() ? text[position - 1] : '\0';
    };
    if (at(kVersionPosition - 1) != ' ') return false;
    if (!IsDigit(at(kVersionPosition)) || at(kVersionPosition + 1) != '.' ||
        !IsDigit(at(kVersionPosition + 2)) || !IsDigit(at(kVersionPosition + 3))) {
        return false;
    }
    if (text.size() < kSerialPosition - 1 + kSerialTag.size() ||
        text.substr(kSerialPosition - 1, kSerialTag.size()) != kSerialTag) {
        return false;
    }
    size_t serial = 0;
    for (size_t i = kSerialFormPosition - 1; i < text.size(); ++i) {
        if (!IsAlphanumeric(text[i])) break;
        ++serial;
    }
    return serial >= SerialLength(text.substr(kSerialFormPosition - 1, 2));
}

size_t SerialLength(std::string_view form) {
    // The serial label shows these characters of each form: "A0" positions 57 to 61, "A2" 57 to
    // 64 (the letter dropped), a leading "0" 57 to 60, any other 57 to 63. A serial shorter
    // than what its own label shows lost characters on the line.
    if (form == "A0") return 5;
    if (form == "A2") return 8;
    if (!form.empty() && form[0] == '0') return 4;
    return 7;
}

void PortSearch::FindLogger() {
    // 1.
    if (e_.port.isOpen()) e_.port.close();
    e_.BinaryMode = false;

    for (;;) {
        if (e_.iCurrentPort == 0) {
            report.clear();
            e_.connection.NoteSearchStarted();
        }
        // 2. Probe every port that opens; the transmitter comes back here when it is not ours.
        ++e_.iCurrentPort;
        if (e_.iCurrentPort <= kHighestPort) {
            e_.port.setCommPort(e_.iCurrentPort);
            if (OpenPort()) {
                e_.commLog.note("port " + std::to_string(e_.iCurrentPort) +
                                " open: " + e_.port.deviceName());
                e_.connection.Update();
                e_.xmt.SendCommand(std::string(kIdentLine));
                return;
            }
            report.openFailed(e_.iCurrentPort, e_.port.deviceName(), e_.port.openFailure());
        } else {
            report.openFailed(e_.iCurrentPort, {}, SerialPort::OpenFailure::Absent);
        }
        // 3. The first ports are all tried; beyond them the search ends at the first gap.
        if (e_.iCurrentPort < kLastSearchedPort) continue;

        // 4. Not found.
        if (!NotFoundPrompt()) return;
        e_.xmt.ResetTransmitter();
        e_.iCurrentPort = 0;
    }
}

bool PortSearch::NotFoundPrompt() {
    e_.FetchNum = 0;
    e_.CurveLoad = false;
    e_.groups.ModifyCurves(false);
    e_.connection.NoteNotFound();
    e_.connection.Update();
    e_.commLog.note("Keldervox not found. " + report.details());
    for (;;) {
        // Besides the described Retry and Cancel: a remembered wrong port, or no logger at all,
        // must not leave the user with only the choice of ending the program.
        const auto answer = e_.dialogs.messageBoxWithDetails(
            NotFoundText(), "COMMUNICATIONS ERROR", Dialogs::Buttons::NotFound,
            Dialogs::Icon::Warning, report.details());
        switch (answer) {
            case Dialogs::Answer::Retry:
                return true;
            case Dialogs::Answer::ChoosePort:
                // The search stops here; the port the user picks starts a new one.
                if (choosePort) choosePort();
                return false;
            case Dialogs::Answer::WorkOffline:
                if (DemoOffer()) return false;
                continue;  // the offer's Cancel comes back to this prompt
            default:
                e_.quitRequested = true;
                return false;
        }
    }
}

std::string PortSearch::NotFoundText() const {
    // A port this user may not open hides whatever is attached to it: "be sure it is attached
    // and powered up" would send the user to check a cable that is fine.
    const std::vector<std::string> denied = report.deniedDevices();
    if (denied.empty()) {
        return "Keldervox NOT FOUND\rPlease be sure a Keldervox is attached to a serial port and "
               "is powered up.";
    }
    std::string devices;
    for (const std::string& d : denied) devices += (devices.empty() ? "" : ", ") + d;
    return "PERMISSION DENIED on " + devices +
           "\rThis user may not open that serial port, so a Keldervox attached to it cannot be "
           "found.\rSee the details for the fix.";
}

bool PortSearch::DemoOffer() {
    const auto answer = e_.Msg(
        "You are about enter the DEMO MODE.\rThis Pseudo-Operational mode will allow you to\r"
        "browse around, do calibrations, make graphs, etc.",
        "Demo Mode?", Dialogs::Buttons::OkCancel);
    if (answer != Dialogs::Answer::Ok) return false;
    EnterDemoMode();
    e_.connection.Update();
    return true;
}

bool PortSearch::OpenPort() {
    return e_.port.open() && e_.port.isOpen();
}

bool PortSearch::srvSNstring(const std::string& reply) {
    // 1.
    if (reply.size() < kMinIdentReply) return true;

    // 2. The prefix may sit behind the echo of the line and the acceptance mark.
    size_t matched = kLastPrefixPosition + 1;
    for (size_t pos = 1; pos <= kLastPrefixPosition; ++pos) {
        const std::string candidate = Mid(reply, pos, kMakerPrefix.size());
        size_t keep = 0;
        if (candidate == kDealerPrefix) {
            keep = kDealerTextLength;
        } else if (candidate == kMakerPrefix) {
            keep = kMakerTextLength;
        } else {
            continue;
        }
        // A technician would copy a wrong serial number, and a garbled version could open the
        // required-upgrade notice: such a reply is no identification at all.
        if (!IdentificationWellFormed(std::string_view(reply).substr(pos - 1))) return false;
        e_.PortFound = true;
        e_.SNstring = Mid(reply, pos, keep);
        if (e_.SNstring.size() < kMinIdentText) e_.SNstring.clear();
        matched = pos;
        break;
    }

    Transmitter& xmt = e_.xmt;
    Form& form = e_.form;
    if (!e_.SNstring.empty()) {
        // 3.
        const bool taken = Mid(reply, matched, kMakerPrefix.size()) == kMakerPrefix ||
                           e_.SNstring.starts_with(kDealerPrefix);
        if (taken) {
            e_.FirmwareVersion = LeadingNumber(Mid(e_.SNstring, 37, 4));
            xmt.TimerCount = 0;
            xmt.ValidCommand = true;
            xmt.StringVerified = true;
            form.lblHitEnter.visible = false;
            form.lblKeldervox.caption = SerialLabel(e_.SNstring) + "  " + Mid(e_.SNstring, 32, 9);
            const bool setupBlockFirmware = HasSetupBlock(e_.FirmwareVersion);
            form.Command4.back = setupBlockFirmware ? kUpdateReady : kButtonGrey;
            if (!setupBlockFirmware || e_.SetupLoaded) {
                e_.FlagLoad = false;
                e_.CurveLoad = false;
                form.cmbCurveNum.enabled = true;
            }
            // Otherwise the setup block is still to come and FlagLoad stays set.
            e_.history.LoggerIdentified();
        }
    } else {
        // 4.
        form.lblKeldervox.caption.clear();
        e_.FirmwareVersion = 0;
    }

    // 5.
    UpgradeNotices();
    return true;
}

void PortSearch::UpgradeNotices() {
    const double version = e_.FirmwareVersion;
    if (UpgradeNotRequired(version)) e_.form.frmUpgrade.visible = false;
    if (e_.Upgrade != 0) return;
    if (UpgradeRequired(version)) {
        ShowUpgradeNotice(RequiredUpgradeNotice());
    } else if (UpgradeRecommended(version)) {
        ShowUpgradeNotice(RecommendedUpgradeNotice());
    }
}

void PortSearch::ShowUpgradeNotice(const std::string& text) {
    Form& form = e_.form;
    form.txtHexFilename.visible = false;
    form.txtHexFilename.text =
        DefaultHexFileName(e_.lastFolders.For(FileKind::Image, e_.AppFolder));
    form.butContinueUpgrade.visible = true;
    form.butAbortUpgrade.visible = true;
    form.Browse.visible = false;
    form.lblBackupFile.visible = false;
    form.butBackupFile.visible = false;
    form.butReconnectUpgrade.visible = false;
    form.UpLdWindow.visible = false;
    form.frmUpgrade.caption = "Upgrade Notice";
    form.lblUpgrade.caption = text;
    form.frmUpgrade.visible = true;
    e_.port.setRTS(true);
}

std::string PortSearch::SerialLabel(const std::string& sn) {
    const std::string form = Mid(sn, 57, 2);
    if (form == "A0") return "Keldervox:  " + Mid(sn, 53, 9);
    if (form == "A2") return "Keldervox:  S/N " + Mid(sn, 58, 7);
    if (Mid(sn, 57, 1) == "0") return "Keldervox:  S/N A" + Mid(sn, 57, 4);
    return "Keldervox:  " + Mid(sn, 53, 11);
}

std::string PortSearch::RequiredUpgradeNotice() {
    return "\rTo use this GUI program the attached Keldervox REQUIRES \r"
           "an upgrade to Version 3.03 or greater.\r"
           "\r"
           "The latest operating system is ready for transfer.\r"
           "\r"
           "IMPORTANT NOTE: Any previous calibration data will be lost.\r"
           "\r"
           "Upon completion, follow instructions on how initialize memory\r"
           "using the 'ClearCal.txt' file.";
}

std::string PortSearch::RecommendedUpgradeNotice() {
    return "\rFor the latest Keldervox updates, it is recommended that the operating\r"
           "system of the attached Keldervox be updated to be Ver. " +
           TwoDecimals(kLatestFirmware) +
           ", or greater.\r"
           "\r"
           "The latest operating system is ready for transfer.\r"
           "\r"
           "This process should take less than five minutes and will not affect any\r"
           "field data, or calibrations, currently stored in the Keldervox's memory.\r"
           "\r"
           "No disassembly is required.";
}

void PortSearch::Command4_Click() {
    if (!e_.PortFound) {
        e_.iCurrentPort = 0;
        e_.xmt.ResetTransmitter();
        FindLogger();
        return;
    }
    if (e_.SNstring.empty()) {
        e_.xmt.SendCommand(std::string(kIdentLine));
        return;
    }
    const double version = e_.FirmwareVersion;
    if (HasSetupBlock(version)) {
        e_.xmt.SendCommand(std::string(kSetupFetchLine));
        return;
    }
    if (version > 0) {
        e_.Msg("Can't retrieve data.\rThe Keldervox's OS should be updated.", "Upgrade Warning!");
    }
    // An identification text without a version: nothing to ask for.
}

void PortSearch::EnterDemoMode() {
    e_.xmt.EchoString = kDemoIdentification;
    e_.SetupLoaded = true;
    e_.DemoMode = true;
    // The demo text carries neither accepted prefix, so the parse keeps whatever was known.
    srvSNstring(e_.xmt.EchoString);
    e_.FlagLoad = false;
    Form& form = e_.form;
    form.txtDate.back = kInStep;
    form.txtTime.back = kInStep;
    form.cmbWarmUp.back = kInStep;
    form.cmbBLTime.back = kInStep;
    form.cmbVoltage.back = kInStep;
    form.txtLogInterval.back = kInStep;
    // No setup block comes to choose the options: a demo logger shows its title, and switches
    // its backlight off by itself at low power, rather than a tab with nothing chosen.
    form.optTitle.value = true;
    form.optDateTime.value = false;
    form.optSetInterval.value = true;
    form.optBkLghtMan.value = false;
    form.cmbBLTime.enabled = true;
    form.optLow.value = true;
    form.optHigh.value = false;
}

bool PortSearch::ConfirmLeavingDemo(const std::string& device) {
    if (!e_.DemoMode) return true;
    const std::string where = device.empty() ? "every serial port" : device;
    const auto answer = e_.Msg("Leave the DEMO MODE and look for a Keldervox on " + where +
                                   "?\rWhat the demo shows is not kept.",
                               "Demo Mode?", Dialogs::Buttons::OkCancel);
    if (answer != Dialogs::Answer::Ok) return false;
    LeaveDemoMode();
    return true;
}

void PortSearch::LeaveDemoMode() {
    e_.DemoMode = false;
    e_.ReadingsOn = false;
    e_.SNstring.clear();
    e_.FirmwareVersion = 0.0;
    e_.SetupLoaded = false;
    e_.form.lblKeldervox.caption.clear();
}

void PortSearch::Restart() {
    // Demo mode is left first (ConfirmLeavingDemo); the upgrade owns the port until it is done.
    if (e_.DemoMode || e_.Upgrade != 0) return;
    e_.xmt.ResetTransmitter();
    if (e_.port.isOpen()) e_.port.close();
    e_.commLog.note("port chosen by the user: searching anew");
    // A logger met on the earlier port says nothing about the new one: its identification, its
    // settings and the search's own "found" mark all start over, as at start-up.
    e_.PortFound = false;
    e_.SNstring.clear();
    e_.FirmwareVersion = 0;
    e_.SetupLoaded = false;
    e_.CtsPresent = false;
    e_.FlagLoad = true;
    e_.form.lblKeldervox.caption.clear();
    e_.iCurrentPort = 0;
    FindLogger();
    e_.connection.Update();
}

}  // namespace kv

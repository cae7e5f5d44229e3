#include "upgrade/LoaderTransfer.h"

#include "engine/Engine.h"
#include "upgrade/LoaderPacket.h"

namespace kv {

namespace {

// The loader's announcement lines.
constexpr std::string_view kLoaderVersion1 = "ADuC812 ";
constexpr std::string_view kLoaderVersion2 = "ADI 8";
constexpr std::size_t kVersion2NameLength = 14;
// Upgrade while the loader runs, by the announcement's version.
constexpr int kUpgradeWaiting = 1;
constexpr int kUpgradeLoader1 = 2;
constexpr int kUpgradeLoader2 = 3;
// Time-outs a transfer survives; the next one ends it.
constexpr int kLoaderTimeouts = 4;
// NAKs in a row to one packet that end the transfer as a time-out does. A loader that refuses
// everything would otherwise be fed the same packet for ever, about 200 times a second, and
// the panel has no way out once the loader has announced itself. Twenty is far beyond the
// few NAKs a noisy line gives, and still ends within a fraction of a second.
constexpr int kNaksInARow = 20;

// How a logger left in its loader is brought back, from either front end.
constexpr const char* kRecovery =
    "To recover it, choose Help > Upgrade Firmware... (start the program with --demo if no "
    "Keldervox is found) and send the image again, or run: keldervox-cli flash IMAGE --recover "
    "--yes --port DEVICE";

}  // namespace

std::string LoaderTransfer::HalfDoneText() const {
    return "The firmware is being transferred (" + RecordText() +
           "). Stopped now, the Keldervox is left without firmware: it answers nothing, and its "
           "loader announces itself when it is switched on.\r" +
           kRecovery;
}

std::string LoaderTransfer::RecordText() const {
    return "record " + std::to_string(sent_) + " of " + std::to_string(image_.records.size());
}

std::string LoaderTransfer::DisconnectedText(bool erasing) const {
    if (erasing) {
        return std::string(
                   "Keldervox disconnected during the erase.\rIts firmware may already be "
                   "erased: it then answers nothing, and its loader announces itself when it is "
                   "switched on.\r") +
               kRecovery;
    }
    return "Keldervox disconnected during the firmware transfer (" + RecordText() +
           ").\rIt is left without firmware: it answers nothing, and its loader announces "
           "itself when it is switched on.\r" +
           kRecovery;
}

void LoaderTransfer::HoldImage(HexImage image) {
    image_ = std::move(image);
    held_ = true;
    sent_ = 0;
    HexLine = image_.records.empty() ? std::string() : image_.records.front();
}

void LoaderTransfer::ReleaseImage() {
    image_ = HexImage{};
    held_ = false;
    sent_ = 0;
}

// 1. The loader announces itself once the user has put the logger into programming mode.
void LoaderTransfer::LoaderIdentification(const std::string& lastLine) {
    if (e_.Upgrade != kUpgradeWaiting) return;
    // Before "OK" has tested an image there is nothing to send: the announcement is ignored
    // (the loader repeats it until the program speaks).
    if (!held_) return;
    if (lastLine.starts_with(kLoaderVersion1)) {
        StartTransfer(kUpgradeLoader1, "\rVersion 1 Loader Found.");
    } else if (lastLine.starts_with(kLoaderVersion2)) {
        e_.form.UpLdWindow.caption.clear();
        StartTransfer(kUpgradeLoader2,
                      "\rVersion 2 Loader Found: " + lastLine.substr(0, kVersion2NameLength));
    }
}

void LoaderTransfer::StartTransfer(int upgradeState, const std::string& foundText) {
    // From the announcement to the end nothing else may send: a line, a CR or a Ctrl-C would
    // reach the loader, and a line's echo check would eat its answers.
    const auto acting = e_.xmt.TakeLine(LineUser::Loader);
    Form& f = e_.form;
    e_.Upgrade = upgradeState;
    f.lblUpgrade.caption = foundText;

    e_.history.UpgradeStarted(f.txtHexFilename.text, e_.firmware.backupWritten());
    // 3. The logger is no longer identified.
    e_.SNstring.clear();
    e_.FirmwareVersion = 0.0;
    e_.SetupLoaded = false;
    // Nothing else may talk to the logger now: a load the watchdog would resume would put the
    // port back into text mode in the middle of the transfer.
    e_.FetchNum = 0;
    e_.CurveLoad = false;
    e_.FlagLoad = false;
    // The time-outs counted are this transfer's own.
    e_.xmt.CommErrCtr = 0;
    result = UpgradeResult::None;

    f.butAbortUpgrade.visible = false;
    f.frmUpgrade.caption = "Keldervox Programming Mode Successfully Entered";
    f.lblUpgrade.caption +=
        "\r\r      Programming Keldervox....\r\r\r          This process will take about 10 "
        "seconds to erase, and 30 to re-program.";
    f.butContinueUpgrade.visible = false;
    f.txtHexFilename.visible = false;
    f.UpLdWindow.visible = true;
    f.UpLdProgress.visible = true;
    f.Label2.visible = true;
    e_.ErasePending = true;
    sent_ = 0;
    naksInARow_ = 0;
    lineLost_ = false;
    SendLoaderPacket(std::string(kErasePacket));
}

// 2.
void LoaderTransfer::SendLoaderPacket(const std::string& text) {
    if (!e_.BinaryMode) e_.xmt.EnterBinaryMode();
    e_.xmt.lastCommand = text;
    if (text.empty()) return;
    const std::string bytes = PacketBytes(text);
    e_.form.UpLdWindow.caption =
        e_.ErasePending ? "Erasing... One moment please" : "Sending: " + text;
    ShowProgress();
    if (e_.DebugMode) {
        e_.hidden.DebugSet("Binary Out: " + text + "   L-" +
                           std::to_string(PacketByteList(text).size()));
    }
    e_.xmt.SrvTimerCount();
    if (e_.DemoMode || lineLost_) return;
    e_.port.output(bytes);
    e_.commLog.loaderPacket(bytes);
}

// 3.
void LoaderTransfer::ReceiveBinary() {
    const std::string bytes = e_.DemoMode ? std::string() : e_.port.input();
    if (!bytes.empty()) e_.commLog.loaderAnswer(bytes);
    if (e_.Upgrade < kUpgradeLoader1 || lineLost_) return;
    switch (FirstLoaderAnswer(bytes)) {
        case LoaderAnswer::None:
            return;
        case LoaderAnswer::Ack:
            naksInARow_ = 0;
            if (e_.ErasePending) {
                // Erased: the image's first record follows.
                e_.ErasePending = false;
                sent_ = 1;
                SendLoaderPacket(HexRecordToPacket(HexLine));
                return;
            }
            NextRecord();
            return;
        case LoaderAnswer::Nak:
            // A refused packet is resent at once: the loader said it is there. Not for ever.
            if (++naksInARow_ >= kNaksInARow) {
                GiveUp();
                return;
            }
            if (e_.ErasePending) {
                SendLoaderPacket(std::string(kErasePacket));
            } else {
                SendLoaderPacket(HexRecordToPacket(HexLine));
            }
            return;
    }
}

void LoaderTransfer::NextRecord() {
    // Past the last record (only a stray ACK after the end byte gets here) the end byte is
    // all there is to send.
    if (sent_ < image_.records.size()) {
        HexLine = image_.records[sent_];
        ++sent_;
    } else {
        HexLine = std::string(kEndRecord);
    }
    SendLoaderPacket(HexRecordToPacket(HexLine));
}

// 4. The end byte has left the port: the loader has everything.
void LoaderTransfer::SendDrained() {
    if (e_.Upgrade != kUpgradeLoader1 && e_.Upgrade != kUpgradeLoader2) return;
    if (HexLine != kEndRecord) return;
    Complete();
}

void LoaderTransfer::Complete() {
    Form& f = e_.form;
    e_.xmt.TimerCount = 0;
    f.Label2.visible = false;
    ReleaseImage();
    e_.Upgrade = 0;
    e_.port.setSThreshold(0);
    f.txtHexFilename.visible = false;
    f.UpLdWindow.visible = false;
    f.UpLdProgress.visible = false;
    f.frmUpgrade.caption = "Down Load of new OS Completed";
    f.lblUpgrade.caption =
        "\r\r\rPlease press all four buttons on the Keldervox, and release.\r"
        "This will reset the Keldervox to normal operation.\r\r"
        "When the Keldervox is re-powered, the new Version # will be displayed.";
    if (const std::string& backup = e_.firmware.backupWritten(); !backup.empty()) {
        f.lblUpgrade.caption += "\r\rThe settings saved before the upgrade are in:\r" + backup;
    }
    // A logger whose restart the program does not see (no drop of CTS) would leave this page up
    // for good: the user can close it and search for the logger again.
    f.butReconnectUpgrade.visible = true;
    // The send event says the end byte has left the program, not the wire: emptying the
    // port's output now could still take it from the loader, which then never finishes.
    e_.xmt.LeaveBinaryMode(false);
    e_.xmt.ReleaseLine(LineUser::Loader);
    result = UpgradeResult::Completed;
    e_.history.UpgradeEnded("done");
    // The panel stays without buttons until the logger, reset by the user, drops CTS.
}

// Called at every main tick, before the CTS watch, which may take up a device that came back
// under the same name: whatever answers there now is not known to be the logger that was
// erased, so nothing more is sent into it, and the time-outs end the transfer.
void LoaderTransfer::WatchLine() {
    if (e_.Upgrade < kUpgradeLoader1 || lineLost_) return;
    if (e_.port.isOpen() && !e_.port.deviceLost()) return;
    lineLost_ = true;
    e_.commLog.note("the line went away during the firmware transfer: nothing more is sent");
}

// 5.
void LoaderTransfer::LoaderRetries() {
    Transmitter& x = e_.xmt;
    if (e_.DebugMode) {
        e_.hidden.DebugSet("Erasure Fail. Retry " + std::to_string(x.CommErrCtr) + " " +
                           TrueFalse(e_.BinaryMode));
    }
    if (x.CommErrCtr >= kLoaderTimeouts) {
        GiveUp();
        return;
    }
    ++x.CommErrCtr;
    if (e_.ErasePending) {
        SendLoaderPacket(std::string(kErasePacket));
        // After the send, which shows its own line: the user sees that the erase is retried.
        e_.form.UpLdWindow.caption = "Erasing...  ReTry #" + std::to_string(x.CommErrCtr);
        return;
    }
    SendLoaderPacket(HexRecordToPacket(HexLine));
}

void LoaderTransfer::GiveUp() {
    const bool erasing = e_.ErasePending;
    // A logger switched off or a cable pulled is no failed erase, and "start over" would not
    // bring back a logger whose firmware may be gone: the message says what happened and how
    // to recover. Taken before the state below changes the port.
    const bool disconnected = lineLost_ || !e_.port.cts();
    const std::string disconnectedText = DisconnectedText(erasing);
    Form& f = e_.form;
    // The state is settled before the box: port events arriving while it is open find no
    // transfer to continue.
    f.frmUpgrade.visible = false;
    e_.Upgrade = 0;
    e_.ErasePending = false;
    e_.xmt.CommErrCtr = 0;
    e_.FlagLoad = false;
    e_.CurveLoad = false;
    f.cmbCurveNum.enabled = true;
    e_.groups.ModifyCurves(true);
    e_.xmt.LeaveBinaryMode();
    f.Label2.visible = false;
    ReleaseImage();
    naksInARow_ = 0;
    lineLost_ = false;
    e_.xmt.ReleaseLine(LineUser::Loader);
    result = UpgradeResult::GaveUp;
    if (disconnected) {
        e_.history.UpgradeEnded(erasing ? "disconnected during the erase"
                                        : "disconnected during the transfer");
        e_.Msg(disconnectedText, "OS Upgrade Error:");
        return;
    }
    e_.history.UpgradeEnded(erasing ? "erase failed" : "transfer given up");
    if (erasing) {
        e_.Msg(
            "Erase Failure.  Please start over.\r\nPress all four buttons on Keldervox.\r\nTurn "
            "the Keldervox back on and try again.",
            "OS Upgrade Error:");
    } else {
        e_.Msg("Please start over.", "OS Upgrade Error:");
    }
}

void LoaderTransfer::ShowProgress() {
    ProgressBar& bar = e_.form.UpLdProgress;
    bar.maximum = recordsTotal();
    bar.value = static_cast<int>(sent_);
}

}  // namespace kv

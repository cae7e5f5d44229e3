#include "link/Transmitter.h"

#include <algorithm>
#include <chrono>

#include "engine/Engine.h"
#include "link/FirmwareVersion.h"
#include "setup/SetupBlock.h"

namespace kv {

namespace {

constexpr std::chrono::milliseconds kCtrlCPause{kCtrlCPauseMs};

}  // namespace

int16_t EchoLength(std::string_view line) {
    if (line.starts_with("GED XA6")) return kGroupReplyLength;
    // The identification "RST" is queued behind a CR; "RST T" and "RST D" are display modes.
    if (Mid(line, 2, 3) == "RST" && Mid(line, 2, 4) != "RST ") return kIdentReplyLength;
    if (Mid(line, 2, 7) == "GED XA0") return kSetupReplyLength;
    // The sampling line's reply is the echo alone; its wait is the bare base wait.
    if (line.starts_with("NOS ")) return 0;
    return static_cast<int16_t>(line.size() + 3);
}

double Transmitter::ReplyWait() const {
    return (SSechoLength / kWaitDivisor + kWaitBaseTicks) * SSdoubler;
}

void Transmitter::SrvTimerCount() {
    if (e_.ErasePending) {
        TimerCount = kEraseWatchdogTicks;
        return;
    }
    double wait = ReplyWait();
    TimerCount =
        static_cast<int16_t>(wait > kMinWatchdogTicks ? RoundHalfEven(wait) : kMinWatchdogTicks);
}

std::string WaitForOwnerText(LineUser owner) {
    switch (owner) {
        case LineUser::Download:
            return "Please wait until the download has finished.";
        case LineUser::Loader:
            return "Please wait until the firmware upgrade has finished.";
        case LineUser::SettingsSave:
            return "Please wait until the settings have been saved.";
        case LineUser::SettingsLoad:
            return "Please wait until the settings file has been sent to the Keldervox.";
        case LineUser::Equation:
            return "Please wait until the equation has been sent to the Keldervox.";
        case LineUser::QuickCalibration:
            return "Please wait until the quick calibration has been sent to the Keldervox.";
        case LineUser::None:
            break;
    }
    return {};
}

Transmitter::ActingFor Transmitter::TakeLine(LineUser op) {
    owner_ = op;
    return ActingFor(*this, op);
}

void Transmitter::ReleaseLine(LineUser op) {
    if (owner_ == op) owner_ = LineUser::None;
}

std::string Transmitter::WaitText() const {
    // Before an equation's first line (or the quick calibration's results) the history reads
    // what it lacks of the group: nothing has been sent yet, and the user is told what runs.
    if (e_.survey.Running()) {
        return "Please wait until group " + std::to_string(e_.survey.Group() + 1) +
               " has been read for the calibration history.";
    }
    return WaitForOwnerText(owner_);
}

bool Transmitter::LineFree() {
    if (MayUseLine()) return true;
    const std::string text = WaitText();
    e_.commLog.note("refused, the line is held: " + text);
    e_.Msg(text);
    return false;
}

bool Transmitter::SendCR() {
    if (!LineFree()) return false;
    if (!e_.DemoMode) e_.port.output(std::string(1, kCR));
    return true;
}

bool Transmitter::EmptyInput() {
    if (!LineFree()) return false;
    e_.port.clearInput();
    return true;
}

void Transmitter::ShowDebugBox(const std::string& text) {
    e_.Msg(text);
}

bool Transmitter::SendCommand(const std::string& line) {
    // 1. Offline demo: nothing ever reaches the port.
    if (e_.DemoMode) return true;

    // 2. One line in flight, no queue. An operation that holds the line refuses every line not
    // sent for it. A record download and the loader send no command lines while they hold it:
    // a line would empty the input the records arrive in, and its resend's Ctrl-C would stop the
    // logger's stream or reach the loader.
    if (!LineFree()) return false;
    if (owner_ == LineUser::Download || owner_ == LineUser::Loader) {
        RefuseBusy(line);
        return false;
    }
    if (busy()) {
        RefuseBusy(line);
        // The same line twice is already on its way.
        return line == xmtString;
    }

    // 3. Port in text mode, echo read by the transmitter itself (no receive events).
    e_.BinaryMode = false;
    SerialPort& port = e_.port;
    port.setInputMode(SerialPort::InputMode::Text);
    port.setNullDiscard(true);
    port.setRThreshold(0);
    port.setSThreshold(0);
    port.setRTS(true);
    port.setHandshakingNone();
    port.clearInput();

    xmtString = line;
    lastCommand = line;
    e_.form.Label2.visible = true;
    EchoString.clear();
    ValidCommand = false;
    StringVerified = false;
    CommErrCtr = 0;
    SSechoLength = EchoLength(line);
    SrvTimerCount();
    ChrIndex = 1;
    e_.commLog.sent(line + kCR);
    return true;
}

void Transmitter::RefuseBusy(const std::string& line) {
    if (line == xmtString) {
        // The same request twice is harmless: the line is already on its way.
        if (e_.DebugMode) ShowDebugBox("A second request to send the same string: " + line);
        return;
    }
    if (e_.DebugMode) {
        ShowDebugBox(line + " waiting on " + xmtString + "  (LC:)" + lastCommand);
        return;
    }
    e_.Msg("BUSY... Please try again in a moment.");
}

void Transmitter::TransmitTick() {
    if (ChrIndex <= 0) return;
    e_.form.Label2.visible = true;
    const auto length = static_cast<int>(xmtString.size());

    // 1. One character per tick; the logger echoes it before the next one leaves.
    if (ChrIndex <= length) {
        const std::string character(1, xmtString[static_cast<size_t>(ChrIndex - 1)]);
        if (!e_.DemoMode) e_.port.output(character);
        if (e_.DebugMode) e_.hidden.DebugAppend(character);
        ++ChrIndex;
        return;
    }
    // 2. The terminating CR, which is not part of the line.
    if (ChrIndex == length + 1) {
        if (!e_.DemoMode) e_.port.output(std::string(1, kCR));
        ++ChrIndex;
        return;
    }
    // 3. Waiting for the whole reply; it is read in one go.
    if (ReplyWait() > ChrIndex) {
        ++ChrIndex;
        return;
    }
    // 4.
    Evaluate();
}

bool Transmitter::IsIdentificationReply() const {
    return EchoString.starts_with("RST") ||
           (Mid(EchoString, 2, 3) == "RST" && Mid(EchoString, 2, 4) != "RST ");
}

void Transmitter::Evaluate() {
    const size_t length = xmtString.size();

    // 1. One read of everything received for this attempt.
    EchoString = e_.DemoMode ? std::string() : e_.port.input();
    e_.commLog.reply(EchoString);
    e_.form.Label2.visible = false;
    if (e_.DebugMode) e_.hidden.DebugSet("echo: " + EchoString);

    // 2. An identification is judged on its content: the parse sets both flags itself.
    bool checkReply = true;
    if (IsIdentificationReply()) {
        if (!e_.search.srvSNstring(EchoString)) {
            FailedAttempt();
            return;
        }
        checkReply = e_.PortFound && !e_.SNstring.empty();
    }

    if (checkReply) {
        // 3. Echo check.
        if (EchoString.size() >= length && EchoString.compare(0, length, xmtString) == 0) {
            StringVerified = true;
            if (e_.DebugMode) e_.hidden.DebugAppend(" (Verified)");
        }
        // 4.
        if (e_.DebugMode &&
            EchoString.size() < static_cast<size_t>(std::max<int>(SSechoLength, 0))) {
            ShowDebugBox("expected:" + std::to_string(SSechoLength) +
                         "  got:" + std::to_string(EchoString.size()) + "\r" + EchoString);
        }
        // 5. Acceptance mark right after the echo of the terminating CR.
        if (EchoString.size() >= length + 2 && EchoString[length + 1] == kAcceptMark) {
            ValidCommand = true;
            if (e_.DebugMode) e_.hidden.DebugAppend(" (Valid Command)");
        }
        // 6. Old firmware sends no acceptance mark after a download command.
        if (StringVerified && !HasSetupBlock(e_.FirmwareVersion) && EchoString.starts_with("DLD")) {
            ValidCommand = true;
        }
        // 7.
        if (LoggerSilent()) return;
    }

    // 8.
    if (ValidCommand && StringVerified) {
        CommErrCtr = 0;
        // A setup fetch counts as done only once its block could be decoded: the dispatcher
        // clears the counter then, so a logger that keeps sending a damaged block is not asked
        // for ever.
        if (!IsSetupFetchReply(EchoString)) RetryErrCtr = 0;
        ++acceptedLines;
        lastAccepted = xmtString;
        e_.connection.NoteAccepted();
        e_.dispatcher.Dispatch();
        return;
    }
    FailedAttempt();
}

// From the fourth attempt on, a reply no longer than the line ends the command early.
bool Transmitter::LoggerSilent() {
    if (CommErrCtr < kSilenceAfterFailures || EchoString.size() > xmtString.size()) return false;

    e_.commLog.giveUp("no answer: the reply is no longer than the line");
    e_.FetchNum = 0;
    e_.CurveLoad = false;
    e_.groups.ModifyCurves(false);
    if (e_.PortFound) {
        e_.connection.NoteGiveUp();
        if (e_.DebugMode) {
            ShowDebugBox("Keldervox not Responding.\rLastCommand: " + lastCommand);
        } else {
            e_.Msg("Keldervox not Responding.", "Communications Error:");
        }
        ResetTransmitter();
        e_.setup.SetupLineFailed(false);
        // A chain of lines ends with its line: nothing would drive its next one.
        e_.settingsSave.LineLost("");
        e_.settingsLoad.LineLost("");
        e_.groups.WalkLineLost();
        return true;
    }
    // Still searching: nothing answers on this port, try the next one.
    e_.search.report.probeFailed(e_.iCurrentPort, e_.port.deviceName(),
                                 SearchReport::Outcome::NoAnswer);
    CommErrCtr = 0;
    ResetTransmitter();
    e_.search.FindLogger();
    return true;
}

void Transmitter::FailedAttempt() {
    // 1.
    ++CommErrCtr;
    e_.commLog.echoFailed(
        "attempt " + std::to_string(CommErrCtr) + " of " + std::to_string(kMaxAttempts) +
        " not accepted: " + (StringVerified ? "no acceptance mark" : "echo does not match"));
    if (CommErrCtr >= kMaxAttempts) {
        GiveUp();
        return;
    }
    const auto length = xmtString.size();

    // 2.
    if (e_.DebugMode) {
        ShowDebugBox("Erorr. Resending\rCommErrCtr: " + std::to_string(CommErrCtr) +
                     "\rLastCommand: " + lastCommand + "\rEchoString: " + Mid(EchoString, 1, 100) +
                     "\rVC=" + TrueFalse(ValidCommand) + "  SV=" + TrueFalse(StringVerified));
    }

    // 3. A reply cut short while the logger is attached: it needs more time than we gave it.
    if (CommErrCtr > 1 && e_.CtsPresent && EchoString.size() >= length &&
        EchoString.size() < static_cast<size_t>(std::max<int>(SSechoLength, 0)) &&
        SSdoubler < kMaxSSdoubler) {
        ++SSdoubler;
        if (e_.DebugMode) ShowDebugBox("incremented SSdoubler to " + std::to_string(SSdoubler));
    }

    // 4.
    ClearLineEffects();

    // 5. Resend from the first character. Each attempt is judged on its own reply.
    xmtString = lastCommand;
    EchoString.clear();
    ValidCommand = false;
    StringVerified = false;
    SrvTimerCount();
    ChrIndex = 1;
    e_.commLog.resend(xmtString + kCR);
}

void Transmitter::ClearLineEffects() {
    if (xmtString.starts_with("CAL")) {
        // The sensor stream may already be running in the logger: stop it, then resend.
        SendCtrlC();
        e_.ReadingsOn = true;
        return;
    }
    if (xmtString.starts_with("DLD")) {
        SendCtrlC();
        return;
    }
    e_.clock.pause(kCtrlCPause);
    ResetTransmitter();
}

void Transmitter::GiveUp() {
    e_.commLog.giveUp("gave up after " + std::to_string(kMaxAttempts) +
                      " attempts: " + lastCommand);
    if (e_.PortFound) e_.connection.NoteGiveUp();
    SrvTimerCount();
    if (e_.PortFound && e_.LoadingFile) {
        // The settings-file transfer waits for the user to go on with its next line.
        e_.form.butContinueSUF.visible = true;
        xmtString.clear();
        ChrIndex = 0;
        return;
    }
    if (e_.PortFound) {
        SendCtrlC();
        e_.Msg(
            "Please be sure Keldervox is attached and turned on.\rYou may need to press the "
            "'Update Displays' button.",
            "Communications Error:");
        e_.setup.SetupLineFailed(false);
        xmtString.clear();
        ChrIndex = 0;
        e_.port.clearInput();
        e_.port.setRThreshold(1);
        e_.FlagLoad = false;
        e_.CurveLoad = false;
        e_.groups.ModifyCurves(true);
        return;
    }
    // Something answers on this port, but not a Keldervox.
    e_.search.report.probeFailed(e_.iCurrentPort, e_.port.deviceName(),
                                 SearchReport::Outcome::NotKeldervox);
    ResetTransmitter();
    CommErrCtr = 0;
    e_.search.FindLogger();
}

void Transmitter::ResetTransmitter(bool emptyOutput) {
    // The line in flight and the input belong to the operation that holds the line.
    if (!MayUseLine()) return;
    xmtString.clear();
    EchoString.clear();
    if (emptyOutput) e_.port.clearOutput();
    e_.port.clearInput();
    ChrIndex = 0;
    e_.form.Label2.visible = false;
}

bool Transmitter::SendCtrlC() {
    if (!LineFree()) return false;
    if (e_.DebugMode) e_.hidden.DebugSet("Ctrl-C sent");
    e_.ReadingsOn = false;
    LeaveBinaryMode();
    ChrIndex = 0;
    if (!e_.DemoMode) e_.commLog.ctrlC();
    if (!e_.DemoMode) e_.port.output(std::string(1, kCtrlC));
    SrvTimerCount();
    e_.clock.pause(kCtrlCPause);
    if (!e_.DemoMode) e_.port.output(std::string(1, kCR));
    e_.clock.pause(kCtrlCPause);
    ResetTransmitter();
    return true;
}

void Transmitter::EnterBinaryMode() {
    // The busy label stays as the loader left it: the transfer shows it while it runs.
    xmtString.clear();
    EchoString.clear();
    ChrIndex = 0;
    TimerCount = 0;
    SerialPort& port = e_.port;
    port.clearOutput();
    port.clearInput();
    port.setRThreshold(1);
    port.setSThreshold(1);
    port.setInputMode(SerialPort::InputMode::Binary);
    port.setNullDiscard(false);
    e_.BinaryMode = true;
}

void Transmitter::LeaveBinaryMode(bool emptyOutput) {
    if (!e_.BinaryMode) return;
    ResetTransmitter(emptyOutput);
    SerialPort& port = e_.port;
    port.setInputMode(SerialPort::InputMode::Text);
    port.setRThreshold(1);
    port.setSThreshold(0);
    port.setNullDiscard(true);
    e_.BinaryMode = false;
}

}  // namespace kv

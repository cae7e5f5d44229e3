#include "link/HiddenCommands.h"

#include "engine/Engine.h"

namespace kv {

namespace {

enum class Word { None, Help, DebugOn, DebugOff, Reset, NewKVOS };

Word classify(const std::string& text) {
    if (text == "?") return Word::Help;
    if (text == "DebugOn") return Word::DebugOn;
    if (text == "DebugOff") return Word::DebugOff;
    if (text == "Reset") return Word::Reset;
    // The box takes 8 characters; a blank typed before the word is forgiven, and anything
    // after it too.
    if (text.starts_with("NewKVOS") || text.starts_with(" NewKVOS")) return Word::NewKVOS;
    return Word::None;
}

}  // namespace

bool HiddenCommands::Handle(const std::string& text) {
    const Word word = classify(text);
    if (word == Word::None) return false;

    // The typed word is not an interval: show the logger's interval again.
    Form& f = e_.form;
    f.txtLogInterval.text = e_.setup.LastInterval;
    f.txtLogInterval.back = kInStep;
    if (word != Word::Help) f.lblHitEnter.visible = false;
    // The words that act on the logger or the upgrade wait for an operation that holds the
    // line: "NewKVOS" during a transfer would throw the loader's progress away.
    const bool actsOnLogger = word == Word::Reset || word == Word::NewKVOS;
    if (actsOnLogger && !e_.xmt.LineFree()) return true;

    switch (word) {
        case Word::Help:
            e_.Msg(HelpText());
            break;
        case Word::DebugOn:
            DebugOn();
            break;
        case Word::DebugOff:
            DebugOff();
            break;
        // The two that talk to the logger wait while another operation holds the line (a
        // download); the box shows the interval again either way.
        case Word::Reset:
            if (e_.xmt.LineFree()) Reset();
            break;
        case Word::NewKVOS:
            if (e_.xmt.LineFree()) NewKVOS();
            break;
        case Word::None:
            break;
    }
    return true;
}

bool HiddenCommands::IsHiddenCommand(const std::string& text) {
    return classify(text) != Word::None;
}

std::string HiddenCommands::HelpText() {
    return "HIDDEN COMMANDS:\r"
           "----------------\r"
           "NewKVOS   Send 'New Keldervox Operating System' to Keldervox.\r"
           "Reset     Resets Keldervox and GUI program.\r"
           "DebugOn   Opens communications debug window.\r"
           "DebugOff  Closes communications debug window.";
}

void HiddenCommands::DebugOn() {
    e_.DebugMode = true;
    e_.form.DebugWindow.visible = true;
    e_.form.btnView.visible = true;
}

void HiddenCommands::DebugOff() {
    e_.form.btnView.visible = false;
    e_.DebugMode = false;
    e_.form.DebugWindow.visible = false;
}

void HiddenCommands::Reset() {
    Form& f = e_.form;
    e_.SetupLoaded = false;
    e_.SNstring.clear();
    e_.FirmwareVersion = 0.0;
    f.lblKeldervox.caption.clear();
    f.cmbBLTime.back = kWhite;
    f.cmbWarmUp.back = kWhite;
    f.cmbVoltage.back = kWhite;
    e_.xmt.SendCtrlC();
    e_.xmt.SendCommand(std::string(kIdentLine));
}

void HiddenCommands::NewKVOS() {
    e_.firmware.OpenFilePage();
}

std::string HiddenCommands::StateText() const {
    const Transmitter& x = e_.xmt;
    std::string s;
    s += "xmtString: " + x.xmtString + "\r";
    s += "lastCommand: " + x.lastCommand + "\r";
    s += "ChrIndex: " + std::to_string(x.ChrIndex) + "\r";
    s += "EchoString: " + x.EchoString + "\r";
    s += "FlagLoad: " + TrueFalse(e_.FlagLoad) + "\r";
    s += "CruveLoad: " + TrueFalse(e_.CurveLoad) + "\r";
    s += "FetchNum: " + std::to_string(e_.FetchNum) + "\r";
    s += "Upgrade: " + std::to_string(e_.Upgrade) + "\r";
    s += "RetryErrCtr: " + std::to_string(x.RetryErrCtr) + "\r";
    s += "CommErrCtr: " + std::to_string(x.CommErrCtr) + "\r";
    s += "TimerCount: " + std::to_string(x.TimerCount) + "\r";
    s += "iCurrentPort: " + std::to_string(e_.iCurrentPort) + "\r";
    s += "PortFound: " + TrueFalse(e_.PortFound) + "\r";
    s += "SNstring: " + e_.SNstring + "\r";
    s += "StringVerified:" + TrueFalse(x.StringVerified) +
         "  ValidCommand:" + TrueFalse(x.ValidCommand) + "\r";
    s += "SSechoLength:" + std::to_string(x.SSechoLength) +
         "  SSdoubler:" + std::to_string(x.SSdoubler) + "\r";
    return s;
}

void HiddenCommands::btnView_Click() {
    e_.Msg(StateText());
}

void HiddenCommands::DebugAppend(const std::string& text) {
    e_.form.DebugWindow.text += text;
}

void HiddenCommands::DebugSet(const std::string& text) {
    e_.form.DebugWindow.text = text;
}

}  // namespace kv

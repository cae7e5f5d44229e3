#include "engine/Engine.h"

namespace kv {

namespace {

// Clears a guard flag when the guarded call returns, also by an exception.
class ReentryGuard {
public:
    explicit ReentryGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~ReentryGuard() { flag_ = false; }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;

private:
    bool& flag_;
};

}  // namespace

Engine::Engine(SerialPort& serialPort, Dialogs& dialogBoxes, Clock& systemClock)
    : port(serialPort), dialogs(dialogBoxes), clock(systemClock) {
    port.setEventHandler([this](SerialPort::Event event) { MSComm1_OnComm(event); });
}

void Engine::Form_Initialize() {
    mainTick.Form_Initialize();
}

void Engine::Form_Load() {
    mainTick.Form_Load();
    connection.Update();
}

void Engine::Timer1_Timer() {
    if (inTimer1_) return;
    ReentryGuard guard(inTimer1_);
    // Ticks and port events are the progress of whatever operation holds the line.
    const Transmitter::ActingFor owner(xmt, xmt.LineOwner());
    mainTick.Timer1_Timer();
    connection.Update();
}

void Engine::Timer2_Timer() {
    if (inTimer2_) return;
    ReentryGuard guard(inTimer2_);
    const Transmitter::ActingFor owner(xmt, xmt.LineOwner());
    xmt.TransmitTick();
}

void Engine::MSComm1_OnComm(SerialPort::Event event) {
    const Transmitter::ActingFor owner(xmt, xmt.LineOwner());
    // Send events are asked for only by the firmware loader (send threshold 1 in binary mode).
    if (event == SerialPort::Event::Send) {
        loader.SendDrained();
        return;
    }
    if (event != SerialPort::Event::Receive) return;
    if (BinaryMode) {
        loader.ReceiveBinary();
        return;
    }
    // The whole event is split before anything looks at it: a message box opened below runs a
    // nested event loop, and a receive event handled inside it must find the splitter settled.
    const std::string text = port.input();
    // Readings or records arriving show the logger is there again, whatever failed before.
    if (!text.empty()) connection.NoteReceived();
    const std::vector<std::string> lines = receiveLines.Split(text);
    commLog.unasked(text, lines.size());
    records.download.OnReceived(text, lines);
    sensor.ReadingsReceived(!lines.empty());
    // The loader's announcement is looked for last, in a line this event completed.
    if (!lines.empty()) loader.LoaderIdentification(lines.back());
}

std::optional<std::string> Engine::HalfDone() const {
    // Only the history's reads before an equation: stopped now, the logger holds what it held.
    if (survey.Running()) return std::nullopt;
    switch (xmt.LineOwner()) {
        case LineUser::Download:
            return records.download.HalfDoneText();
        case LineUser::Loader:
            return loader.HalfDoneText();
        case LineUser::SettingsSave:
            return settingsSave.HalfDoneText();
        case LineUser::SettingsLoad:
            return settingsLoad.HalfDoneText();
        case LineUser::Equation:
            return groups.HalfDoneText();
        case LineUser::QuickCalibration:
            return quickCal.HalfDoneText();
        case LineUser::None:
            break;
    }
    return std::nullopt;
}

bool Engine::ConfirmClose() {
    // The download asks its own question, which also offers to keep what has arrived.
    const auto halfDone = HalfDone();
    if (halfDone && xmt.LineOwner() != LineUser::Download) {
        const auto answer = Msg(*halfDone + "\r\rClose the program anyway?", {},
                                Dialogs::Buttons::YesNo, Dialogs::Icon::Warning);
        if (answer != Dialogs::Answer::Yes) return false;
    }
    return records.download.ConfirmClose();
}

std::string Engine::StopForExit() {
    std::string said = StopLineHolder();
    // Records received and not in a file (a download stopped now, or one whose file could not
    // be written) go beside their file or into the temporary folder: nobody is asked.
    RecordDownload& download = records.download;
    if (!download.holdsUnsavedLines()) return said;
    if (const auto partial = download.WriteHeldBesideOrInTemporaryFolder()) {
        return said + download.fileName() + " could not be written; the records received are in " +
               *partial;
    }
    return said + "neither " + download.fileName() +
           " nor a .partial file could be written: the records received are lost";
}

std::string Engine::StopLineHolder() {
    switch (xmt.LineOwner()) {
        case LineUser::Download:
            records.download.StopAndSave();
            if (records.download.holdsUnsavedLines()) return "the download was stopped; ";
            return "the download was stopped; the records received are in " +
                   records.download.writtenTo();
        case LineUser::SettingsSave:
            settingsSave.Stop();
            return "the settings save stops after the read in flight; nothing is written. ";
        case LineUser::SettingsLoad:
            settingsLoad.Stop();
            return "the settings load stops after the line in flight. ";
        case LineUser::Equation: {
            const bool onlyReads = survey.Running();
            groups.StopEquation();
            return onlyReads ? "the equation was not sent. "
                             : "the equation stops after the line in flight. ";
        }
        case LineUser::Loader:
            return "the firmware transfer runs to its end; a second signal abandons it. ";
        case LineUser::QuickCalibration:
            return "the quick calibration's results are sent to their end. ";
        case LineUser::None:
            break;
    }
    return {};
}

Dialogs::Answer Engine::Msg(const std::string& text, const std::string& title,
                            Dialogs::Buttons buttons, Dialogs::Icon icon) {
    return dialogs.messageBox(text, title, buttons, icon);
}

}  // namespace kv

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
}

void Engine::Timer1_Timer() {
    if (inTimer1_) return;
    ReentryGuard guard(inTimer1_);
    mainTick.Timer1_Timer();
}

void Engine::Timer2_Timer() {
    if (inTimer2_) return;
    ReentryGuard guard(inTimer2_);
    xmt.TransmitTick();
}

void Engine::MSComm1_OnComm(SerialPort::Event) {
    // Unasked data (sensor readings, download records, the loader's answers) is handled by the
    // features that start those streams; until one runs there is nothing to do here.
}

Dialogs::Answer Engine::Msg(const std::string& text, const std::string& title,
                            Dialogs::Buttons buttons, Dialogs::Icon icon) {
    return dialogs.messageBox(text, title, buttons, icon);
}

}  // namespace kv

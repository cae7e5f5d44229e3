#pragma once

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "support/FakeDialogs.h"
#include "support/FakePort.h"
#include "support/VirtualClock.h"

namespace kv::test {

// A fresh engine on a fake port, scripted dialogs and a virtual clock. The window's start-up
// is not run unless a test asks for it (startUp()).
class EngineFixture : public ::testing::Test {
protected:
    FakePort port;
    FakeDialogs dialogs;
    VirtualClock clock;
    Engine engine{port, dialogs, clock};

    // Window initialisation and load, as the window runs them.
    void startUp() {
        engine.Form_Initialize();
        engine.Form_Load();
    }
    // n Timer2 ticks (10 ms each).
    void tick2(int n = 1) {
        for (int i = 0; i < n; ++i) engine.Timer2_Timer();
    }
    // n Timer1 ticks (100 ms each).
    void tick1(int n = 1) {
        for (int i = 0; i < n; ++i) engine.Timer1_Timer();
    }
    // Port 1 open on a logger that has identified itself (firmware 3.16) and sent its setup
    // block: the state in which ordinary command lines are sent.
    void loggerIdentified() {
        port.setCommPort(1);
        port.open();
        engine.PortFound = true;
        engine.SNstring = "known";
        engine.FirmwareVersion = 3.16;
        engine.SetupLoaded = true;
    }
    // Makes the fake port echo every character, as the logger does.
    void echoEverything() {
        port.responder = [this](std::string_view b) { port.feed(b); };
    }
};

}  // namespace kv::test

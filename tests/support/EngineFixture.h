#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "support/FakeDialogs.h"
#include "support/FakePort.h"
#include "support/LoggerReplies.h"
#include "support/ScriptedLogger.h"
#include "support/VirtualClock.h"

namespace kv::test {

// A fresh engine on a fake port, scripted dialogs and a virtual clock. The window's start-up
// is not run unless a test asks for it (startUp(), or loggerIdentified()).
class EngineFixture : public ::testing::Test {
protected:
    FakePort port;
    FakeDialogs dialogs;
    VirtualClock clock;
    Engine engine{port, dialogs, clock};
    // The logger's answers while loggerIdentified() runs: a virtual logger out of the box.
    LoggerReplies replies;

    // Window initialisation and load, as the window runs them.
    void startUp() {
        engine.Form_Initialize();
        engine.Form_Load();
    }
    // The window started with `--demo`: offline, nothing is ever sent.
    void startUpInDemoMode() {
        engine.startInDemoMode = true;
        startUp();
    }
    // n Timer2 ticks (10 ms each).
    void tick2(int n = 1) {
        for (int i = 0; i < n; ++i) engine.Timer2_Timer();
    }
    // n Timer1 ticks (100 ms each).
    void tick1(int n = 1) {
        for (int i = 0; i < n; ++i) engine.Timer1_Timer();
    }
    // The window's timers until the line has been free for half a second: Timer2 every tick,
    // Timer1 every tenth. False when it never was within 30 s.
    bool settle() {
        int idleTicks = 0;
        for (int t = 1; t <= 3000 && idleTicks < 50; ++t) {
            tick2();
            if (t % 10 == 0) tick1();
            idleTicks = engine.xmt.busy() ? 0 : idleTicks + 1;
        }
        return !engine.xmt.busy();
    }
    // The window starts and finds a logger on port 1 that identifies itself with `firmware`
    // and sends its setup block (from firmware 1.08 on); the timers run until the line is
    // free. A logger found before is switched off and on again, now with `firmware`. The port
    // answers as the test scripted it again afterwards, and records only what is written from
    // here on.
    void loggerIdentified(const std::string& firmware = "3.16") {
        if (replies.logger.firmware() != sim::VirtualLogger::versionText(firmware)) {
            sim::LoggerConfig config;
            config.firmware = firmware;
            replies = LoggerReplies(config);
        }
        const auto scripted = port.responder;
        {
            ScriptedLogger answering(port);
            answering.afterLine = [this](const std::string& line) {
                return line.empty() ? std::string() : replies(line);
            };
            if (port.isOpen()) {
                switchedOffAndOn();
            } else {
                startUp();
            }
            settle();
        }
        port.responder = scripted;
        port.written.clear();
        port.outputs.clear();
    }
    // The logger is switched off (CTS low) for a main tick and on again.
    void switchedOffAndOn() {
        port.ctsLine = false;
        tick1();
        port.ctsLine = true;
        tick1();
    }
    // Makes the fake port echo every character, as the logger does.
    void echoEverything() {
        port.responder = [this](std::string_view b) { port.feed(b); };
    }
};

}  // namespace kv::test

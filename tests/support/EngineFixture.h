#pragma once

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "engine/Engine.h"
#include "support/FakeDialogs.h"
#include "support/FakePort.h"
#include "support/LoggerReplies.h"
#include "support/ScriptedLogger.h"
#include "support/VirtualClock.h"

namespace kv::test {

// The fields of the debug view, in the order it shows them.
inline constexpr const char* kDebugViewFields[] = {
    "xmtString",  "lastCommand",  "ChrIndex",  "EchoString",  "FlagLoad",
    "CruveLoad",  "FetchNum",     "Upgrade",   "RetryErrCtr", "CommErrCtr",
    "TimerCount", "iCurrentPort", "PortFound", "SNstring",    "StringVerified"};

// A fresh engine on a fake port, scripted dialogs and a virtual clock, driven as the window
// drives it. The window's start-up is not run unless asked for (startUp(), loggerIdentified()).
// Tables of cases build one per row; EngineFixture is the same as a test fixture.
class FakePortWindow {
public:
    FakePort port;
    FakeDialogs dialogs;
    VirtualClock clock;
    Engine engine{port, dialogs, clock};
    // The logger's answers while loggerIdentified() runs, and wherever a test hands lines to
    // it: a virtual logger out of the box.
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
    // The window's timers for n ticks of 10 ms: Timer2 every tick, Timer1 every tenth.
    void run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            tick2();
            if (++ticks_ % 10 == 0) tick1();
        }
    }
    // Timer1 ticks run by run() so far.
    int mainTicks() const { return ticks_ / 10; }
    // The window's timers until the line has been free for half a second; false when it never
    // was within 30 s.
    bool settle() {
        int idleTicks = 0;
        for (int t = 0; t < 3000 && idleTicks < 50; ++t) {
            run(1);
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
        const auto scripted = port.responder;
        {
            ScriptedLogger answering(port);
            answering.afterLine = [this](const std::string& line) {
                return line.empty() ? std::string() : replies(line);
            };
            startedWithLogger(firmware);
        }
        port.responder = scripted;
    }
    // The same with the test's own logger answering on the port: it hands what it does not
    // script to `replies`, which now has `firmware`.
    void startedWithLogger(const std::string& firmware) {
        if (replies.logger.firmware() != sim::VirtualLogger::versionText(firmware)) {
            sim::LoggerConfig config;
            config.firmware = firmware;
            replies = LoggerReplies(config);
        }
        if (port.isOpen()) {
            switchedOffAndOn();
        } else {
            startUp();
        }
        settle();
        port.written.clear();
        port.outputs.clear();
    }
    // The logger is switched off (CTS low) for a main tick and on again; the next main tick
    // sees it back.
    void switchedOffAndOn() {
        port.ctsLine = false;
        tick1();
        port.ctsLine = true;
    }
    // The user types a word into the logging-interval box, where the service words go too, and
    // presses Enter.
    void typedIntoIntervalBox(const std::string& word) {
        engine.form.txtLogInterval.text = word;
        engine.setup.IntervalEntered(true);
    }
    // Both timers until the program has read one more reply (its communication log shows each
    // one read); false when it did not within 30 s.
    bool untilReplied() {
        const auto replies = [this] {
            size_t n = 0;
            for (const auto& e : engine.commLog.entries()) n += e.kind == CommLog::Kind::Reply;
            return n;
        };
        const size_t before = replies();
        for (int t = 0; t < 3000 && replies() == before; ++t) run(1);
        return replies() > before;
    }
    // What the program writes in the next n ticks of both timers.
    std::string sentWithin(int ticks) {
        const size_t before = port.written.size();
        run(ticks);
        return port.written.substr(before);
    }
    // A field of the debug view ("View" in debug mode): "SNstring", "EchoString" ... without
    // its label. The view's box is taken off the list of boxes shown.
    std::string viewed(const std::string& field) {
        engine.hidden.btnView_Click();
        const std::string view = dialogs.shown.back().text;
        dialogs.shown.pop_back();
        // Values may hold CRs of their own: a field ends where the next one's label begins.
        for (size_t i = 0; i + 1 < std::size(kDebugViewFields); ++i) {
            if (field != kDebugViewFields[i]) continue;
            const std::string label = field + ": ";
            const size_t begin = view.find(label) + label.size();
            return view.substr(
                begin, view.find("\r" + std::string(kDebugViewFields[i + 1]), begin) - begin);
        }
        ADD_FAILURE() << "no field " << field << " in the debug view";
        return {};
    }
    // Makes the fake port echo every character, as the logger does.
    void echoEverything() {
        port.responder = [this](std::string_view b) { port.feed(b); };
    }

private:
    int ticks_ = 0;
};

class EngineFixture : public ::testing::Test, protected FakePortWindow {};

}  // namespace kv::test

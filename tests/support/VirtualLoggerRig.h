#pragma once

#include <chrono>
#include <cstdint>

#include "engine/Engine.h"
#include "sim/SimSerialPort.h"
#include "sim/VirtualLogger.h"
#include "support/FakeDialogs.h"
#include "support/VirtualClock.h"

namespace kv::test {

// An engine on the in-process virtual logger, on virtual time, run as the window runs it.
class VirtualLoggerRig {
public:
    // A sensor of 40 mV plus 3.5 mV per unit of the solution, read five times a second: what
    // an assisted calibration fits.
    static sim::LoggerConfig LinearSensor() {
        sim::LoggerConfig c;
        c.readingPeriodMs = 200;
        c.offsetMv = 40;
        c.mvPerUnit = 3.5;
        return c;
    }

    explicit VirtualLoggerRig(sim::LoggerConfig config = {}) : logger(std::move(config)) {}

    // 10 ms steps: the port's arrivals, Timer2 every step, Timer1 every tenth.
    void run(int64_t ms) {
        for (int64_t t = 0; t < ms; t += 10) {
            nowMs += 10;
            clock.steadyNow = std::chrono::milliseconds(nowMs);
            port.pump();
            engine.Timer2_Timer();
            if (nowMs % 100 == 0) engine.Timer1_Timer();
        }
    }
    // Until the transmitter has been free for half a second (chains included); false when it
    // never was within 30 s.
    bool settle() {
        int idleMs = 0;
        for (int guard = 0; guard < 3000 && idleMs < 500; ++guard) {
            run(10);
            idleMs = engine.xmt.busy() ? 0 : idleMs + 10;
        }
        return !engine.xmt.busy();
    }

    // Runs until the engine has seen the logger accept `count` more coefficient lines; false when
    // it did not within 30 s.
    bool runUntilCoefficientsAccepted(int count) {
        int seen = 0;
        uint32_t accepted = engine.xmt.acceptedLines;
        for (int guard = 0; guard < 3000 && seen < count; ++guard) {
            run(10);
            if (engine.xmt.acceptedLines == accepted) continue;
            accepted = engine.xmt.acceptedLines;
            seen += engine.xmt.lastAccepted.starts_with("SCV") ? 1 : 0;
        }
        return seen == count;
    }

    int64_t nowMs = 0;
    sim::VirtualLogger logger;
    sim::SimSerialPort port{logger, [this] { return nowMs; }};
    FakeDialogs dialogs;
    VirtualClock clock;
    Engine engine{port, dialogs, clock};
};

}  // namespace kv::test

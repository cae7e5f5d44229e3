#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "engine/Engine.h"
#include "sim/SimSerialPort.h"
#include "sim/VirtualLogger.h"
#include "support/FakeDialogs.h"
#include "support/VirtualClock.h"

namespace kv::test {

// A fresh engine on the in-process virtual logger, on virtual time: the blocking pauses move
// the time on, so the logger sees them as a real one would.
class SimEngineFixture : public ::testing::Test {
protected:
    explicit SimEngineFixture(sim::LoggerConfig config = {}) : logger(std::move(config)) {
        clock.onPause = [this](std::chrono::milliseconds d) { nowMs += d.count(); };
    }

    // 10 ms steps: the port pumped, Timer2 every step, Timer1 every tenth.
    void run(int64_t ms) {
        for (int64_t t = 0; t < ms; t += 10) {
            nowMs += 10;
            port.pump();
            engine.Timer2_Timer();
            if (nowMs % 100 == 0) engine.Timer1_Timer();
        }
    }

    // Until the transmitter has been free for half a second (chains included).
    void settle() {
        int idleMs = 0;
        for (int guard = 0; guard < 6000 && idleMs < 500; ++guard) {
            run(10);
            idleMs = engine.xmt.busy() ? 0 : idleMs + 10;
        }
        ASSERT_FALSE(engine.xmt.busy());
    }

    int64_t nowMs = 0;
    sim::VirtualLogger logger;
    sim::SimSerialPort port{logger, [this] { return nowMs; }};
    FakeDialogs dialogs;
    VirtualClock clock;
    Engine engine{port, dialogs, clock};
};

}  // namespace kv::test

#pragma once

#include <chrono>
#include <functional>

#include "ports/Clock.h"

namespace kv::test {

// A clock that stands still until told; pauses are recorded, not slept.
class VirtualClock : public Clock {
public:
    LocalTime time{2024, 2, 3, 9, 5, 7, 34};
    std::chrono::milliseconds paused{0};
    int pauseCount = 0;
    std::function<void(std::chrono::milliseconds)> onPause;
    // Monotonic virtual time; tests move it on. Pauses count as time passing.
    std::chrono::milliseconds steadyNow{0};

    LocalTime now() override { return time; }
    void pause(std::chrono::milliseconds d) override {
        paused += d;
        ++pauseCount;
        if (onPause) onPause(d);
    }
    std::chrono::milliseconds steady() override { return steadyNow + paused; }
};

}  // namespace kv::test

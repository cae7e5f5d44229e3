#pragma once

#include <chrono>

namespace kv {

// Broken-down local time of the computer's clock.
struct LocalTime {
    int year = 2000;  // four digits
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int dayOfYear = 1;  // 1..366
};

// Wall-clock reads and the blocking pauses around Ctrl-C go through here so tests run on
// virtual time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime now() = 0;
    // Blocks the calling (ui) thread; delivers no events.
    virtual void pause(std::chrono::milliseconds duration) = 0;
    // A monotonic reading for measuring durations (a download's elapsed time); unaffected by
    // changes of the wall clock.
    virtual std::chrono::milliseconds steady() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};

}  // namespace kv

#pragma once

#include "ports/Clock.h"

namespace kv {

// The computer's local time; pauses sleep on the steady clock, so a change of the wall clock or
// midnight passing during a pause neither shortens nor stretches it.
class RealClock : public Clock {
public:
    LocalTime now() override;
    void pause(std::chrono::milliseconds duration) override;
};

}  // namespace kv

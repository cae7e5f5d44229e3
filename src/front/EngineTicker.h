#pragma once

#include <QTimer>
#include <functional>

namespace kv {

class Engine;

// The engine's clockwork for both front ends, the window and keldervox-cli: Timer2 (10 ms,
// precise) runs the transmitter tick, Timer1 (100 ms, 200 ms while a settings file is sent) the
// main tick, and the port's events are forwarded to the engine. After every event that can have
// changed the engine, `afterEvent` runs: the window renders, the command line looks at the state.
class EngineTicker {
public:
    static constexpr int kTimer2IntervalMs = 10;

    EngineTicker(Engine& engine, std::function<void()> after);
    ~EngineTicker();
    EngineTicker(const EngineTicker&) = delete;
    EngineTicker& operator=(const EngineTicker&) = delete;

    void start();
    void stop();

    // One run of each tick, as the timers do it (tests call them directly).
    void tick1();
    void tick2();

    // Timer1 takes the interval the engine asks for (also after a user action).
    void followInterval();

    QTimer& timer1() { return timer1_; }
    QTimer& timer2() { return timer2_; }

private:
    void afterEvent();

    Engine& e_;
    std::function<void()> after_;
    QTimer timer1_;
    QTimer timer2_;
};

}  // namespace kv

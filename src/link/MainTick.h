#pragma once

namespace kv {

class Engine;

// Start-up and the 100 ms main tick: CTS watch, tab guards, clock labels, watchdog.
class MainTick {
public:
    explicit MainTick(Engine& engine) : e_(engine) {}

    void Form_Initialize();
    void Form_Load();
    void Timer1_Timer();

private:
    void WatchCts();
    void GuardTabChange();
    void RefreshClock();
    void Watchdog();

    Engine& e_;
};

}  // namespace kv

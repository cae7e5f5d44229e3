#pragma once

#include <string>

#include "ports/Clock.h"

namespace kv {

class Engine;

// Start-up and the 100 ms main tick: CTS watch, tab guards, clock labels, watchdog.
class MainTick {
public:
    explicit MainTick(Engine& engine) : e_(engine) {}

    void Form_Initialize();
    void Form_Load();
    // Called through Engine::Timer1_Timer, which keeps it from running inside itself.
    void Timer1_Timer();

    // Default name of the data file: the folder, "/KVdata", the last digit of the year, the day
    // of the year without leading zeros, ".txt".

    // Tab indices of the tab control.
    static constexpr int kSetupTab = 0;
    static constexpr int kRecordsTab = 1;
    static constexpr int kCalibrationTab = 2;
    static constexpr int kAutoGainTab = 3;

private:
    void WatchCts();
    void GuardTabChange();
    void ShowSamples();
    void RefreshClock();
    void Watchdog();
    void ResumeGroupLoad();

    Engine& e_;
};

}  // namespace kv

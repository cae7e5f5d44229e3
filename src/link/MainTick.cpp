#include "link/MainTick.h"

#include "engine/Engine.h"

namespace kv {

void MainTick::Form_Initialize() {}
void MainTick::Form_Load() {}
void MainTick::Timer1_Timer() {}
void MainTick::WatchCts() {}
void MainTick::GuardTabChange() {}
void MainTick::RefreshClock() {}
void MainTick::Watchdog() {}

}  // namespace kv

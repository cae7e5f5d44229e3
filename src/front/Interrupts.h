#pragma once

namespace kv {

// SIGINT and SIGTERM do not end keldervox-cli or the window at once: what programs the logger
// or writes a file first finishes the line in flight, keeps what it holds and says where. The
// signals are only counted here; each front end's event loop looks at the count.
void InstallInterruptHandlers();
// Signals received since InstallInterruptHandlers() or the last ResetInterrupts().
int InterruptCount();
void ResetInterrupts();
// For tests: counts one signal as if it had arrived.
void RaiseInterruptForTest();

}  // namespace kv

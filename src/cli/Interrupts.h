#pragma once

namespace kv::cli {

// SIGINT and SIGTERM do not end keldervox-cli at once: a command that programs the logger or
// writes a file first finishes the line in flight, keeps what it holds and says where. The
// signals are only counted here; the session's event loop looks at the count.
void InstallInterruptHandlers();
// Signals received since InstallInterruptHandlers() or the last ResetInterrupts().
int InterruptCount();
void ResetInterrupts();
// For tests: counts one signal as if it had arrived.
void RaiseInterruptForTest();

}  // namespace kv::cli

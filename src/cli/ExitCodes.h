#pragma once

namespace kv::cli {

// What keldervox-cli tells the script that ran it.
inline constexpr int kExitDone = 0;
inline constexpr int kExitUsage = 2;          // wrong use, or an entry the program refused
inline constexpr int kExitNoLogger = 3;       // not found, not responding, or gave up
inline constexpr int kExitFile = 4;           // a file could not be read or written
inline constexpr int kExitUnanswered = 5;     // a question the flags did not answer
inline constexpr int kExitInterrupted = 130;  // SIGINT or SIGTERM, as a shell reports Ctrl-C

}  // namespace kv::cli

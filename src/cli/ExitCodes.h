#pragma once

namespace kv::cli {

// What keldervox-cli tells the script that ran it.
inline constexpr int kExitDone = 0;
inline constexpr int kExitNotFound = 1;       // what was asked for is not there (a history entry)
inline constexpr int kExitUsage = 2;          // wrong use, or an entry the program refused
inline constexpr int kExitNoLogger = 3;       // not found, not responding, or gave up
inline constexpr int kExitFile = 4;           // a file could not be read or written
inline constexpr int kExitUnanswered = 5;     // a question the flags did not answer
// Done, but look at this: the result is there and says what is wrong with it (damaged record
// lines, a history entry that could be kept nowhere).
inline constexpr int kExitAttention = 6;
inline constexpr int kExitInterrupted = 130;  // SIGINT or SIGTERM, as a shell reports Ctrl-C

}  // namespace kv::cli

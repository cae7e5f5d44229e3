#pragma once

namespace kv::cli {

// True when this process's error stream is a terminal (a person watching), false for a pipe, a
// file or a log. The one place that asks the platform.
bool StderrIsTerminal();

}  // namespace kv::cli

#pragma once

#include <cstdint>
#include <string>

#include "sim/VirtualLogger.h"

namespace kv::test {

// A logger's replies to whole lines, for a ScriptedLogger on the fake port: what the virtual
// logger sends after the echo of a line's CR. Its identification, its setup block and group
// blocks come from its memory (factory settings unless a test changes them), and the writes it
// accepts change that memory, so a test reads back what it wrote. A CAL or DLD line is accepted
// and its stream stopped at once: the stream's bytes are the test's to play.
class LoggerReplies {
public:
    explicit LoggerReplies(sim::LoggerConfig config = {});

    std::string operator()(const std::string& line);

    sim::VirtualLogger logger;

private:
    int64_t nowMs_ = 0;
};

}  // namespace kv::test

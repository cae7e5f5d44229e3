#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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

// The answers of a ScriptedLogger whose echo is off, so that a test can script a line's whole
// answer, echo included: a line for which `raw` gives text gets that text, every other line its
// echo (with the CR that led it, which reached the script as an empty line) and then what
// `reply` gives for it, or else the replies' answer.
class RawOrReplies {
public:
    explicit RawOrReplies(LoggerReplies& replies) : replies_(replies) {}

    std::function<std::optional<std::string>(const std::string& line)> raw;
    std::function<std::optional<std::string>(const std::string& line)> reply;

    std::string operator()(const std::string& line);

private:
    LoggerReplies& replies_;
    bool leadingCR_ = false;
};

}  // namespace kv::test

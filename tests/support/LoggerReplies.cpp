#include "support/LoggerReplies.h"

namespace kv::test {

namespace {

// Each line reaches the virtual logger this long after the one before; its reply (at most the
// identification's 66 characters at 9600 baud) is complete after kReplyMs, before the first
// reading of a stream it starts is due.
constexpr int64_t kLineGapMs = 1000;
constexpr int64_t kReplyMs = 90;

}  // namespace

LoggerReplies::LoggerReplies(sim::LoggerConfig config) : logger(std::move(config)) {
    logger.memory().loadFactorySettings();
}

std::string LoggerReplies::operator()(const std::string& line) {
    nowMs_ += kLineGapMs;
    logger.receive(line + sim::VirtualLogger::kCR, nowMs_);
    std::string out = logger.takeOutput(nowMs_ + kReplyMs);
    if (line.starts_with("CAL") || line.starts_with("DLD")) {
        logger.receive(std::string(1, sim::VirtualLogger::kCtrlC), nowMs_ + kReplyMs);
    }
    // The fake port's logger has echoed the line and its CR already.
    const std::string echo = line + sim::VirtualLogger::kCR;
    return out.starts_with(echo) ? out.substr(echo.size()) : out;
}

std::string RawOrReplies::operator()(const std::string& line) {
    if (line.empty()) {
        leadingCR_ = true;
        return {};
    }
    const std::string cr = leadingCR_ ? std::string(1, sim::VirtualLogger::kCR) : std::string();
    leadingCR_ = false;
    if (raw) {
        if (auto answer = raw(line)) return *answer;
    }
    const std::string echo = cr + line + sim::VirtualLogger::kCR;
    if (reply) {
        if (auto answer = reply(line)) return echo + *answer;
    }
    return echo + replies_(line);
}

}  // namespace kv::test

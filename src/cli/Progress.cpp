#include "cli/Progress.h"

#include <algorithm>

namespace kv::cli {

namespace {

constexpr int kBarWidth = 40;
// Without a terminal a line per whole percent fills a log: one line per step of this many.
constexpr int kLogStepPercent = 10;

}  // namespace

void Progress::update(long long done, long long total) {
    if (total <= 0) return;
    const int percent = static_cast<int>(std::clamp(done * 100 / total, 0LL, 100LL));
    if (percent == shown_) return;
    if (!terminal_) {
        if (shown_ >= 0 && percent / kLogStepPercent == shown_ / kLogStepPercent) return;
        shown_ = percent;
        err_ << label_ << ": " << percent << "%" << std::endl;
        return;
    }
    shown_ = percent;
    const int filled = percent * kBarWidth / 100;
    err_ << '\r' << label_ << " [" << std::string(static_cast<size_t>(filled), '#')
         << std::string(static_cast<size_t>(kBarWidth - filled), '.') << "] " << percent << "%"
         << std::flush;
    open_ = true;
    // The message that follows a finished transfer starts on a line of its own.
    if (percent == 100) finish();
}

void Progress::count(long long n, const std::string& unit) {
    if (n == written_) return;
    if (!terminal_ && n / kCountStep == written_ / kCountStep) return;
    written_ = n;
    if (!terminal_) {
        err_ << label_ << ": " << n << " " << unit << std::endl;
        return;
    }
    err_ << '\r' << label_ << ": " << n << " " << unit << std::flush;
    open_ = true;
}

void Progress::finishCount(long long n, const std::string& unit) {
    if (terminal_) {
        count(n, unit);
        finish();
        return;
    }
    if (n == written_) return;
    written_ = n;
    err_ << label_ << ": " << n << " " << unit << std::endl;
}

void Progress::finish() {
    if (!open_) return;
    err_ << std::endl;
    open_ = false;
}

}  // namespace kv::cli

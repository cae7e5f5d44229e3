#include "cli/ErrorLines.h"

namespace kv::cli {

namespace {

constexpr std::string_view kOwnPrefix = "keldervox-cli: ";
// A line longer than this is a record or a dump, not a message: it is passed on, not kept.
constexpr size_t kMaxKeptLine = 4096;

}  // namespace

int ErrorLines::overflow(int c) {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char ch = static_cast<char>(c);
    to_.put(ch);
    if (ch == '\n' || ch == '\r') {
        endLine();
    } else if (line_.size() < kMaxKeptLine) {
        line_ += ch;
    }
    return c;
}

int ErrorLines::sync() {
    to_.flush();
    return 0;
}

void ErrorLines::endLine() {
    if (line_.empty()) return;
    if (complaint_.empty() && line_.starts_with(kOwnPrefix)) complaint_ = line_;
    last_ = std::move(line_);
    line_.clear();
}

std::string ErrorLines::failureLine() const {
    if (!complaint_.empty()) return complaint_;
    return line_.empty() ? last_ : line_;
}

}  // namespace kv::cli

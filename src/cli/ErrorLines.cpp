#include "cli/ErrorLines.h"

namespace kv::cli {

namespace {

constexpr std::string_view kOwnPrefix = "keldervox-cli: ";
// A message longer than this is a record or a dump, not a message: it is passed on, not kept.
constexpr size_t kMaxKeptMessage = 16384;

// The message without its line ends at the end; a carriage return (a redrawn progress line, or
// a box's line break) counts as a line end.
std::string Tidy(std::string text) {
    for (char& c : text) {
        if (c == '\r') c = '\n';
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    while (!text.empty() && text.front() == '\n') text.erase(text.begin());
    return text;
}

}  // namespace

int ErrorLines::overflow(int c) {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char ch = static_cast<char>(c);
    to_.put(ch);
    if (message_.size() < kMaxKeptMessage) message_ += ch;
    return c;
}

int ErrorLines::sync() {
    to_.flush();
    endMessage();
    return 0;
}

void ErrorLines::endMessage() {
    std::string message = Tidy(std::move(message_));
    message_.clear();
    if (message.empty()) return;
    if (complaint_.empty() && message.starts_with(kOwnPrefix)) complaint_ = message;
    last_ = std::move(message);
}

std::string ErrorLines::failureLine() const {
    if (!complaint_.empty()) return complaint_;
    const std::string pending = Tidy(message_);
    return pending.empty() ? last_ : pending;
}

}  // namespace kv::cli

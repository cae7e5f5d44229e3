#include "link/ReceiveLines.h"

#include <algorithm>

namespace kv {

namespace {

constexpr char kLineEnd = '\r';

// Adds text to a line being received, keeping one character beyond the longest line so that a
// cut line can be told from one of exactly the longest length.
void AppendBounded(std::string& line, std::string_view text) {
    const std::size_t room =
        kLongestReceivedLine + 1 - std::min(line.size(), kLongestReceivedLine + 1);
    line.append(text.substr(0, std::min(room, text.size())));
}

}  // namespace

const std::vector<std::string>& ReceiveLines::Split(std::string_view text) {
    completed_.clear();
    std::size_t start = 0;
    for (std::size_t cr = text.find(kLineEnd); cr != std::string_view::npos;
         cr = text.find(kLineEnd, start)) {
        std::string line = std::move(pending_);
        pending_.clear();
        AppendBounded(line, text.substr(start, cr - start));
        // A cut line keeps its first kLongestReceivedLine characters and more than that length
        // with its CR, so that readers can tell it.
        line += kLineEnd;
        completed_.push_back(std::move(line));
        start = cr + 1;
    }
    AppendBounded(pending_, text.substr(start));
    if (!completed_.empty()) lastComplete = completed_.back();
    return completed_;
}

void ReceiveLines::Clear() {
    pending_.clear();
    lastComplete.clear();
    completed_.clear();
}

}  // namespace kv

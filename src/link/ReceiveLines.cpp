#include "link/ReceiveLines.h"

namespace kv {

namespace {

constexpr char kLineEnd = '\r';

}  // namespace

const std::vector<std::string>& ReceiveLines::Split(std::string_view text) {
    completed_.clear();
    std::size_t start = 0;
    for (std::size_t cr = text.find(kLineEnd); cr != std::string_view::npos;
         cr = text.find(kLineEnd, start)) {
        std::string line = std::move(pending_);
        pending_.clear();
        line.append(text.substr(start, cr + 1 - start));
        completed_.push_back(std::move(line));
        start = cr + 1;
    }
    pending_.append(text.substr(start));
    if (!completed_.empty()) lastComplete = completed_.back();
    return completed_;
}

void ReceiveLines::Clear() {
    pending_.clear();
    lastComplete.clear();
    completed_.clear();
}

}  // namespace kv

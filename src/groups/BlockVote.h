#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace kv {

// A group block carries no checksum, so a read is kept only once another read of the same block
// gave the same digits. Any two of the reads may agree, not only two in a row: a line that
// damages a quarter of the replies still gives two alike within a few reads, while damage that
// happens to be the same twice is far rarer than that.
class BlockVote {
public:
    // Reads of one block at most before it is given up.
    static constexpr int kMaxReads = 5;

    // Counts one read; `digits` is empty for a reply too damaged to be a block. True when an
    // earlier read of the block had the same digits: they are the block.
    bool add(const std::string& digits) {
        ++reads_;
        if (digits.empty()) return false;
        if (std::find(seen_.begin(), seen_.end(), digits) != seen_.end()) return true;
        seen_.push_back(digits);
        return false;
    }
    bool exhausted() const { return reads_ >= kMaxReads; }
    int reads() const { return reads_; }
    void clear() {
        reads_ = 0;
        seen_.clear();
    }

private:
    int reads_ = 0;
    std::vector<std::string> seen_;
};

}  // namespace kv

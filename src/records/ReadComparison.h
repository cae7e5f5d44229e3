#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The logger's record lines carry no checksum: a digit turned into another digit reads as a good
// record. A verified download therefore reads the records more than once and keeps, for each
// line, the text two reads agree on. This file holds that comparison, free of the download.

// The lines of one read of the records, as they are written to the file (control characters
// already gone), kept in one block of text.
class ReadLines {
public:
    void add(std::string_view line) {
        text_.append(line);
        ends_.push_back(text_.size());
    }
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(begin, ends_[i] - begin);
    }
    std::vector<std::string_view> lines() const;

    // Ended by the logger's EOT. A read that was cut short says nothing about the lines after
    // its last one.
    bool complete = false;

private:
    std::string text_;
    std::vector<std::size_t> ends_;
};

// For each line of `x`, the line of `y` it is matched with, or kUnmatched. Matches are equal
// lines in the same order (a common subsequence): lines unique to both sides anchor the match,
// then the stretches between anchors are matched the same way, so that a line lost, added, split
// or damaged in one read does not shift the lines after it.
inline constexpr long kUnmatched = -1;
std::vector<long> MatchLines(const std::vector<std::string_view>& x,
                             const std::vector<std::string_view>& y);

// One line of the file made from the reads.
struct SettledLine {
    std::string_view text;  // into one of the reads, or into Settlement::rebuilt
    // Two reads gave this line; otherwise it is written as the last read that gave a line here
    // gave it.
    bool settled = false;
};

// The file made from the reads. Move-only: its lines may point into `rebuilt`.
struct Settlement {
    Settlement() = default;
    Settlement(Settlement&&) = default;
    Settlement& operator=(Settlement&&) = default;
    Settlement(const Settlement&) = delete;
    Settlement& operator=(const Settlement&) = delete;

    std::vector<SettledLine> lines;
    // Lines that no read gave whole but all three together do, character by character.
    std::deque<std::string> rebuilt;

    bool allSettled() const;
};

// Aligns one to three reads line by line and settles each place by the reads that cover it:
// a line two of them agree on is settled; where all three have a line and no two agree, each
// character two of them agree on is (three readings each damaged in another place still give
// the line); a place where two agree that there is no line (a line split or added in one read)
// is dropped; a place where they do not agree keeps the last read's line, unsettled. One read
// alone settles nothing.
Settlement SettleReads(const std::vector<const ReadLines*>& reads);

// The character-by-character majority of three readings of one line: each character, and each
// stretch one reading has between two characters of the third, that two of them agree on.
// Nothing when some place has no majority.
std::optional<std::string> CharacterMajority(std::string_view a, std::string_view b,
                                             std::string_view c);

}  // namespace kv

#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "records/ReadComparison.h"

namespace kv {

// The reads of a verified download ("Read twice and compare"): the records are read twice; where
// the two reads differ, a third read decides. Each read is a whole DLD stream, from DC1 to EOT.
class DownloadReads {
public:
    // Reads made when the first two agree, and at most.
    static constexpr int kReadsWhenAlike = 2;
    static constexpr int kMostReads = 3;

    void clear() {
        reads_.clear();
        drops_.clear();
    }
    // A read begins (its DLD line accepted) and gets the lines that arrive.
    void startRead() {
        reads_.emplace_back();
        drops_.push_back(0);
    }
    void add(std::string_view line) { reads_.back().add(line); }
    // A line of the running read was too long for any record and was not kept.
    void dropped() { ++drops_.back(); }
    // The logger's EOT ended the running read.
    void endRead() { reads_.back().complete = true; }

    // Reads begun, the running one included.
    int reads() const { return static_cast<int>(reads_.size()); }
    std::size_t linesOfThisRead() const { return reads_.empty() ? 0 : reads_.back().size(); }
    // How many reads the download makes, as far as is known now: two, or three once the first two
    // differ.
    int plannedReads() const;
    // After EOT: true while another read must follow.
    bool needsAnotherRead() const;

    // The file made from the reads so far (see SettleReads). A read that was cut short counts for
    // the lines it reached.
    Settlement settle() const;
    // Lines dropped as too long that the file lacks: where one read dropped a line the others
    // kept, the comparison put it back, so only a drop every complete read made counts.
    std::size_t drops() const;

private:
    bool firstTwoDiffer() const;

    std::vector<ReadLines> reads_;
    std::vector<std::size_t> drops_;  // per read
};

}  // namespace kv

/*
 * Works out, from the reads kept so far, how many reads a verified download needs, which too-long
 * lines stay lost, and the file the reads settle into.
 */
#include "records/DownloadReads.h"

#include <algorithm>

namespace kv {

bool DownloadReads::firstTwoDiffer() const {
    // Until the second read has ended, the two cannot be compared, so the plan stays at two reads.
    if (reads_.size() < 2 || !reads_[1].complete) return false;
    const ReadLines& a = reads_[0];
    const ReadLines& b = reads_[1];
    if (a.size() != b.size()) return true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return true;
    }
    return false;
}

int DownloadReads::plannedReads() const {
    return firstTwoDiffer() ? kMostReads : kReadsWhenAlike;
}

bool DownloadReads::needsAnotherRead() const {
    if (reads_.empty() || !reads_.back().complete) return false;
    return reads() < plannedReads();
}

std::size_t DownloadReads::drops() const {
    std::size_t fewest = 0;
    bool any = false;
    for (std::size_t r = 0; r < reads_.size(); ++r) {
        // A cut read counts only when it is the sole read: drops of 2 (complete) and 0 (cut) give
        // 2.
        if (!reads_[r].complete && reads_.size() > 1) continue;
        fewest = any ? std::min(fewest, drops_[r]) : drops_[r];
        any = true;
    }
    return fewest;
}

Settlement DownloadReads::settle() const {
    std::vector<const ReadLines*> reads;
    for (const ReadLines& r : reads_) reads.push_back(&r);
    return SettleReads(reads);
}

}  // namespace kv

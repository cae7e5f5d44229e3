#pragma once

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "sim/RecordLines.h"

namespace kv::test {

// A record file as the download writes it: each line ended by CR LF.
inline std::string fileOf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// The records as "All Records, Sequentially" brings them: by group, stored order kept.
inline std::vector<std::string> sortedByGroup(std::vector<std::string> lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
        return sim::recordLineGroup(a) < sim::recordLineGroup(b);
    });
    return lines;
}

// The records of one group, as "Selected Group Only -->" brings them.
inline std::vector<std::string> ofGroup(const std::vector<std::string>& lines, int group) {
    std::vector<std::string> out;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
                 [group](const auto& l) { return sim::recordLineGroup(l) == group; });
    return out;
}

}  // namespace kv::test

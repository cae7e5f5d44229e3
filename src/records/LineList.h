#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kv {

// Line numbers that need a look (damaged lines, lines the reads did not settle), counted in
// full and listed up to a bound: a download of a device that sends only noise must not list a
// million numbers.
struct LineList {
    static constexpr std::size_t kListed = 1000;

    void add(std::size_t lineNumber) {
        ++count;
        if (listed.size() < kListed) listed.push_back(lineNumber);
    }
    void clear() {
        listed.clear();
        count = 0;
    }
    bool empty() const { return count == 0; }

    std::vector<std::size_t> listed;  // the first kListed, in order
    std::size_t count = 0;
};

// "3, 17 and 40", or "3, 17, 40 ... and 12 more" past `shown` numbers.
std::string LineListText(const LineList& lines, std::size_t shown = LineList::kListed);

}  // namespace kv

#pragma once

#include <string>
#include <vector>

#include "sim/VirtualLogger.h"

namespace kv::test {

// The coefficient lines the virtual logger accepted, in order.
inline std::vector<std::string> AcceptedScvLines(const sim::VirtualLogger& logger) {
    std::vector<std::string> lines;
    for (const auto& l : logger.acceptedLines()) {
        if (l.starts_with("SCV ")) lines.push_back(l);
    }
    return lines;
}

}  // namespace kv::test

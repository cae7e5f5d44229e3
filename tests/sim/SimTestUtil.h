#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/VirtualLogger.h"

namespace kv::sim::test {

// Drives a virtual logger the way the program does: one character per 10 ms tick, the
// terminating CR on the tick after the last character, then a wait for the reply.
class LoggerDriver {
public:
    static constexpr int64_t kTickMs = 10;

    explicit LoggerDriver(LoggerConfig config = {}) : logger(std::move(config)) {}

    VirtualLogger logger;
    int64_t now = 0;
    std::string received;  // everything taken from the logger since the last clear

    void advance(int64_t ms) {
        // Small steps, so that streams are read as a port would read them.
        for (int64_t t = 0; t < ms; ++t) {
            ++now;
            received += logger.takeOutput(now);
        }
    }

    void send(std::string_view bytes) { logger.receive(bytes, now); }

    // Types `line` and its CR, waits, and returns all that came back meanwhile.
    std::string exchange(std::string_view line, int64_t waitMs = 300) {
        received.clear();
        for (char c : line) {
            send(std::string_view(&c, 1));
            advance(kTickMs);
        }
        send("\r");
        advance(waitMs);
        return received;
    }

    // Reads 16 bytes with "GED XA" + five hex digits (no leading CR).
    std::vector<int> readBlock(std::string_view address5) {
        const std::string reply = exchange("GED XA" + std::string(address5));
        std::vector<int> bytes;
        if (reply.size() != 49) return bytes;
        for (std::size_t i = 0; i < 16; ++i) {
            bytes.push_back(std::stoi(reply.substr(14 + 2 * i, 2), nullptr, 16));
        }
        return bytes;
    }
};

// "41 42" -> {0x41, 0x42}
inline std::vector<int> hexBytes(std::string_view text) {
    std::vector<int> out;
    std::string digits;
    for (char c : text) {
        if (c != ' ') digits += c;
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(std::stoi(digits.substr(i, 2), nullptr, 16));
    }
    return out;
}

inline std::vector<int> textBytes(std::string_view text) {
    std::vector<int> out;
    for (char c : text) out.push_back(static_cast<unsigned char>(c));
    return out;
}

}  // namespace kv::sim::test

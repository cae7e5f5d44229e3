#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/FakePort.h"

namespace kv::test {

// A logger on the fake port, as far as the transmitter sees it: it echoes every character as it
// arrives (while `echo` is on) and, at the CR that ends a line, adds what `afterLine` returns for
// that line: by default the acceptance mark alone. A leading CR ends an empty line. Ctrl-C
// drops a half-received line.
class ScriptedLogger {
public:
    explicit ScriptedLogger(FakePort& port) : port_(port) {
        port_.responder = [this](std::string_view bytes) { receive(bytes); };
    }
    ScriptedLogger(const ScriptedLogger&) = delete;
    ScriptedLogger& operator=(const ScriptedLogger&) = delete;

    bool echo = true;
    std::function<std::string(const std::string& line)> afterLine = [](const std::string& line) {
        return line.empty() ? std::string() : std::string("*");
    };
    std::vector<std::string> lines;  // every line received, without its CR

    int count(const std::string& line) const {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

private:
    void receive(std::string_view bytes) {
        for (char c : bytes) {
            if (c == 0x03) {
                current_.clear();
                continue;
            }
            if (echo) port_.feed(std::string_view(&c, 1));
            if (c != '\r') {
                current_.push_back(c);
                continue;
            }
            std::string line;
            line.swap(current_);
            lines.push_back(line);
            port_.feed(afterLine(line));
        }
    }

    FakePort& port_;
    std::string current_;
};

inline constexpr std::string_view kMaker = "Varsko Designs, Inc.; Firmware Ver.";
inline constexpr std::string_view kDealer = "Quendal Instruments ; Firmware Ver.";

// An identification text as the logger sends it: the prefix (positions 1 to 35), a blank, the
// version (37 to 40), a date, and the serial field from position 53.
inline std::string IdentText(std::string_view prefix, std::string_view version,
                             std::string_view serialField, std::string_view tail = "\r\n") {
    return std::string(prefix) + " " + std::string(version) + " 05/20/09 ; " +
           std::string(serialField) + std::string(tail);
}

}  // namespace kv::test

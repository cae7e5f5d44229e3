#pragma once

// What crossed the serial line in a scenario, byte for byte with the time it crossed, kept as a
// golden file: a change of the program's inner workings must leave every exchange with the logger
// as it was. KV_UPDATE_GOLDEN=1 writes the files anew (then read the diff before committing it).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "sim/SimSerialPort.h"

namespace kv::test {

class WireTrace {
public:
    using Direction = sim::SimSerialPort::Direction;

    sim::SimSerialPort::WireTap tap() {
        return [this](int64_t ms, Direction d, std::string_view bytes) { add(ms, d, bytes); };
    }

    // A line of the scenario's own ("# the user presses Enter"), to make the file readable.
    void note(const std::string& text) { entries_.push_back({-1, Direction::ToLogger, text}); }

    void add(int64_t ms, Direction d, std::string_view bytes) {
        if (!entries_.empty()) {
            Entry& last = entries_.back();
            if (last.ms == ms && last.direction == d) {
                last.bytes += bytes;
                return;
            }
        }
        entries_.push_back({ms, d, std::string(bytes)});
    }

    std::string text() const {
        std::string out;
        for (const Entry& e : entries_) {
            if (e.ms < 0) {
                out += "# " + e.bytes + "\n";
                continue;
            }
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "%9lld %c ", static_cast<long long>(e.ms),
                          e.direction == Direction::ToLogger ? '>' : '<');
            out += stamp + Escaped(e.bytes) + "\n";
        }
        return out;
    }

    static std::string Escaped(std::string_view bytes) {
        std::string out = "\"";
        for (const char c : bytes) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '\r') {
                out += "\\r";
            } else if (c == '\n') {
                out += "\\n";
            } else if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (u < 0x20 || u >= 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", u);
                out += hex;
            } else {
                out += c;
            }
        }
        return out + "\"";
    }

private:
    struct Entry {
        int64_t ms;  // -1: a note
        Direction direction;
        std::string bytes;
    };
    std::vector<Entry> entries_;
};

// The scenario's trace equals its golden file (tests/golden/traces/NAME.trace).
inline void ExpectGolden(const std::string& name, const WireTrace& trace) {
    const std::filesystem::path file = std::filesystem::path(KV_GOLDEN_DIR) / (name + ".trace");
    const std::string actual = trace.text();
    if (const char* update = std::getenv("KV_UPDATE_GOLDEN"); update && *update == '1') {
        std::ofstream(file, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file << " is missing; KV_UPDATE_GOLDEN=1 writes it";
    const std::string expected{std::istreambuf_iterator<char>(in), {}};
    if (actual == expected) return;
    // The first line that differs, and the whole trace beside the build for a diff.
    std::istringstream a(actual);
    std::istringstream b(expected);
    std::string la;
    std::string lb;
    int line = 1;
    while (std::getline(a, la) && std::getline(b, lb) && la == lb) ++line;
    const std::filesystem::path got =
        std::filesystem::temp_directory_path() / ("kv-trace-" + name + ".trace");
    std::ofstream(got, std::ios::binary) << actual;
    ADD_FAILURE() << name << ": the exchange with the logger changed at line " << line
                  << "\n  golden: " << lb << "\n  now:    " << la << "\nWhole trace: " << got
                  << " (diff it against " << file << ")";
}

// A scenario's name ("cli-flash") as its test's name ("cli_flash"), for INSTANTIATE_TEST_SUITE_P.
struct ScenarioTestName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        std::string name;
        for (const char c : info.param.name) name += c == '-' ? '_' : c;
        return name;
    }
};

}  // namespace kv::test

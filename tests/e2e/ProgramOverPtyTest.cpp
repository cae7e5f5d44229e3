// The real program, started as a separate process on a pseudo-terminal whose other side the test
// plays as the logger: it shows the whole chain of timers, transmitter and serial adapter.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Process.h"
#include "Pty.h"

namespace kv::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kProgram = std::string(KV_BINDIR) + "/keldervox";

// The identification text as a 3.16 logger sends it after "*" LF: maker prefix, version at
// 37-40, firmware date, serial number from position 53; 63 characters.
const std::string kIdentText = "Varsko Designs, Inc.; Firmware Ver. 3.16 05/20/09 ; S/N 2900000";
// The setup block: display date and time, 9 V sensor supply, interval 00:10:00, warm-up code
// 50 (5 s), backlight auto shut-off after 10 s; then a checksum pair.
const std::string kSetupHex =
    "0000005A00000000001000000032"
    "0B00"
    "C4";

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

class ProgramOverPty : public ::testing::Test {
protected:
    void SetUp() override {
        if (!exists(kProgram)) GTEST_SKIP() << "keldervox not built";
        ASSERT_TRUE(pty.ok());
        program.emplace(kProgram, std::vector<std::string>{"--port", pty.slaveName()});
        ASSERT_TRUE(program->started());
    }
    void TearDown() override {
        if (program) program->kill();
    }

    // The next character the program sends, with its arrival time.
    std::optional<std::pair<char, Clock::time_point>> next(std::chrono::milliseconds timeout) {
        const auto c = pty.readByte(timeout);
        if (!c) return std::nullopt;
        return std::make_pair(*c, Clock::now());
    }

    // Reads `line` character by character as the logger does, echoing each. Returns the gaps
    // between the characters' arrivals, or nothing when the program sent something else.
    std::optional<std::vector<Clock::duration>> expectTyped(const std::string& line,
                                                            std::chrono::milliseconds firstWait) {
        std::vector<Clock::duration> gaps;
        Clock::time_point previous{};
        for (size_t i = 0; i < line.size(); ++i) {
            const auto got = next(i == 0 ? firstWait : 500ms);
            if (!got) {
                ADD_FAILURE() << "nothing after " << i << " characters of the line";
                return std::nullopt;
            }
            if (got->first != line[i]) {
                ADD_FAILURE() << "character " << i << " is " << int(got->first) << ", expected "
                              << int(line[i]);
                return std::nullopt;
            }
            if (i > 0) gaps.push_back(got->second - previous);
            previous = got->second;
            pty.write(std::string(1, got->first));
        }
        return gaps;
    }

    Pty pty;
    std::optional<Process> program;
};

TEST_F(ProgramOverPty, IdentifiesTheLoggerAndFetchesItsSetupBlockThenWaits) {
    ASSERT_EQ(kIdentText.size(), 63u);
    ASSERT_EQ(kSetupHex.size(), 34u);

    // Identification: CR "RST" CR, one character per 10 ms tick.
    const auto identGaps = expectTyped("\rRST\r", 5000ms);
    ASSERT_TRUE(identGaps);
    const std::string identReply = "*\n" + kIdentText + "\r";
    ASSERT_EQ(5 + identReply.size(), 71u);
    pty.write(identReply);

    // Firmware 3.16 has a setup block: CR "GED XA00000" CR.
    const auto setupGaps = expectTyped("\rGED XA00000\r", 2000ms);
    ASSERT_TRUE(setupGaps);
    // Paced one character per tick, not sent in a burst. A busy machine can hold this test back
    // so that a few characters seem to arrive together, but not most of them: the median gap
    // tells. The exact pacing is measured by bench/.
    std::vector<Clock::duration> gaps = *identGaps;
    gaps.insert(gaps.end(), setupGaps->begin(), setupGaps->end());
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<long>(gaps.size() / 2), gaps.end());
    EXPECT_GE(gaps[gaps.size() / 2], 5ms) << "characters must be paced, not sent in a burst";
    const std::string setupReply = "*\n" + kSetupHex + "\r";
    ASSERT_EQ(13 + setupReply.size(), 50u);
    pty.write(setupReply);

    // Both replies accepted: nothing is resent and nothing else is asked.
    const std::string more = pty.readSome(1200ms);
    EXPECT_EQ(more, "") << "unexpected output after the setup block";
    EXPECT_TRUE(program->running());
}

TEST_F(ProgramOverPty, SilentDeviceGetsFourIdentificationAttempts) {
    // Collect everything the program sends to a logger that never answers.
    std::string sent;
    const auto until = Clock::now() + 5s;
    while (Clock::now() < until) sent += pty.readSome(100ms);

    size_t attempts = 0;
    for (size_t at = sent.find("\rRST\r"); at != std::string::npos;
         at = sent.find("\rRST\r", at + 1)) {
        ++attempts;
    }
    EXPECT_EQ(attempts, 4u) << "sent: " << sent.size() << " bytes";
    // The search moved on to the next port and, finding none, asks the user: still running.
    EXPECT_TRUE(program->running());
}

}  // namespace
}  // namespace kv::test

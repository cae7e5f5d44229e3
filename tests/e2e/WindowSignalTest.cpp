#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "Pty.h"
#include "Run.h"

namespace kv::test {
namespace {

const std::string kWindowProgram = std::string(KV_BINDIR) + "/keldervox";

// True once the process catches the signal (its handler is installed), from /proc.
bool Catches(pid_t pid, int number) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("SigCgt:")) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (number - 1) & 1) != 0;
    }
    return false;
}

// SIGINT (Ctrl-C in the terminal that started it) and SIGTERM (the desktop session ending) end
// the window as its close does, without a question and with the signal's exit code: while it is
// still being built, and once it talks to its logger (its identification line has arrived on the
// pseudo-terminal the test holds).
TEST(WindowSignal, EndsTheWindowWithoutAQuestion) {
    struct stat st {};
    if (::stat(kWindowProgram.c_str(), &st) != 0) GTEST_SKIP() << "keldervox not built";
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const int number : {SIGINT, SIGTERM}) {
        for (const bool talking : {false, true}) {
            Pty pty;
            ASSERT_TRUE(pty.ok());
            Child window(kWindowProgram, {"--port", pty.slaveName()});
            for (int i = 0; i < 400 && !Catches(window.pid(), number); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            ASSERT_TRUE(Catches(window.pid(), number));
            if (talking) {
                std::string heard;
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (heard.find("RST\r") == std::string::npos &&
                       std::chrono::steady_clock::now() < until) {
                    heard += pty.readSome(std::chrono::milliseconds(100));
                }
                ASSERT_NE(heard.find("RST\r"), std::string::npos) << heard;
            }
            window.signal(number);
            const RunResult r = window.wait(std::chrono::seconds(30));
            EXPECT_EQ(r.exitCode, 130)
                << "signal " << number << (talking ? " while talking" : " at once") << ": "
                << r.err;
        }
    }
}

}  // namespace
}  // namespace kv::test

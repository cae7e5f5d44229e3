#pragma once

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Process.h"

namespace kv::test {

inline const std::string kSimulatorProgram = std::string(KV_BINDIR) + "/keldervox-sim";

// The first line a child writes into the pipe, within `timeout`.
inline std::string readLine(int fd, std::chrono::milliseconds timeout) {
    std::string line;
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char c = 0;
        if (::read(fd, &c, 1) != 1) break;
        if (c == '\n') return line;
        line += c;
    }
    return line;
}

inline bool simulatorBuilt() {
    struct stat st {};
    return ::stat(kSimulatorProgram.c_str(), &st) == 0;
}

// keldervox-sim serving a virtual logger on a pseudo-terminal; `device` is the path it printed
// (empty when it did not start).
struct SimulatorProcess {
    std::optional<Process> process;
    std::string device;

    // `console`: the simulator reads commands ("solution X", ...) from a pipe; see command().
    explicit SimulatorProcess(const std::vector<std::string>& args, bool console = false) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        int in[2] = {-1, -1};
        if (console && ::pipe(in) != 0) return;
        process.emplace(kSimulatorProgram, args, fds[1], in[0]);
        ::close(fds[1]);
        if (console) {
            ::close(in[0]);
            input = in[1];
        }
        device = readLine(fds[0], std::chrono::milliseconds(5000));
        ::close(fds[0]);
    }
    ~SimulatorProcess() {
        if (input >= 0) ::close(input);
    }
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // One line to the simulator's console.
    void command(const std::string& line) {
        const std::string text = line + "\n";
        if (input >= 0) (void)!::write(input, text.data(), text.size());
    }

    int input = -1;
};

}  // namespace kv::test

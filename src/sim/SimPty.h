#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "sim/VirtualLogger.h"

namespace kv::sim {

// A pseudo-terminal whose slave end plays the logger's serial port. We keep a slave
// descriptor of our own open for the whole run, so that a client closing the device
// does not leave the master in a hang-up state (EIO on every read): the next client can
// simply open it again. A pseudo-terminal carries no modem lines, so CTS is not modelled.
class SimPty {
public:
    SimPty() = default;
    ~SimPty();
    SimPty(const SimPty&) = delete;
    SimPty& operator=(const SimPty&) = delete;

    // Creates the pair and puts the slave in raw mode. On failure returns false and says why.
    bool open(std::string* error);
    const std::string& slavePath() const { return path_; }
    int masterFd() const { return master_; }

    // What the client wrote; empty when nothing is waiting.
    std::string read();
    // What the logger sends. When nobody reads the device and its queue is full, the
    // oldest bytes are thrown away, as a serial line would lose them.
    void write(std::string_view bytes);

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// The serving loop: moves bytes between the pseudo-terminal and the logger on the steady
// clock until stop() says so. An optional console descriptor (stdin) delivers text lines
// to onConsoleLine and its end to onConsoleEnd.
struct PtyLoopHooks {
    std::function<bool()> stop;
    std::function<void(int64_t nowMs)> onWake;  // after every wake-up (signals, requests)
    int consoleFd = -1;
    std::function<void(const std::string& line, int64_t nowMs)> onConsoleLine;
    std::function<void()> onConsoleEnd;
};

void runPtyLoop(SimPty& pty, VirtualLogger& logger, const PtyLoopHooks& hooks);

// Milliseconds on the steady clock since the first call.
int64_t steadyNowMs();

}  // namespace kv::sim

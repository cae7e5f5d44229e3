/*
 * Serves a VirtualLogger over a pseudo-terminal whose slave end a client opens as a serial device.
 * SimPty opens the pair and reads and writes its master end without blocking. runPtyLoop polls the
 * master and an optional console descriptor, stamps each wake-up with steadyNowMs, and passes
 * client bytes to logger.receive. It then writes whatever takeOutput reports as due. The poll
 * timeout follows logger.nextActivityMs, so output leaves close to its due time.
 */
#include "sim/SimPty.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace kv::sim {

namespace {

constexpr int kMaxPollMs = 100;  // wake now and then to look at signals and requests
constexpr std::size_t kReadChunk = 4096;

// Setting the descriptor to -1 lets a failed open() and the destructor both call this without
// closing the same descriptor twice.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

int64_t steadyNowMs() {
    // The start point is fixed on the first call, so that call returns 0 and every later value
    // counts from it.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

SimPty::~SimPty() {
    closeFd(slave_);
    closeFd(master_);
}

bool SimPty::open(std::string* error) {
    // Each failure records the failed step with errno's text and closes both ends, so masterFd()
    // is -1 after a failed open.
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        closeFd(slave_);
        closeFd(master_);
        return false;
    };
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) return fail("posix_openpt");
    if (::grantpt(master_) != 0) return fail("grantpt");
    if (::unlockpt(master_) != 0) return fail("unlockpt");
    const char* name = ::ptsname(master_);
    if (name == nullptr) return fail("ptsname");
    path_ = name;
    slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave_ < 0) return fail("open slave");
    // Raw mode turns off echo, line editing and character translation, so the client's bytes reach
    // the master unchanged; 9600 baud matches the logger's default charTimeUs of 1042 µs per
    // character.
    termios tio{};
    if (::tcgetattr(slave_, &tio) != 0) return fail("tcgetattr");
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    if (::tcsetattr(slave_, TCSANOW, &tio) != 0) return fail("tcsetattr");
    // A non-blocking master lets read() and write() return on EAGAIN instead of stalling the
    // serving loop.
    const int flags = ::fcntl(master_, F_GETFL);
    if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) return fail("fcntl");
    return true;
}

std::string SimPty::read() {
    std::string bytes;
    char buf[kReadChunk];
    // Drains everything waiting: with 5000 bytes queued, it reads 4096 and then 904, and the next
    // read ends the loop with all 5000 returned.
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            bytes.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return bytes;  // EAGAIN, or EIO while no client has the device open
    }
}

void SimPty::write(std::string_view bytes) {
    bool flushed = false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Only one flush is made per call; a second EAGAIN, a zero return or any other error ends
        // the call with the rest of the bytes unsent.
        if (n < 0 && errno == EAGAIN && !flushed) {
            // The device's input queue is full: nobody is reading. Drop what waits there.
            ::tcflush(slave_, TCIFLUSH);
            flushed = true;
            continue;
        }
        return;
    }
}

void runPtyLoop(SimPty& pty, VirtualLogger& logger, const PtyLoopHooks& hooks) {
    std::string consoleBuffer;
    int consoleFd = hooks.consoleFd;
    // Without a stop hook the loop never ends.
    while (!hooks.stop || !hooks.stop()) {
        const int64_t now = steadyNowMs();
        const int64_t next = logger.nextActivityMs();
        // If the next activity is 30 ms away, the timeout is 30. An idle logger (max()) is capped
        // at kMaxPollMs. An overdue one gives 0, so poll returns at once.
        const int timeout = static_cast<int>(std::clamp<int64_t>(next - now, 0, kMaxPollMs));
        pollfd fds[2] = {{pty.masterFd(), POLLIN, 0}, {consoleFd, POLLIN, 0}};
        // Without a console only the first entry is passed, so the -1 descriptor is never polled.
        const int ready = ::poll(fds, consoleFd >= 0 ? 2 : 1, timeout);
        // Everything handled in this round is stamped with the time of waking, not the time poll
        // was entered.
        const int64_t t = steadyNowMs();
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            const std::string in = pty.read();
            if (!in.empty()) logger.receive(in, t);
        }
        // POLLHUP is included so that the console's end is also noticed; the read then returns 0.
        if (ready > 0 && consoleFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
            char buf[256];
            const ssize_t n = ::read(consoleFd, buf, sizeof buf);
            // On end of input or a read error the console is simply dropped: it is set to -1 here,
            // not closed, and never polled again.
            if (n <= 0) {
                consoleFd = -1;
                if (hooks.onConsoleEnd) hooks.onConsoleEnd();
            } else {
                consoleBuffer.append(buf, static_cast<std::size_t>(n));
                std::size_t pos;
                // Input is split at '\n' and an unfinished tail stays buffered. "ab\ncd" gives the
                // line "ab" and keeps "cd" for the next read.
                while ((pos = consoleBuffer.find('\n')) != std::string::npos) {
                    const std::string line = consoleBuffer.substr(0, pos);
                    consoleBuffer.erase(0, pos + 1);
                    if (hooks.onConsoleLine) hooks.onConsoleLine(line, t);
                }
            }
        }
        // onWake runs before output is taken, so bytes it makes the logger send that are already
        // due leave in this round.
        if (hooks.onWake) hooks.onWake(t);
        // The clock is read again so that bytes that became due while input was handled are
        // included.
        const std::string out = logger.takeOutput(steadyNowMs());
        if (!out.empty()) pty.write(out);
    }
}

}  // namespace kv::sim

/*
 * Starts the simulator binary as a child process with pipes on its standard input and output,
 * reads the pseudo-terminal device path it prints as its first output line, and then talks to that
 * device the way a client program would. SimProcess owns the child's pid and the two pipe ends:
 * start must succeed before the other calls are used, and the destructor kills and reaps any child
 * that waitExit has not already reaped. exchange opens the device for each call, types a line one
 * character at a time and collects the reply until it reaches the expected length or two seconds
 * pass. The tests cover identification, a second client after the first closes, the memory file
 * written on exit and reloaded after a SIGTERM restart, and the output that follows SIGUSR1.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace kv::sim::test {
namespace {

using namespace std::chrono_literals;

// Runs build/bin/keldervox-sim with pipes on its standard input and output.
class SimProcess {
public:
    // In the child, the read end of `in` becomes stdin and the write end of `out` becomes stdout
    // before execv. args[0] must be a path, because execv does no PATH search. If exec fails, the
    // child exits with 127 instead of running the test code. Returns false when a pipe or the fork
    // fails.
    bool start(const std::vector<std::string>& args) {
        int in[2];
        int out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return false;
        pid_ = ::fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(in[1]);
            ::close(out[0]);
            // execv needs a null-terminated array of non-const char pointers; it never writes
            // through them, so the const_cast only satisfies the signature.
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // The parent keeps only its own ends of the pipes; closing the child's ends lets the child
        // see end of input once closeStdin closes stdin_.
        stdin_ = in[1];
        stdout_ = out[0];
        return true;
    }

    // First line of standard output, or "" after the time-out.
    std::string firstLine(std::chrono::milliseconds timeout) {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{stdout_, POLLIN, 0};
            // Each poll waits at most 50 ms, so the deadline is checked again even when the child
            // prints nothing.
            if (::poll(&p, 1, 50) <= 0) continue;
            char c;
            // Reading a single byte consumes nothing past the newline. End of file or an error
            // returns "", and so does a partial line left when the time runs out.
            if (::read(stdout_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return "";
    }

    // Does nothing before start or after waitExit has reaped the child (pid_ is then -1).
    void signal(int sig) {
        if (pid_ > 0) ::kill(pid_, sig);
    }

    // Resetting to -1 makes a second call, and the one in the destructor, a no-op.
    void closeStdin() {
        if (stdin_ >= 0) ::close(stdin_);
        stdin_ = -1;
    }

    // Waits for the exit; true when it exited by itself with status 0.
    bool waitExit(std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            // Polls with WNOHANG every 20 ms. Once the child is reaped, pid_ becomes -1 so the
            // destructor will not kill or wait again. An exit caused by a signal counts as false.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // Kills with SIGKILL and reaps a child that is still running, so no process or zombie outlives
    // the test.
    ~SimProcess() {
        closeStdin();
        if (stdout_ >= 0) ::close(stdout_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
};

// Types `line` and its CR as the program does and collects the answer (up to `expected`
// characters, then a little more to catch any surplus).
std::string exchange(const std::string& device, const std::string& line, std::size_t expected) {
    // O_NONBLOCK keeps open and read from blocking; O_NOCTTY stops the device from becoming the
    // test's controlling terminal. The "open failed" text shows up in the callers' assertion
    // messages.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return "open failed";
    for (char c : line + "\r") {
        if (::write(fd, &c, 1) != 1) break;
        std::this_thread::sleep_for(10ms);
    }
    std::string got;
    const auto end = std::chrono::steady_clock::now() + 2s;
    // Each read takes up to 128 bytes, so the result can already exceed `expected`; callers
    // compare sizes exactly.
    while (got.size() < expected && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buf[128];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    std::this_thread::sleep_for(100ms);  // anything more would be too much
    char buf[128];
    // One more non-blocking read catches surplus bytes; if nothing has arrived, it returns -1 and
    // nothing is added.
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return got;
}

std::string identify(const std::string& device) {
    return exchange(device, "\rRST", 71);
}

std::filesystem::path simBinary() {
    return std::filesystem::path(KV_BINDIR) / "keldervox-sim";
}

// The pid in the name keeps test processes running at the same time from sharing a file.
std::filesystem::path tempFile(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("kv_sim_" + name + "_" + std::to_string(::getpid()) + ".bin");
}

TEST(PtySmoke, IdentificationOverThePseudoTerminalAndReopen) {
    const std::filesystem::path binary = simBinary();
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << binary << " not built";
    const auto memory = tempFile("pty");
    // Removing a leftover file first means the existence check after exit proves this run wrote
    // it.
    std::filesystem::remove(memory);

    SimProcess sim;
    ASSERT_TRUE(
        sim.start({binary.string(), "--serial", "S/N 2901234", "--memory", memory.string()}));
    const std::string device = sim.firstLine(5s);
    ASSERT_FALSE(device.empty());
    // rfind with position 0 is a starts-with check.
    ASSERT_EQ(device.rfind("/dev/", 0), 0u) << device;

    const std::string first = identify(device);
    ASSERT_EQ(first.size(), 71u) << first;
    // The reply opens with the echo of CR "RST", then the CR echo and "*".
    EXPECT_EQ(first.substr(0, 6), "\rRST\r*");
    EXPECT_NE(first.find("S/N 2901234"), std::string::npos);

    // The client closed the device; a second client gets the same service.
    EXPECT_EQ(identify(device).size(), 71u);

    // End of standard input stops the server, which saves the memory.
    sim.closeStdin();
    // True only if the server exits by itself with status 0 once it sees end of input.
    EXPECT_TRUE(sim.waitExit(5s));
    ASSERT_TRUE(std::filesystem::exists(memory));
    EXPECT_EQ(std::filesystem::file_size(memory), 65536u);
    std::filesystem::remove(memory);
}

TEST(PtySmoke, MemorySurvivesARestartAndSigusr1StartsTheLoader) {
    const std::filesystem::path binary = simBinary();
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << binary << " not built";
    const auto memory = tempFile("restart");
    std::filesystem::remove(memory);
    {
        SimProcess sim;
        ASSERT_TRUE(sim.start({binary.string(), "--memory", memory.string()}));
        const std::string device = sim.firstLine(5s);
        ASSERT_FALSE(device.empty());
        // 9 bytes: the 6-character echo, CR, "*" and LF.
        EXPECT_EQ(exchange(device, "SOV 3D", 9), "SOV 3D\r*\n");
        sim.signal(SIGTERM);
        EXPECT_TRUE(sim.waitExit(5s));
    }
    SimProcess sim;
    ASSERT_TRUE(sim.start({binary.string(), "--memory", memory.string()}));
    const std::string device = sim.firstLine(5s);
    ASSERT_FALSE(device.empty());
    // The 50-byte reply carries the block's hex from column 15; byte 3 (the one "SOV" set) is at
    // 15 + 2 × 3.
    const std::string block = exchange(device, "\rGED XA00000", 50);
    ASSERT_EQ(block.size(), 50u) << block;
    EXPECT_EQ(block.substr(15 + 6, 2), "3D");

    sim.signal(SIGUSR1);
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::string got;
    const auto end = std::chrono::steady_clock::now() + 2s;
    // Reads until the expected text appears or two seconds pass; the signal is sent before the
    // device is opened.
    while (got.find("ADuC812 ") == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    EXPECT_NE(got.find("\rADuC812 "), std::string::npos) << got;
    sim.closeStdin();
    EXPECT_TRUE(sim.waitExit(5s));
    std::filesystem::remove(memory);
}

}  // namespace
}  // namespace kv::sim::test

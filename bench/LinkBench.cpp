// Link benchmark: plays a logger on a pseudo-terminal against the real program and reports
//  1. the length of the tick-paced identification exchange (first character of the
//     identification line to the first character of the setup fetch that follows it) against
//     its ideal tick count, and
//  2. the program's CPU use while it sits idle and connected.
// Usage: bench_link PATH/TO/keldervox [IDLE_SECONDS]
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kTickMs = 10;
// Identification: 5 characters (CR R S T CR) then the wait W = (71/7 + 7) x 2 = 34.29 ticks, so
// the reply is read on tick 35 and the setup fetch's first character leaves on tick 36.
constexpr int kIdealIdentTicks = 35;

const std::string kIdentText =
    "Varsko Designs, Inc.; Firmware Ver. 3.16 05/20/09 ; S/N 2900000\r\n";
const std::string kSetupBytes = "FFFF08C2FFFFFFFF001000FFFF320BFF";

int openPty(std::string& slaveName) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
    slaveName = ptsname(master);
    termios tio{};
    tcgetattr(master, &tio);
    cfmakeraw(&tio);
    tcsetattr(master, TCSANOW, &tio);
    return master;
}

// Reads one byte with a deadline; -1 on time-out.
int readByte(int fd, SteadyClock::time_point deadline) {
    while (SteadyClock::now() < deadline) {
        unsigned char c;
        ssize_t n = read(fd, &c, 1);
        if (n == 1) return c;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return -1;
}

void writeAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
    }
}

// Echoes characters until a line ends with CR; returns the line (without the CR) and the time
// its first character arrived.
bool echoLine(int fd, std::string& line, SteadyClock::time_point& first) {
    line.clear();
    auto deadline = SteadyClock::now() + std::chrono::seconds(10);
    bool seenLeadingCr = false;
    for (;;) {
        int c = readByte(fd, deadline);
        if (c < 0) return false;
        if (line.empty() && !seenLeadingCr) first = SteadyClock::now();
        writeAll(fd, std::string(1, static_cast<char>(c)));
        if (c == '\r') {
            if (line.empty() && !seenLeadingCr) {
                seenLeadingCr = true;  // a leading CR belongs to the line
                continue;
            }
            return true;
        }
        line.push_back(static_cast<char>(c));
    }
}

double cpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string content((std::istreambuf_iterator<char>(f)), {});
    auto close = content.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(content.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH/TO/keldervox [IDLE_SECONDS]\n", argv[0]);
        return 2;
    }
    const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 10;
    std::string slave;
    int master = openPty(slave);
    if (master < 0) {
        std::perror("pty");
        return 1;
    }
    fcntl(master, F_SETFL, O_NONBLOCK);

    pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(argv[1], argv[1], "--port", slave.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    std::string line;
    SteadyClock::time_point identStart, setupStart;
    bool ok = echoLine(master, line, identStart) && line == "RST";
    if (ok) {
        writeAll(master, "*" + kIdentText);
        ok = echoLine(master, line, setupStart) && line == "GED XA00000";
    }
    if (ok) writeAll(master, "*\n" + kSetupBytes + "\r\n>");
    if (!ok) {
        std::fprintf(stderr, "the program did not identify the logger as expected\n");
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return 1;
    }

    const double measuredMs =
        std::chrono::duration<double, std::milli>(setupStart - identStart).count();
    const double idealMs = kIdealIdentTicks * kTickMs;
    const double deviation = 100.0 * (measuredMs - idealMs) / idealMs;
    std::printf(
        "identification exchange: %.1f ms, ideal %d ticks = %.0f ms, deviation %+.2f %% "
        "(goal within 2 %%)\n",
        measuredMs, kIdealIdentTicks, idealMs, deviation);

    // Let the setup reply settle, then measure idle CPU.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double cpu0 = cpuSeconds(pid);
    const auto t0 = SteadyClock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const double cpu1 = cpuSeconds(pid);
    const double wall = std::chrono::duration<double>(SteadyClock::now() - t0).count();
    const double percent = 100.0 * (cpu1 - cpu0) / wall;
    std::printf("idle and connected: %.2f %% of one core over %.0f s (goal under 1 %%)\n", percent,
                wall);

    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(master);
    const bool met = deviation > -2.0 && deviation < 2.0 && percent < 1.0;
    std::printf("%s\n", met ? "goals met" : "goals NOT met");
    return met ? 0 : 1;
}

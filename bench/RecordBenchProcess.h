#pragma once

// Helpers of the record benchmarks: a data file of record lines as the logger writes them, and
// figures of work done in a process of its own (so that each peak memory is that work's alone).
// POSIX only, as the benchmarks are.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "sim/RecordLines.h"

namespace kv::bench {

// What a process took: CPU (user and system), wall clock, peak resident memory.
struct ProcessFigures {
    double cpuSeconds = 0;
    double wallSeconds = 0;
    double peakMb = 0;
    int exitCode = -1;
};

inline ProcessFigures figuresOf(pid_t child, std::chrono::steady_clock::time_point started) {
    ProcessFigures f;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return f;
    f.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    f.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    f.peakMb = double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    f.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return f;
}

// Runs `work` in a child process; its return value is the child's exit code.
inline ProcessFigures inChild(const std::function<int()>& work) {
    std::fflush(nullptr);
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int code = work();
        std::fflush(nullptr);
        _exit(code);
    }
    return figuresOf(child, started);
}

// Runs a program with its arguments, its standard output sent to /dev/null.
inline ProcessFigures program(const std::vector<std::string>& argv) {
    std::fflush(nullptr);
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
        execv(args[0], args.data());
        _exit(127);
    }
    return figuresOf(child, started);
}

// The logger's date and time text of a minute ("05/21/03 08:00:00").
template <typename TimePoint>
std::string loggerMinuteText(TimePoint at) {
    using namespace std::chrono;
    const auto day = floor<days>(at);
    const year_month_day date(day);
    const hh_mm_ss clock(at - day);
    char when[32];
    std::snprintf(when, sizeof when, "%02u/%02u/%02d %02d:%02d:00", unsigned(date.month()),
                  unsigned(date.day()), int(date.year()) % 100, int(clock.hours().count()),
                  int(clock.minutes().count()));
    return when;
}

// A data file as a long deployment leaves it: three groups logging in turn, a record a minute,
// a quarter of them with a position; `lines` lines ended by CR LF.
inline void writeDataFile(const std::filesystem::path& path, int lines) {
    using namespace std::chrono;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const sys_days start = year(2003) / 5 / 21;
    for (int n = 0; n < lines; ++n) {
        sim::LoggerRecord r;
        r.number = n % 10000;
        r.group = 1 + n % 3;
        r.dateTime = loggerMinuteText(start + minutes(n));
        r.units = r.group == 1 ? "NTU" : "mg/l";
        r.value = 100 + 50 * ((n * 7919) % 1000) / 1000.0;
        if (n % 4 == 3) r.position = sim::LoggerRecord::Position{'N', 45, 30.125, 'W', 122, 15.5};
        out << sim::formatRecordLine(r) << "\r\n";
    }
}

}  // namespace kv::bench

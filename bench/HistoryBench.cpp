// History benchmark: a local history of N calibrations (default 10,000; give 100000 for the
// large case), each with six points and the sixteen coefficients before and after, written in
// one transaction. Then, each as its own process, measured by the operating system (CPU time
// and peak memory of that process):
//   - `keldervox-cli history --json` over the whole history (goal: 100,000 entries under 1 s of
//     CPU and under 50 MB), output to /dev/null;
//   - `sqlite3` reading the same tables directly, for comparison;
// and in this process what the History window does when it opens: the loggers' serial numbers
// by one query, and the first page of one logger's entries (goal: under 0.5 s).
//
//   bench_history [ENTRIES] [KELDERVOX-CLI] [SQLITE3]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "history/Recorder.h"
#include "qthistory/SqlHistoryStore.h"

namespace {

constexpr int kDefaultEntries = 10000;
constexpr int kLoggers = 25;
constexpr int kWindowPage = 200;
constexpr int kWriteBatch = 5000;

kv::history::Entry Calibration(int n) {
    kv::history::Entry e;
    e.id = kv::history::Recorder::NewId();
    char time[40];
    std::snprintf(time, sizeof time, "2026-%02d-%02dT%02d:%02d:%02d.%03dZ", 1 + n / 40000 % 12,
                  1 + n / 1440 % 28, n / 60 % 24, n % 60, n / 7 % 60, n % 1000);
    e.time = time;
    e.serial = "KV" + std::to_string(1000 + n % kLoggers);
    e.firmware = "3.16";
    e.operatorName = "tech";
    e.host = "lab-pc-4";
    e.program = "keldervox";
    e.programVersion = "3.16";
    kv::history::Calibration c;
    c.group = 1 + n % 16;
    c.title = "Nitrate";
    c.units = "mg/L";
    c.method = "assisted";
    c.order = 2;
    c.r2 = 0.9999;
    c.standardError = 0.01;
    for (int p = 0; p < 6; ++p) c.points.push_back({100.0 * p + n % 7, 20.0 * p, 0.001 * p});
    for (size_t i = 0; i < c.before.size(); ++i) {
        c.before[i] = {static_cast<int>(i) / 4 + 1, static_cast<int>(i) % 4, "4140000000", 12.5};
    }
    c.after = c.before;
    c.after[4] = {2, 0, "4148000000", 12.5 + n % 100 / 1000.0};
    e.detail = c;
    return e;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Runs a program with its output to /dev/null; its CPU seconds and peak memory (MB).
bool Measure(const std::vector<std::string>& words, double& cpu, double& peakMb) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        std::vector<char*> argv;
        for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        std::_Exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return false;
    }
    cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : kDefaultEntries;
    const std::string cli = argc > 2 ? argv[2] : KV_BINDIR "/keldervox-cli";
    const std::string sqlite = argc > 3 ? argv[3] : "sqlite3";
    // A fourth argument names a folder where the database is written and kept (to profile a
    // listing of it again); by default it goes with a temporary folder.
    QTemporaryDir folder;
    const QString where = argc > 4 ? QString::fromLocal8Bit(argv[4]) : folder.path();
    kv::DatabaseAddress address;
    address.file = (where + "/history.sqlite").toStdString();
    {
        kv::SqlHistoryStore store(address);
        const auto start = std::chrono::steady_clock::now();
        std::vector<kv::history::Entry> batch;
        for (int n = 0; n < entries; ++n) {
            batch.push_back(Calibration(n));
            if (static_cast<int>(batch.size()) == kWriteBatch || n + 1 == entries) {
                if (!store.addAll(batch)) {
                    std::fprintf(stderr, "%s\n", store.lastError().c_str());
                    return 1;
                }
                batch.clear();
            }
        }
        std::printf("written: %d entries, %.1f s\n", entries,
                    Seconds(std::chrono::steady_clock::now() - start));
    }
    {
        const auto start = std::chrono::steady_clock::now();
        kv::SqlHistoryStore store(address);
        const auto serials = store.serials();
        const auto page = store.list({.serial = "KV1000", .limit = kWindowPage});
        if (!serials || !page) return 1;
        std::printf(
            "the window's open: %zu loggers, the first %zu entries of one: %.3f s "
            "(goal under 0.5 s)\n",
            serials->size(), page->size(), Seconds(std::chrono::steady_clock::now() - start));
    }
    double cpu = 0;
    double peak = 0;
    if (!Measure({cli, "history", "--json", "--database", address.file}, cpu, peak)) {
        std::fprintf(stderr, "keldervox-cli history --json failed\n");
        return 1;
    }
    std::printf(
        "keldervox-cli history --json: %.2f s CPU, peak %.0f MB (goal at 100,000: under "
        "1 s, under 50 MB)\n",
        cpu, peak);
    const std::string everything =
        "SELECT * FROM history_entries ORDER BY recorded_at DESC, id DESC; "
        "SELECT * FROM history_coefficients; SELECT * FROM history_points;";
    if (Measure({sqlite, "-json", address.file, everything}, cpu, peak)) {
        std::printf("sqlite3 -json, the same three tables: %.2f s CPU, peak %.0f MB\n", cpu, peak);
    }
    if (Measure({sqlite, address.file, "SELECT * FROM history_entries ORDER BY recorded_at DESC"},
                cpu, peak)) {
        std::printf("sqlite3, the entries table alone: %.2f s CPU, peak %.0f MB\n", cpu, peak);
    }
    return 0;
}

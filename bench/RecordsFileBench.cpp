// `keldervox-cli records` benchmark: a data file of 1,000,000 record lines (the virtual logger's
// sample records, a quarter of them with a position) read and summarised per group in one pass,
// as the command does. Reports the CPU time and the peak memory of that pass alone.
// Goal: under 1 s of CPU and under 100 MB.
// Usage: bench_records_file [LINES]
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "records/RecordReport.h"
#include "sim/RecordLines.h"

namespace {

constexpr int kDefaultLines = 1000000;
constexpr int kBatch = 10000;  // lines made at a time, so making the file holds few of them
constexpr double kCpuGoalSeconds = 1.0;
constexpr double kMemoryGoalMb = 100.0;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double peakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : kDefaultLines;
    const auto path = std::filesystem::temp_directory_path() / "kv-bench-records.txt";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (int made = 0; made < lines; made += kBatch) {
            for (const auto& line : kv::sim::makeSampleRecordLines(
                     std::min(kBatch, lines - made), static_cast<uint32_t>(made / kBatch + 1))) {
                out << line << "\r\n";
            }
        }
    }
    const double memoryBefore = peakMb();
    const double cpuBefore = cpuSeconds();
    kv::RecordsReportRequest request;
    request.file = path;
    request.json = true;
    std::ostringstream out, err;
    const auto outcome = kv::runRecordsReport(request, out, err);
    const double cpu = cpuSeconds() - cpuBefore;
    const double memory = peakMb();
    std::filesystem::remove(path);
    if (outcome != kv::ReportOutcome::Done) {
        std::fprintf(stderr, "records failed: %s\n", err.str().c_str());
        return 1;
    }
    std::printf("records: %d lines read and summarised in %.3f s of CPU (goal < %.1f s)\n", lines,
                cpu, kCpuGoalSeconds);
    std::printf("records: peak memory %.1f MB (%.1f MB before the pass; goal < %.0f MB)\n", memory,
                memoryBefore, kMemoryGoalMb);
    return cpu < kCpuGoalSeconds && memory < kMemoryGoalMb ? 0 : 2;
}

// `keldervox-cli records` benchmark: a data file of 1,000,000 record lines (the virtual logger's
// sample records, a quarter of them with a position) read and summarised per group in one pass,
// as the command does, and exported as CSV in one pass, as `records --csv` does. Each runs in a
// process of its own; the figures are its CPU time and its peak memory.
// Goals: the summary under 1 s of CPU and 100 MB; the CSV under 0.6 s of CPU, its memory flat
// (the same as the summary's, whatever the file's length).
// Usage: bench_records_file [LINES]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "RecordBenchProcess.h"
#include "records/RecordReport.h"
#include "sim/RecordLines.h"

namespace {

constexpr int kDefaultLines = 1000000;
constexpr int kBatch = 10000;  // lines made at a time, so making the file holds few of them
constexpr double kCpuGoalSeconds = 1.0;
constexpr double kMemoryGoalMb = 100.0;
constexpr double kCsvCpuGoalSeconds = 0.6;

// Runs the command's report in this (child) process; 0 when it was done.
int report(const std::filesystem::path& file, const std::filesystem::path* csv) {
    kv::RecordsReportRequest request;
    request.file = file;
    request.json = true;
    if (csv) request.csv = *csv;
    std::ostringstream out, err;
    const auto outcome = kv::runRecordsReport(request, out, err);
    if (outcome == kv::ReportOutcome::Done) return 0;
    std::fprintf(stderr, "records failed: %s\n", err.str().c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : kDefaultLines;
    const auto path = std::filesystem::temp_directory_path() / "kv-bench-records.txt";
    const auto csv = std::filesystem::temp_directory_path() / "kv-bench-records.csv";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (int made = 0; made < lines; made += kBatch) {
            for (const auto& line : kv::sim::makeSampleRecordLines(
                     std::min(kBatch, lines - made), static_cast<uint32_t>(made / kBatch + 1))) {
                out << line << "\r\n";
            }
        }
    }
    const auto empty = kv::bench::inChild([] { return 0; });
    const auto summary = kv::bench::inChild([&] { return report(path, nullptr); });
    const auto export_ = kv::bench::inChild([&] { return report(path, &csv); });
    std::filesystem::remove(path);
    std::filesystem::remove(csv);
    if (summary.exitCode != 0 || export_.exitCode != 0) return 1;
    std::printf(
        "records: %d lines read and summarised in %.3f s of CPU (goal < %.1f s), "
        "peak %.1f MB (goal < %.0f MB)\n",
        lines, summary.cpuSeconds, kCpuGoalSeconds, summary.peakMb, kMemoryGoalMb);
    std::printf(
        "records --csv: %d lines exported in %.3f s of CPU (goal < %.1f s), peak %.1f MB "
        "(%.1f MB for a process that does nothing)\n",
        lines, export_.cpuSeconds, kCsvCpuGoalSeconds, export_.peakMb, empty.peakMb);
    const bool met = summary.cpuSeconds < kCpuGoalSeconds && summary.peakMb < kMemoryGoalMb &&
                     export_.cpuSeconds < kCsvCpuGoalSeconds && export_.peakMb < kMemoryGoalMb;
    return met ? 0 : 2;
}

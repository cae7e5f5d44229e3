// Record file benchmark: reading a data file of 100,000 record lines (the virtual logger's
// sample records, a quarter of them with a position), summing it up per group, and writing it as
// CSV. Goal: the 100,000 lines read in well under a second (under 100 ms here).
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "records/RecordCsv.h"
#include "records/RecordFileReader.h"
#include "records/RecordGroupSummary.h"
#include "sim/RecordLines.h"

namespace {

constexpr int kLines = 100000;

std::string sampleFile() {
    std::string text;
    for (const auto& line : kv::sim::makeSampleRecordLines(kLines, 42)) text += line + "\r\n";
    return text;
}

void BM_ReadRecordText(benchmark::State& state) {
    const std::string text = sampleFile();
    for (auto _ : state) {
        const kv::RecordFile file = kv::readRecordText(text);
        if (file.records.size() != kLines) state.SkipWithError("records lost");
        benchmark::DoNotOptimize(file.records.data());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadRecordText)->Unit(benchmark::kMillisecond);

void BM_SummarizeGroups(benchmark::State& state) {
    const kv::RecordFile file = kv::readRecordText(sampleFile());
    for (auto _ : state) benchmark::DoNotOptimize(kv::summarizeGroups(file.records));
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_SummarizeGroups)->Unit(benchmark::kMillisecond);

void BM_WriteRecordCsv(benchmark::State& state) {
    const kv::RecordFile file = kv::readRecordText(sampleFile());
    for (auto _ : state) {
        std::ostringstream out;
        kv::writeRecordCsv(out, file.records, {{1, "Tank 3, inlet"}});
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_WriteRecordCsv)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

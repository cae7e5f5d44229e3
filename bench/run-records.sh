#!/usr/bin/env bash
# Builds and runs the record file benchmarks: 100,000 record lines read, summed up per group and
# written as CSV; then `records` over a file of 1,000,000 lines (CPU time and peak memory).
# Usage: bench/run-records.sh [BENCHMARK ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --target bench_records bench_records_file -j2
build-bench/bin/bench_records "$@"
build-bench/bin/bench_records_file

#!/usr/bin/env bash
# Builds and runs the record file benchmark: 100,000 record lines read, summed up per group and
# written as CSV.
# Usage: bench/run-records.sh [BENCHMARK ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --target bench_records -j2
build-bench/bin/bench_records "$@"

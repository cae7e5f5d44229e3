#!/usr/bin/env bash
# Builds and runs the record file benchmarks: 100,000 record lines read, summed up per group and
# written as CSV; `records` and `records --csv` over a file of 1,000,000 lines (CPU time and peak
# memory); and the records viewer on 100,000 and 1,000,000 lines beside `keldervox-cli records`
# on the same file; and 1,000,000 records imported into SQLite and PostgreSQL beside sqlite3
# .import and psql \copy, and the query of one group over a year.
# Usage: bench/run-records.sh [BENCHMARK ARGS...]   (BUILD_DIR=build uses an existing build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build-bench}"
if [ "$build" = build-bench ]; then
    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target bench_records bench_records_file bench_records_viewer \
    bench_record_store keldervox-cli -j2
if [ -x "$build/bin/bench_records" ]; then "$build/bin/bench_records" "$@"; fi
"$build/bin/bench_records_file"
"$build/bin/bench_records_viewer" "$build/bin/keldervox-cli"
"$build/bin/bench_record_store"

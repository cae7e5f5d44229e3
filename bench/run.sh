#!/usr/bin/env bash
# Builds the program and runs the link benchmark (the length of a tick-paced exchange against
# its ideal tick count, and the CPU use while idle and connected), the download benchmark (the
# cost per line of a 100,000-line download, and its one-pass file write) and the fit benchmark.
# Usage: bench/run.sh [IDLE_SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench --target keldervox bench_link bench_download bench_fit -j2
for i in 1 2 3; do
  echo "run $i:"
  build-bench/bin/bench_link build-bench/bin/keldervox "${1:-10}" || true
done
echo "download:"
build-bench/bin/bench_download || true
echo "fit:"
build-bench/bin/bench_fit --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

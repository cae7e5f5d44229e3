#!/usr/bin/env bash
# Builds the engine with clang, AddressSanitizer, UBSan and libFuzzer, and fuzzes it for a while.
# Usage: scripts/fuzz.sh [SECONDS]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKV_FUZZ=ON -DKV_BUILD_GUI=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target engine_fuzz -j2
mkdir -p build-fuzz/corpus
build-fuzz/bin/engine_fuzz -max_total_time="$secs" -max_len=4096 build-fuzz/corpus

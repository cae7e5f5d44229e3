#!/usr/bin/env bash
# Builds the engine with clang, AddressSanitizer, UBSan and libFuzzer, and fuzzes it for a while.
# Usage: scripts/fuzz.sh [SECONDS]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
read -r -a FUZZ_FLAGS <<<"${FUZZ_FLAGS:-}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKV_FUZZ=ON -DKV_BUILD_GUI=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target engine_fuzz -j2
# New finds go to build-fuzz/corpus; the committed seeds in fuzz/corpus start the search where
# the logger's replies get past the echo check.
mkdir -p build-fuzz/corpus
build-fuzz/bin/engine_fuzz -max_total_time="$secs" -max_len=4096 -dict=fuzz/engine.dict \
    "${FUZZ_FLAGS[@]}" build-fuzz/corpus fuzz/corpus

#!/usr/bin/env bash
# Builds the engine with clang, AddressSanitizer, UBSan and libFuzzer, and fuzzes it for a while.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET]   (default 60 seconds, target engine; loader: the
# image check and the firmware loader's byte handling; settings: the settings-file reader)
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
target=${2:-engine}
read -r -a FUZZ_FLAGS <<<"${FUZZ_FLAGS:-}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKV_FUZZ=ON -DKV_BUILD_GUI=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target "${target}_fuzz" -j2
# New finds go to build-fuzz/corpus (build-fuzz/corpus-loader for the loader); the committed
# seeds in fuzz/corpus start the search where the logger's replies get past the echo check.
corpus=build-fuzz/corpus
dict=(-dict=fuzz/engine.dict)
seeds=(fuzz/corpus)
max_len=4096
if [ "$target" != engine ]; then
    corpus="build-fuzz/corpus-$target"
    dict=()
fi
if [ "$target" = settings ]; then
    # A whole saved file and its pieces start the search where the group check is reached.
    seeds=(fuzz/corpus-settings)
    max_len=16384
fi
mkdir -p "$corpus"
build-fuzz/bin/"${target}_fuzz" -max_total_time="$secs" -max_len="$max_len" "${dict[@]}" \
    "${FUZZ_FLAGS[@]}" "$corpus" "${seeds[@]}"

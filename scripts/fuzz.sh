#!/usr/bin/env bash
# Builds the engine with clang, AddressSanitizer, UBSan and libFuzzer, and fuzzes it for a while.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET]   (default 60 seconds, target engine; loader: the
# image check and the firmware loader's byte handling; hex: reading an image file, whatever its
# line ends; record: a data file read from disk, its summary and its CSV export; settings: the
# settings-file reader)
# Needs clang (Debian: apt-get install clang), which brings libFuzzer and the sanitizers.
set -euo pipefail
if ! command -v clang++ >/dev/null; then
    echo "fuzz.sh: clang++ not found; install clang (Debian: apt-get install clang)" >&2
    exit 1
fi
cd "$(dirname "$0")/.."
secs=${1:-60}
target=${2:-engine}
read -r -a FUZZ_FLAGS <<<"${FUZZ_FLAGS:-}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKV_FUZZ=ON -DKV_BUILD_GUI=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target "${target}_fuzz" -j2
# New finds go to build-fuzz/corpus (build-fuzz/corpus-TARGET for the others); the committed
# seeds in fuzz/corpus start the search where the logger's replies get past the echo check.
corpus=build-fuzz/corpus
dict=(-dict=fuzz/engine.dict)
max_len=4096
if [ "$target" != engine ]; then
    corpus="build-fuzz/corpus-$target"
    dict=()
fi
if [ "$target" = hex ]; then
    dict=(-dict=fuzz/hex.dict)
fi
seeds=fuzz/corpus
# A target with seeds of its own (fuzz/corpus-record, fuzz/corpus-settings) starts from those.
[ -d "fuzz/corpus-$target" ] && seeds="fuzz/corpus-$target"
# A whole saved settings file and its pieces are longer than the other inputs.
[ "$target" = settings ] && max_len=16384
mkdir -p "$corpus"
build-fuzz/bin/"${target}_fuzz" -max_total_time="$secs" -max_len="$max_len" "${dict[@]}" \
    "${FUZZ_FLAGS[@]}" "$corpus" "$seeds"

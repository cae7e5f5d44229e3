#!/usr/bin/env bash
# Saves a picture of the window (the setup tab, on the virtual logger) without a display.
#   scripts/screenshot-setup.sh [FILE.png] [TAB]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-setup-tab.png}"
tab="${2:-0}"
build_dir="${BUILD_DIR:-build}"
[ -x "$build_dir/bin/keldervox" ] || scripts/build.sh
QT_QPA_PLATFORM=offscreen "$build_dir/bin/keldervox" --simulate --screenshot "$out" \
    --screenshot-delay 2500 --screenshot-tab "$tab"
echo "$out"

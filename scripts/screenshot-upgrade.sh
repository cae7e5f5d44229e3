#!/usr/bin/env bash
# Saves a picture of each page of the firmware upgrade panel, without a display.
#   scripts/screenshot-upgrade.sh [FOLDER]   (default: screenshots/)
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-screenshots}"
build_dir="${BUILD_DIR:-build}"
mkdir -p "$out"
cmake --build "$build_dir" --target test_ui >/dev/null
KV_SCREENSHOT_DIR="$(cd "$out" && pwd)" QT_QPA_PLATFORM=offscreen \
    "$build_dir/bin/test_ui" --gtest_filter='UpgradePanelTest.EveryPage*' >/dev/null
ls "$out"/upgrade-*.png

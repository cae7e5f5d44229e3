#!/usr/bin/env bash
# Saves a picture of each page of one of the window's panels, without a display, by running the
# panel's widget test with KV_SCREENSHOT_DIR set.
#   scripts/screenshot-panels.sh PANEL [FOLDER]   (default folder: screenshots/)
#   PANEL: upgrade, quickcal, calibration or settings
set -euo pipefail
cd "$(dirname "$0")/.."
panel="${1:?usage: scripts/screenshot-panels.sh upgrade|quickcal|calibration|settings [FOLDER]}"
out="${2:-screenshots}"
case "$panel" in
    upgrade) tests='UpgradePanelTest.EveryPage*' ;;
    quickcal) tests='QuickCalibrationPanelTest.*' ;;
    calibration) tests='AssistedCalibrationPanel*' ;;
    settings) tests='SettingsFilePanelsTest.*' ;;
    *) echo "screenshot-panels: no panel '$panel' (upgrade, quickcal, calibration, settings)" >&2
       exit 2 ;;
esac
build_dir="${BUILD_DIR:-build}"
mkdir -p "$out"
cmake --build "$build_dir" --target test_ui >/dev/null
KV_SCREENSHOT_DIR="$(cd "$out" && pwd)" QT_QPA_PLATFORM=offscreen \
    "$build_dir/bin/test_ui" --gtest_filter="$tests" >/dev/null
ls "$out"/*.png

#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need; quick when all are present.
set -euo pipefail

packages=(cmake ninja-build g++ ccache qt6-base-dev qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev libgtest-dev googletest libbenchmark-dev dpkg-dev file poppler-utils libqt6sql6-sqlite libqt6sql6-psql postgresql postgresql-client openssl sqlite3)

missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Please install as root: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

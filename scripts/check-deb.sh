#!/usr/bin/env bash
# Builds the Debian package and installs it as a user would, with its dependencies taken from
# the package alone: the build tools and development packages are removed first, so a missing
# dependency shows. Meant for a throw-away root (scripts/fresh-check.sh scripts/check-deb.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${BUILD_DIR:-/tmp/keldervox-deb}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/keldervox_*.deb)
cp "$deb" /tmp/
dpkg-deb --info "/tmp/$(basename "$deb")" | sed -n '/Depends/p'
export DEBIAN_FRONTEND=noninteractive
# Debian's own package checker: no error may remain (warnings are reported, not fatal).
if ! command -v lintian >/dev/null; then
    apt-get install -y -q --no-install-recommends lintian >/dev/null
fi
lintian --fail-on error --no-tag-display-limit "/tmp/$(basename "$deb")"
apt-get purge -y -q --autoremove cmake ninja-build g++ qt6-base-dev qt6-serialport-dev \
    qt6-charts-dev libqt6opengl6-dev libgtest-dev googletest libbenchmark-dev dpkg-dev file >/dev/null
apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")"
echo "installed: $(command -v keldervox)"
/usr/bin/keldervox --version
test -x /usr/bin/keldervox-sim
test -f /usr/share/applications/keldervox.desktop
test -f /usr/share/icons/hicolor/scalable/apps/keldervox.svg
test -f /usr/share/doc/keldervox/README.md
test -f /usr/share/doc/keldervox/copyright
test -f /usr/share/man/man1/keldervox-cli.1.gz
# A normal user: the version, and a download on the virtual logger into a file of their own.
id kvuser >/dev/null 2>&1 || useradd --create-home kvuser
su kvuser -c 'keldervox-cli --version'
su kvuser -c 'cd && keldervox-cli download Keldervox-first.txt --simulate --yes >/dev/null'
su kvuser -c 'test -s ~/Keldervox-first.txt'
# Without a file name: the records tab's default file, which cannot be in /usr/bin.
su kvuser -c 'cd / && keldervox-cli download --simulate --yes'
su kvuser -c 'ls ~/Documents/Keldervox/KVdata*.txt && test -s "$(ls ~/Documents/Keldervox/KVdata*.txt)"'
# Both downloads are in the user's calibration history, kept in the default local database.
su kvuser -c 'keldervox-cli history --kind download --csv' | tee /tmp/kv-history.csv
test "$(grep -c ',download,' /tmp/kv-history.csv)" -eq 2
echo "check-deb: passed"

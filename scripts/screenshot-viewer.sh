#!/usr/bin/env bash
# Saves a picture of the records viewer showing three groups, without a display. The data file
# is made here in the logger's record line format: three days of half-hourly records of three
# groups, the second with a few hours missing, every sixth record with a position.
#   scripts/screenshot-viewer.sh [FILE.png] [DATA.txt]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-records-viewer.png}"
data="${2:-$(mktemp --suffix=.txt)}"
build_dir="${BUILD_DIR:-build}"
[ -x "$build_dir/bin/keldervox" ] || scripts/build.sh
python3 - "$data" <<'PY'
import math, sys
from datetime import datetime, timedelta
groups = [(1, "NTU", lambda h: 40 + 25 * math.sin(h / 12 * math.pi) + 4 * math.sin(h * 1.7)),
          (2, "mg/l", lambda h: 8.5 + 2.5 * math.cos(h / 24 * 2 * math.pi) + 0.3 * math.sin(h * 2.3)),
          (3, "C", lambda h: 18 + 6 * math.sin((h - 8) / 24 * 2 * math.pi))]
start = datetime(2003, 5, 21, 8, 0, 0)
number = 0
with open(sys.argv[1], "w", newline="") as f:
    for step in range(3 * 48):
        t = start + timedelta(minutes=30 * step)
        hours = step / 2
        for group, units, curve in groups:
            if group == 2 and 60 <= step < 68:
                continue  # the logger missed four hours of group 2
            number += 1
            line = "%04d,%02d,%-17.17s,%-5.5s%9.3f" % (number % 10000, group,
                t.strftime("%m/%d/%y %H:%M:%S"), units, curve(hours))
            if step % 6 == 0:
                line += "N%02d %06.3f  W%03d %06.3f" % (45, 30.125 + step % 10, 122, 15.5)
            f.write(line + "\r\n")
PY
QT_QPA_PLATFORM=offscreen "$build_dir/bin/keldervox" --demo --view-records "$data" \
    --screenshot "$out" --screenshot-delay 2500
echo "$out"

#!/usr/bin/env bash
# Fails when a POSIX-only interface (termios, unistd.h, fcntl.h, pseudo-terminals) appears in the
# program's sources outside the virtual logger's pty server: the program must stay buildable on
# Windows with a Qt 6 kit. The tests may use them freely.
set -euo pipefail
cd "$(dirname "$0")/.."

pattern='#[[:space:]]*include[[:space:]]*<(termios\.h|unistd\.h|fcntl\.h|pty\.h|util\.h|sys/ioctl\.h|sys/select\.h|poll\.h)>'
pattern+='|\b(tcgetattr|tcsetattr|cfmakeraw|cfsetispeed|cfsetospeed|posix_openpt|grantpt|unlockpt|ptsname|openpty|forkpty|ioctl|fcntl)[[:space:]]*\('
# src/app/SimMain.cpp is the pty server's own main (keldervox-sim), built only where
# pseudo-terminals exist. src/cli/Terminal.cpp is the one function that asks whether stderr is a
# terminal, and src/qthistory/OpenHistoryStore.cpp the one that asks for the operating system's
# account name; each has a Windows branch of its own beside the POSIX one.
found=$(grep -rnE "$pattern" src --include='*.cpp' --include='*.h' |
    grep -v -e '^src/sim/' -e '^src/app/SimMain\.cpp:' -e '^src/cli/Terminal\.cpp:' \
        -e '^src/qthistory/OpenHistoryStore\.cpp:' || true)
if [ -n "$found" ]; then
    echo "check-portable: POSIX-only calls outside src/sim/ (keep them in the pty server):" >&2
    echo "$found" >&2
    exit 1
fi
echo "check-portable: no POSIX-only calls outside src/sim/"

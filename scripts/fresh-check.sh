#!/usr/bin/env bash
# Proves the install list complete: builds a minimal Debian 12 root, clones the committed tree
# into it and runs the README's `./test` there, as on a brand-new machine.
#
#   scripts/fresh-check.sh [COMMAND]   COMMAND runs in the clone instead of ./test
#                                      (CI: "./test -L smoke", the build and the smoke tests)
#
# Needs root (debootstrap, chroot, mounts). The minimal root is kept as a tarball in
# $KV_FRESH_CACHE (default /var/cache/keldervox-fresh) so that later runs skip debootstrap; only
# committed work is checked, because that is what a fresh clone sees.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && git rev-parse --show-toplevel)
cache=${KV_FRESH_CACHE:-/var/cache/keldervox-fresh}
# The Debian mirror this machine already uses, from its own apt sources; none named means
# debootstrap's own default. KV_FRESH_MIRROR overrides both.
machine_mirror() {
    local file uri
    # One-line sources: "deb [options] URI suite components".
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -r "$file" ] || continue
        uri=$(sed -nE 's/^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+).*/\2/p' \
            "$file" | grep -v -e security -e '^cdrom:' | head -n 1 || true)
        if [ -n "$uri" ]; then
            echo "$uri"
            return
        fi
    done
    # deb822 sources: "URIs: URI ..." in a stanza of its own.
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -r "$file" ] || continue
        uri=$(sed -nE 's/^URIs:[[:space:]]*([^[:space:]]+).*/\1/p' "$file" |
            grep -v -e security -e '^cdrom:' | head -n 1 || true)
        if [ -n "$uri" ]; then
            echo "$uri"
            return
        fi
    done
}
mirror=${KV_FRESH_MIRROR:-$(machine_mirror)}
tarball=$cache/bookworm-minbase.tar.gz
command_in_clone=${1:-./test}

if [ "$(id -u)" -ne 0 ]; then
    echo "fresh-check: needs root (debootstrap, chroot and mounts)" >&2
    exit 2
fi
if ! command -v debootstrap >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
fi

work=$(mktemp -d /tmp/kv-fresh.XXXXXX)
root=$work/root
mounted=()
cleanup() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
    done
    # Never follow a mount that survived into the host's /dev or /proc.
    if ! grep -q " $root/" /proc/mounts; then
        rm -rf --one-file-system "$work"
    else
        echo "fresh-check: $root still has mounts; left in place" >&2
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$root" "$cache"
if [ -s "$tarball" ]; then
    echo "fresh-check: minimal root from $tarball"
    tar -xzf "$tarball" -C "$root"
else
    echo "fresh-check: debootstrap --variant=minbase bookworm (kept in $cache afterwards)"
    # Without a mirror of the machine's own, debootstrap picks its default.
    debootstrap --variant=minbase bookworm "$root" ${mirror:+"$mirror"} >"$work/debootstrap.log" 2>&1 || {
        tail -n 30 "$work/debootstrap.log" >&2
        exit 1
    }
    tar -czf "$tarball.tmp" -C "$root" . && mv "$tarball.tmp" "$tarball"
fi

git clone -q "$repo" "$root/src/keldervox"
# The shared test data sits beside the project, as on a developer's machine.
if [ -d "$repo/../shared/testdata" ]; then
    mkdir -p "$root/src/shared"
    cp -r "$repo/../shared/testdata" "$root/src/shared/"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

mount_into() {
    mount "$@"
    mounted+=("${*: -1}")
}
mount_into -t proc proc "$root/proc"
mount_into --bind /dev "$root/dev"
mount_into --bind /dev/pts "$root/dev/pts"

# The machine's compiler cache is lent to the clean root, so the build there reuses the objects
# the machine already compiled from the same sources. It proves no less: the cache is only used
# once the root's own packages installed the compiler, and a header the root lacks still fails.
cache_env=()
host_cache=
if command -v ccache >/dev/null; then host_cache=$(ccache -k cache_dir 2>/dev/null || true); fi
if [ -n "$host_cache" ] && [ -d "$host_cache" ]; then
    mkdir -p "$root/var/cache/kv-ccache"
    mount_into --bind "$host_cache" "$root/var/cache/kv-ccache"
    cache_env=(CCACHE_DIR=/var/cache/kv-ccache)
fi

echo "fresh-check: running '$command_in_clone' in a clean clone"
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 CI="${CI:-}" "${cache_env[@]}" /bin/bash -c "cd /src/keldervox && $command_in_clone"
echo "fresh-check: passed"

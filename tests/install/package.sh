#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package with cpack, checks it with lintian (no error or
# warning; an override only with its reason), and installs it with apt in a
# clean Debian 12 root (debootstrap minbase, cached in
# $ORBELON_DEBOOTSTRAP_CACHE), then runs there, with no LD_LIBRARY_PATH: orbelon
# --version (which names the tuner library it found through its RUNPATH),
# --look-angles, man orbelon, and the desktop entry's command for a few seconds
# (off screen). Status 77 when it cannot run here: not root, or no
# debootstrap/chroot.
set -euo pipefail
build=$1
cache=${ORBELON_DEBOOTSTRAP_CACHE:-/var/cache/orbelon-debootstrap}
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "needs root for chroot"
command -v debootstrap >/dev/null || skip "no debootstrap (scripts/install-deps installs it)"
command -v chroot >/dev/null || skip "no chroot"

# The mirror apt uses here.
mirror=$(sed -n 's/^URIs: *\(\S*\/debian\)$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $2 ~ /\/debian\/?$/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
mirror=${mirror:-http://deb.debian.org/debian}

work=$(mktemp -d /var/tmp/orbelon-package.XXXXXX)
root=$work/root
mounts=()
cleanup() {
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[$i]}" 2>/dev/null || true; done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

echo "== package"
# cpack's install step builds everything first, one job at a time: build it here.
cmake --build "$build" -j2 >"$work/build.log" 2>&1 || { tail -30 "$work/build.log"; fail "build"; }
(cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/deb/orbelon_*.deb | head -1)
[ -f "$deb" ] || fail "no orbelon_*.deb"
depends=$(dpkg-deb -f "$deb" Depends)
echo "$(basename "$deb"): Depends: $depends"
grep -q 'libqt6widgets6' <<<"$depends" || fail "computed dependencies lack Qt: $depends"
grep -q 'libdvbv5-0' <<<"$depends" || fail "computed dependencies lack libdvbv5 (real-card library): $depends"
grep -q 'libqt6websockets6' <<<"$depends" || fail "computed dependencies lack the web readout's: $depends"

echo "== lintian"
command -v lintian >/dev/null || fail "no lintian (scripts/install-deps installs it)"
# Each override says why on the comment line above it.
overrides=$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/lintian/overrides/orbelon 2>/dev/null || true)
if [ -n "$overrides" ]; then
  awk '/^#/ { why = 1; next } NF && !why { print "override without a reason: " $0; bad = 1 } { why = 0 } END { exit bad }' \
    <<<"$overrides" || fail "lintian overrides"
fi
# Tags go to standard output; standard error holds lintian's own complaints,
# less its note that it runs as root here.
status=0
findings=$(lintian --fail-on error,warning "$deb" 2>"$work/lintian.err") || status=$?
findings+=$(grep -vx 'running with root privileges is not recommended!' "$work/lintian.err" || true)
[ -z "$findings" ] && [ "$status" -eq 0 ] || fail "lintian (status $status):
$findings"
echo "lintian: no errors or warnings"

echo "== clean Debian 12 root"
mkdir -p "$cache"
# One run at a time uses the cache (the bootstrapped root, apt's archives): two
# test runs on one machine would otherwise meet at apt's lock.
exec 8>"$cache/.lock"
flock 8
base=$cache/bookworm-minbase.tar
if [ ! -s "$base" ]; then
  echo "bootstrapping bookworm minbase from $mirror (once; cached in $base)"
  debootstrap --variant=minbase bookworm "$work/bootstrap" "$mirror" >"$work/debootstrap.log" 2>&1 \
    || { tail -20 "$work/debootstrap.log"; fail "debootstrap"; }
  tar -C "$work/bootstrap" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf --one-file-system "$work/bootstrap"
fi
mkdir -p "$root"
tar -C "$root" -xf "$base"
cp /etc/resolv.conf "$root/etc/resolv.conf"
for m in proc sys dev; do
  mount --bind "/$m" "$root/$m"
  mounts+=("$root/$m")
done
# Downloaded packages are kept between runs.
mkdir -p "$cache/archives/partial"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
mounts+=("$root/var/cache/apt/archives")
rm -f "$root/etc/apt/apt.conf.d/docker-clean"
cp "$deb" "$root/tmp/"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
in_root apt-get update -qq >"$work/apt.log" 2>&1 || { tail -20 "$work/apt.log"; fail "apt-get update"; }
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" \
  >>"$work/apt.log" 2>&1 || { tail -30 "$work/apt.log"; fail "apt-get install ./orbelon_*.deb"; }

echo "== in the clean root"
arch=$(in_root dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
out=$(in_root orbelon --version) || fail "orbelon --version"
echo "$out"
grep -qx "Tuner library: /usr/bin/../lib/$arch/orbelon/libSkyDll.so" <<<"$out" \
  || fail "the installed program did not find its tuner library through RUNPATH"
out=$(in_root orbelon --look-angles 42E --at 41,29) || fail "orbelon --look-angles"
echo "$out"
grep -qx 'Azimuth: 160.6° (true north)' <<<"$out" || fail "look angles"
in_root ldd /usr/bin/orbelon | grep -q 'not found' && fail "unresolved libraries: $(in_root ldd /usr/bin/orbelon | grep 'not found')"
in_root ldd "/usr/lib/$arch/orbelon/libSkyDll.so" | grep -q 'not found' && fail "the tuner library lacks a dependency"
in_root ldd "/usr/lib/$arch/orbelon/liborbelon_remote.so" | grep -q 'not found' && fail "the web readout's module lacks a dependency"

# The manual page, through man as a user of the clean root would read it.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends man-db \
  >>"$work/apt.log" 2>&1 || { tail -30 "$work/apt.log"; fail "apt-get install man-db"; }
for page in orbelon orbelon-sim; do
  text=$(in_root env MANWIDTH=80 man "$page" 2>&1) || fail "man $page: $text"
  grep -q "^ *$page - " <<<"$text" || fail "man $page shows no NAME line:
$text"
done
echo "man orbelon: $(in_root env MANWIDTH=80 man orbelon 2>/dev/null | sed -n '/^NAME/{n;s/^ *//;p;q}')"

# The menu entry's command comes up and keeps running (off screen; no display here).
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/org.orbelon.Orbelon.desktop" | head -1)
status=0
in_root env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp timeout 5 $exec_line >"$work/run.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$work/run.log"; fail "'$exec_line' from the menu entry ended with status $status"; }
echo "menu entry '$exec_line': running after 5 s"
echo "package: ok ($(basename "$deb"))"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch DESTDIR and checks what a user gets: the
# tree, the program's exact RUNPATH, that it finds its tuner library with no
# LD_LIBRARY_PATH from any working directory, the simulated-card launcher, and
# the desktop entry and AppStream metadata against their validators.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

DESTDIR=$work/root cmake --install "$build" --prefix /usr >"$work/install.log" || { cat "$work/install.log"; fail "install"; }
root=$work/root
libdir=$(cd "$root/usr/lib" && ls -d */orbelon | head -1)
[ -n "$libdir" ] || fail "no private tuner-library folder under /usr/lib/<multiarch>/"
expected="usr/bin/orbelon
usr/bin/orbelon-sim
usr/lib/$libdir/libSkyDll.so
usr/lib/$libdir/liborbelon_remote.so
usr/lib/$libdir/sim/libSkyDll.so
usr/share/applications/org.orbelon.Orbelon.desktop
usr/share/doc/orbelon/changelog.gz
usr/share/doc/orbelon/copyright
usr/share/icons/hicolor/256x256/apps/org.orbelon.Orbelon.png
usr/share/icons/hicolor/32x32/apps/org.orbelon.Orbelon.png
usr/share/icons/hicolor/48x48/apps/org.orbelon.Orbelon.png
usr/share/icons/hicolor/scalable/apps/org.orbelon.Orbelon.svg
usr/share/man/man1/orbelon-sim.1.gz
usr/share/man/man1/orbelon.1.gz
usr/share/metainfo/org.orbelon.Orbelon.metainfo.xml"
actual=$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$actual"))"

for size in 32 48 256; do
  identify -format '%w %h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/org.orbelon.Orbelon.png" \
    | grep -qx "$size $size" || fail "the ${size} px icon is not ${size}x${size}"
done

runpath=$(readelf -d "$root/usr/bin/orbelon" | sed -n 's/.*Library runpath: \[\(.*\)\]/\1/p')
[ "$runpath" = "\$ORIGIN/../lib/$libdir" ] || fail "RUNPATH is '$runpath'"
readelf -d "$root/usr/bin/orbelon" | grep -q 'RPATH)' && fail "an old-style RPATH is set"
for lib in libSkyDll.so liborbelon_remote.so sim/libSkyDll.so; do
  readelf -d "$root/usr/lib/$libdir/$lib" | grep -qE 'R(UN)?PATH\)' && fail "$lib has a search path of its own"
done

# Found through RUNPATH alone, whatever the working directory holds.
cd "$work"
cp "$root/usr/lib/$libdir/sim/libSkyDll.so" "$work/libSkyDll.so"
out=$(env -u LD_LIBRARY_PATH "$root/usr/bin/orbelon" --version)
grep -qx "Tuner library: $root/usr/bin/../lib/$libdir/libSkyDll.so" <<<"$out" || fail "--version: $out"
out=$(LD_LIBRARY_PATH=: "$root/usr/bin/orbelon" --version 2>/dev/null)
grep -qx "Tuner library: $root/usr/bin/../lib/$libdir/libSkyDll.so" <<<"$out" \
  || fail "--version with an empty search-path entry: $out"
out=$(env -u LD_LIBRARY_PATH "$root/usr/bin/orbelon-sim" --version)
grep -qx "Tuner library: $root/usr/bin/../lib/$libdir/sim/libSkyDll.so" <<<"$out" || fail "orbelon-sim: $out"

desktop-file-validate "$root/usr/share/applications/org.orbelon.Orbelon.desktop" || fail "desktop entry"
grep -qx 'Exec=orbelon' "$root/usr/share/applications/org.orbelon.Orbelon.desktop" || fail "desktop Exec"
grep -qx 'Categories=AudioVideo;TV;' "$root/usr/share/applications/org.orbelon.Orbelon.desktop" || fail "categories"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.orbelon.Orbelon.metainfo.xml" || fail "metainfo"
grep -qx '  <project_license>GPL-3.0-or-later</project_license>' \
  "$root/usr/share/metainfo/org.orbelon.Orbelon.metainfo.xml" || fail "metainfo: project_license"

# Debian's documents: the machine-readable copyright file, and the changelog
# whose newest entry is the program's version. Everything gzipped is -9n: no
# file name and no time stamp in the header (flags byte 0, mtime 0).
doc=$root/usr/share/doc/orbelon
head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "copyright: not in the machine-readable format"
grep -qx 'License: GPL-3+' "$doc/copyright" || fail "copyright: no GPL-3+ licence"
version=$("$root/usr/bin/orbelon" --version | sed -n 's/^Orbelon //p')
changes=$(gzip -dc "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version) || fail "changelog: not in Debian's format"
[ "$changes" = "$version" ] || fail "changelog's newest entry is $changes, the program is $version"
for gz in "$doc/changelog.gz" "$root"/usr/share/man/man1/*.gz; do
  gzip -t "$gz" || fail "$gz: broken"
  header=$(od -An -tx1 -N 8 "$gz" | tr -d ' ')
  [ "${header:6:10}" = 0000000000 ] || fail "$gz: a name or time stamp in the gzip header ($header)"
done
echo "install: ok"

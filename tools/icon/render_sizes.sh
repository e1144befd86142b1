#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the scalable icon to the 48 and 256 px PNGs of the icon theme
# (resources/desktop/org.orbelon.Orbelon-<size>.png) with headless chromium.
# The 32 px one is the program's own drawn icon (make_icon.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
svg=$root/resources/desktop/org.orbelon.Orbelon.svg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 48 256; do
  printf '<html><body style="margin:0;background:transparent"><img src="file://%s" width="%d" height="%d"></body></html>\n' \
    "$svg" "$size" "$size" >"$work/icon.html"
  chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --default-background-color=00000000 \
    --window-size="$size,$size" --screenshot="$work/icon.png" "$work/icon.html" >/dev/null 2>&1
  cp "$work/icon.png" "$root/resources/desktop/org.orbelon.Orbelon-$size.png"
done

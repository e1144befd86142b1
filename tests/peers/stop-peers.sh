#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Stops what start-peers.sh started.
dir=$1
for f in trayer xvfb; do
  [ -f "$dir/$f.pid" ] && kill "$(cat "$dir/$f.pid")" 2>/dev/null
done
XDG_RUNTIME_DIR="$dir/xdg" pulseaudio --kill 2>/dev/null
true

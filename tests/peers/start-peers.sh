#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real peers the tests talk to and prints the environment they need:
#  - a PulseAudio server with a null sink (ALSA "default" plays into it; its monitor records),
#  - Xvfb with an XEmbed tray host (trayer).
# Usage: eval "$(tests/peers/start-peers.sh DIR)"; stop with tests/peers/stop-peers.sh DIR.
set -euo pipefail
dir=$1
mkdir -p "$dir/xdg"
chmod 700 "$dir/xdg"
export XDG_RUNTIME_DIR="$dir/xdg"
export HOME="${HOME:-$dir}"
sink=orbelon_null

pulseaudio -D --exit-idle-time=-1 -n \
  --load="module-null-sink sink_name=$sink rate=44100" \
  --load=module-native-protocol-unix >"$dir/pulse.log" 2>&1 || true
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
if pactl info >/dev/null 2>&1; then
  pactl set-default-sink "$sink" >/dev/null 2>&1 || true
  echo "export ORBELON_TEST_SINK=$sink"
else
  echo "PulseAudio did not start; sound tests will be skipped" >&2
fi
echo "export XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"

# The server picks a free display itself and writes its number to the fd.
exec 3>"$dir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
echo $! >"$dir/xvfb.pid"
exec 3>&-
for _ in $(seq 50); do [ -s "$dir/display" ] && break; sleep 0.1; done
n=$(head -1 "$dir/display")
DISPLAY=":$n" trayer --edge bottom --align right --widthtype request --height 32 \
  --transparent false >"$dir/trayer.log" 2>&1 &
echo $! >"$dir/trayer.pid"
sleep 0.5
echo "export ORBELON_TEST_DISPLAY=:$n"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Screenshots of the Pointing window: the program on its own Xvfb display
# (openbox) on a simulated card, tuned to Turksat 1C from Istanbul. Frames are
# chosen by the lock banner's colour: unlocked (amber), locking (the first
# green after amber), locked after two sweeps (green, the graph with its peak),
# then the dish angles for Turksat 1C from Istanbul and for Hispasat 30W from
# Rio de Janeiro.
# Usage: tools/pointing-screens.sh PROGRAM SIMULATED_CARD_DIR OUT_DIR
set -euo pipefail
program=$1
simdir=$(cd "$2" && pwd)  # a relative search path is refused by the program
out=$3
mkdir -p "$out"

. "$(dirname "$0")/../tests/peers/desktop.sh"
use_scratch
start_desktop 1280x1024
sleep 1

mkdir -p "$work/config/Orbelon"
printf '[location]\nlatitude=41.02\nlongitude=28.97\n[remote]\nenabled=true\nport=18731\n' >"$work/config/Orbelon/orbelon.conf"
XDG_CONFIG_HOME="$work/config" LD_LIBRARY_PATH="$simdir" QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
app=$!
pids+=($app)

main=$(find_main_window 15) \
  || fail "main window did not appear"
xdotool windowmove "$main" 720 560
sleep 1
eval "$(xdotool getwindowgeometry --shell "$main")"
mx=$X; my=$Y
# Tune, then Window (the buttons' places in the main window's fixed layout).
xdotool mousemove $((mx + 494)) $((my + 266)) click 1
sleep 0.5
xdotool mousemove $((mx + 494)) $((my + 306)) click 1
pointing=$(find_window 10 --name '^Orbelon: Pointing$') \
  || fail "the Pointing window did not open"
# Its frame at the top left: the places below are the window's own (the
# geometry xdotool reports for a moved window includes the frame's offsets).
xdotool windowmove "$pointing" 0 0
sleep 1

# The lock banner's colour in a screenshot of the Pointing window.
banner() {
  import -window root "$1"
  convert "$1" -crop "1x1+40+60" -format '%[hex:p{0,0}]' info: | cut -c1-6
}
state() {
  case "$1" in
    1F9D3A) echo locked ;;
    C98A00) echo carrier ;;
    C62828) echo nosignal ;;
    *) echo other ;;
  esac
}

have_unlocked=; have_locking=; last=
start=$(date +%s)
while [ $(( $(date +%s) - start )) -lt 60 ]; do
  s=$(state "$(banner "$work/frame.png")")
  if [ "$s" = carrier ] && [ -z "$have_unlocked" ]; then
    cp "$work/frame.png" "$out/pointing-unlocked.png"; have_unlocked=1
  fi
  if [ "$s" = locked ] && [ "$last" = carrier ] && [ -z "$have_locking" ]; then
    cp "$work/frame.png" "$out/pointing-locking.png"; have_locking=1
  fi
  last=$s
  sleep 0.2
done
# Near the top of a sweep after a minute of history.
for _ in $(seq 200); do
  s=$(state "$(banner "$work/frame.png")")
  if [ "$s" = locked ]; then
    sleep 1.5
    import -window root "$out/pointing-locked-peak.png"
    break
  fi
  sleep 0.2
done
[ -n "$have_unlocked" ] && [ -n "$have_locking" ] || fail "no unlocked or locking frame seen"

# "Where to point" (the second tab).
xdotool mousemove 145 21 click 1
sleep 1
import -window root "$out/pointing-angles-istanbul-turksat.png"

# A western satellite from a southern place: Hispasat (the last satellite) from Rio de Janeiro.
xdotool mousemove $((mx + 494)) $((my + 266)) click 1   # Stop
sleep 0.5
xdotool mousemove $((mx + 245)) $((my + 25)) click 1
sleep 0.3
xdotool key Down
sleep 0.5
xdotool mousemove 233 57 click 1 key ctrl+a
xdotool type -- "-22.91"
xdotool mousemove 575 57 click 1 key ctrl+a
xdotool type -- "-43.17"
xdotool key Return
sleep 1
import -window root "$out/pointing-angles-rio-hispasat.png"

# The phone tab.
xdotool mousemove 248 21 click 1
sleep 1
import -window root "$out/pointing-phone.png"
echo "screenshots in $out"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program against a tray host that starts after it and later goes away, as
# at login and on a panel restart, on its own Xvfb with openbox:
# - the window sits centred by its frame;
# - trayer started after the program: the icon docks, minimising hides the
#   window, a left click on the icon brings it back;
# - trayer killed while the window is hidden: the window comes back by itself.
# Screenshots go to $3 (default: a temp dir).
set -euo pipefail
program=$1
simdir=$2
out=${3:-$(mktemp -d)}
mkdir -p "$out"

. "$(dirname "$0")/../peers/desktop.sh"
use_scratch
start_desktop 1024x768
sleep 1

start_trayer() {
  trayer --edge bottom --align right --widthtype request --height 32 --transparent false \
    >"$work/trayer.log" 2>&1 &
  trayer_pid=$!
  pids+=($trayer_pid)
}
# trayer's widest window is its panel; with an icon docked it is at least 16 px wide.
tray_panel() {
  local best=0 w
  tray=""
  for w in $(xdotool search --class trayer 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$WIDTH" -gt "$best" ] && [ "$HEIGHT" -ge 16 ]; then best=$WIDTH; tray=$w; fi
  done
  [ -n "$tray" ] && [ "$best" -ge 16 ]
}
shown() { xdotool search --onlyvisible --name '^Orbelon V0.1' >/dev/null 2>&1; }
wait_for() { # seconds, command...
  local tenths=$(($1 * 10)); shift
  for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
  return 1
}
hidden() { ! shown; }

# No tray host yet.
LD_LIBRARY_PATH="$simdir" QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
app=$!
pids+=($app)
main=$(find_main_window 15) \
  || fail "main window did not appear"

# Centred by its frame, once the window manager has framed and placed it.
centred() {
  eval "$(xwininfo -id "$main" | sed -n 's/^ *Absolute upper-left X: *\(-*[0-9]*\)/cx=\1/p;
    s/^ *Absolute upper-left Y: *\(-*[0-9]*\)/cy=\1/p; s/^ *Width: *\([0-9]*\)/cw=\1/p; s/^ *Height: *\([0-9]*\)/ch=\1/p')"
  read -r left right top bottom < <(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.*= *//; s/,//g')
  read -r _ _ aw ah _ < <(xprop -root _NET_WORKAREA | sed 's/.*= *//; s/,//g')
  [[ ${top:-} =~ ^[0-9]+$ ]] && [[ ${aw:-} =~ ^[0-9]+$ ]] || return 1
  fx=$((cx - left)); fy=$((cy - top)); fw=$((cw + left + right)); fh=$((ch + top + bottom))
  dx=$((fx - (aw - fw) / 2)); dy=$((fy - (ah - fh) / 2))
  [ "$top" -gt 0 ] && [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ]
}
if ! wait_for 20 centred; then
  [ "${top:-0}" -gt 0 ] || fail "the window manager added no title bar (frame extents ${left:-} ${right:-} ${top:-} ${bottom:-})"
  fail "frame at $fx,$fy size ${fw}x$fh is off centre by $dx,$dy in ${aw}x$ah"
fi
import -window root "$out/late-tray-centred.png"

# Without a tray host minimising leaves the window minimised, not hidden away.
iconic() { xprop -id "$main" WM_STATE 2>/dev/null | grep -q 'Iconic'; }
xdotool windowminimize "$main"
wait_for 20 iconic \
  || fail "with no tray host the window should be minimised (Iconic), not hidden: $(xprop -id "$main" WM_STATE)"
kill -0 "$app" || fail "program ended on minimise"
xdotool windowmap "$main" 2>/dev/null || true
xdotool windowactivate "$main" 2>/dev/null || true
wait_for 20 shown || fail "the window minimised with no tray host could not be brought back"

# The tray host comes later: the icon docks.
start_trayer
wait_for 20 tray_panel || fail "the icon did not dock in a tray host started after the program"
eval "$(xdotool getwindowgeometry --shell "$tray")"
ix=$((X + WIDTH / 2)); iy=$((Y + HEIGHT / 2))
import -window root "$out/late-tray-docked.png"

xdotool windowminimize "$main"
wait_for 20 hidden || fail "minimising did not hide the window to the late tray"
xdotool mousemove "$ix" "$iy" click 1
wait_for 20 shown || fail "a left click on the late tray's icon did not bring the window back"

# The tray host goes away while the window is hidden: it comes back by itself.
xdotool windowminimize "$main"
wait_for 20 hidden || fail "minimising did not hide the window the second time"
kill "$trayer_pid"
wait "$trayer_pid" 2>/dev/null || true
wait_for 20 shown || fail "the window stayed hidden after its tray host went away"
kill -0 "$app" || fail "program ended when the tray host went away"
import -window root "$out/tray-gone-window-back.png"

# The window manager's close (openbox: Alt+F4) ends the program.
# The key reaches the window that has the focus: a window just come back from
# the tray may not have it yet, so activate it and press again until it goes.
for _ in 1 2 3; do
  xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4 2>/dev/null || true
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null || break
done
kill -0 "$app" 2>/dev/null && fail "closing the window did not end the program"
wait "$app" || fail "program exited with an error: $(tail -5 "$work/program.log")"
echo "tray host late and gone: ok (screenshots in $out)"

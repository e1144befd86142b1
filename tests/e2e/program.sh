#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole program as a user meets it: on its own Xvfb display with a window
# manager (openbox) and an XEmbed tray host (trayer), on the simulated card.
# Checks the tray icon docks, its menu opens at the pointer, "Hakkında" shows the
# About window, "Pointing..." opens the Pointing window, minimising hides the window to the tray, a left click brings it
# back, and "Exit" ends the program. Screenshots go to $1 (default: a temp dir).
set -euo pipefail
program=$1
simdir=$2
out=${3:-$(mktemp -d)}
mkdir -p "$out"

. "$(dirname "$0")/../peers/desktop.sh"
use_scratch
start_desktop 1024x768
trayer --edge bottom --align right --widthtype request --height 32 --transparent false \
  >"$work/trayer.log" 2>&1 &
pids+=($!)
sleep 1

LD_LIBRARY_PATH="$simdir" QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
app=$!
pids+=($app)

main=$(find_main_window 15) \
  || fail "main window did not appear"
sleep 1
import -window root "$out/program-main.png"

# trayer's widest window is its panel; the icon sits inside it, and trayer
# sizes itself to the one icon docked (at least 16 px), in its own time.
tray_panel() {
  local best=0 w
  tray=""
  for w in $(xdotool search --class trayer 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
    if [ "$WIDTH" -gt "$best" ] && [ "$HEIGHT" -ge 16 ]; then best=$WIDTH; tray=$w; fi
  done
  [ -n "$tray" ] && [ "$best" -ge 16 ]
}
# Waits for a condition, at most SECONDS: wait_for SECONDS COMMAND...
wait_for() {
  local tenths=$(($1 * 10)); shift
  for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
  return 1
}
wait_for 20 tray_panel || fail "no icon docked in the tray"
eval "$(xdotool getwindowgeometry --shell "$tray")"
ix=$((X + WIDTH / 2)); iy=$((Y + HEIGHT / 2))

visible_windows() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l; }

open_menu() {
  xdotool mousemove "$ix" "$iy" click 3
  for _ in $(seq 200); do
    menu=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | while read -r w; do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      [ "$HEIGHT" -lt 100 ] && [ "$HEIGHT" -gt 20 ] && echo "$w"
    done | head -1)
    [ -n "$menu" ] && return 0
    sleep 0.1
  done
  return 1
}

# Right click: the menu opens at the pointer.
open_menu || fail "the tray menu did not open"
eval "$(xdotool getwindowgeometry --shell "$menu")"
mx=$X; my=$Y; mw=$WIDTH; mh=$HEIGHT
[ $((ix - mx)) -le "$mw" ] && [ $((iy - my)) -le "$((mh + 40))" ] || fail "menu not at the pointer"
sleep 0.3
import -window root "$out/program-tray-menu.png"

# "Hakkında" (the first item) shows the About window.
xdotool mousemove $((mx + mw / 2)) $((my + 12)) click 1
about=$(find_window 20 --name '^SkyStar2$') \
  || fail "the About window did not appear"
sleep 0.5
import -window root "$out/program-about.png"
xdotool windowclose "$about" 2>/dev/null || xdotool key --window "$about" alt+F4
gone() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
wait_for 20 gone '^SkyStar2$' || fail "About window still shown after its close box"

# "Pointing..." (the item above "Exit") opens the Pointing window.
open_menu || fail "the tray menu did not open for Pointing..."
sleep 0.3
xdotool key Up Up Return
pointing=$(find_window 20 --name '^Orbelon: Pointing$') \
  || fail "the Pointing window did not appear"
sleep 0.5
import -window root "$out/program-pointing.png"
xdotool windowclose "$pointing" 2>/dev/null || xdotool key --window "$pointing" alt+F4
wait_for 20 gone '^Orbelon: Pointing$' || fail "Pointing window still shown after its close box"
kill -0 "$app" || fail "program ended on closing the Pointing window"

# Minimising hides the main window to the tray; a left click brings it back.
xdotool windowminimize "$main"
wait_for 20 gone '^Orbelon V0.1' || fail "minimising did not hide the window"
kill -0 "$app" || fail "program ended on minimise"
xdotool mousemove "$ix" "$iy" click 1
find_window 20 --name '^Orbelon V0.1' >/dev/null \
  || fail "a left click on the tray icon did not bring the window back"

# "Exit" (the last item) ends the program.
open_menu || fail "the tray menu did not open a second time"
eval "$(xdotool getwindowgeometry --shell "$menu")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 10)) click 1
for _ in $(seq 200); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "Exit did not end the program"
wait "$app" || fail "program exited with an error: $(tail -5 "$work/program.log")"
echo "program e2e: ok (screenshots in $out)"

# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the whole-program scripts: a private X display with a window manager.

# use_scratch  sets up the caller's scratch: $work (removed at exit), the pids
# array (killed at exit), and fail MESSAGE, which saves the whole screen as
# $out/failure.png (when the caller has set out) and ends the script.
use_scratch() {
  work=$(mktemp -d)
  pids=()
  trap end_scratch EXIT
}
end_scratch() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
fail() {
  echo "FAIL: $*"
  [ -n "${out:-}" ] && import -window root "$out/failure.png" 2>/dev/null || true
  exit 1
}

# start_desktop SIZE  starts Xvfb (it picks a free display and writes its number
# to the fd) and openbox, exports DISPLAY, and appends both pids to the caller's
# pids array. Needs $work (a scratch folder) set by the caller.
start_desktop() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  exec 3>&-
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -1 "$work/display")"
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
}

# find_window SECONDS XDOTOOL-SEARCH-ARGS...  prints the first visible window
# that matches, waiting up to SECONDS. One `xdotool search --sync` is not enough:
# it gives up with an X error when any window (a closing menu) goes away while
# it looks, so search again until the deadline.
find_window() {
  local deadline=$((SECONDS + $1)) found
  shift
  while :; do
    found=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -1) || true
    if [ -n "$found" ]; then echo "$found"; return 0; fi
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# find_main_window SECONDS [XDOTOOL-SEARCH-ARGS...]  the program's main window:
# the largest visible window titled "Orbelon V0.1" (the tray icon's own window
# carries the same title and may be found first).
find_main_window() {
  local seconds=$1 best="" area=0 w
  shift
  find_window "$seconds" "$@" --name '^Orbelon V0.1' >/dev/null || return 1
  for w in $(xdotool search --onlyvisible "$@" --name '^Orbelon V0.1' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
    if [ $((WIDTH * HEIGHT)) -gt "$area" ]; then area=$((WIDTH * HEIGHT)); best=$w; fi
  done
  [ -n "$best" ] && echo "$best"
}

# Sourced by the whole-program scripts: a private X display with a window manager.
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

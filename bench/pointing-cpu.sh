#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CPU the Pointing window adds: the program on its own Xvfb display (openbox)
# on a simulated card, tuned; the process's CPU time over SECONDS with the
# Pointing window closed, then open (ten readings and repaints a second).
# Usage: bench/pointing-cpu.sh PROGRAM SIMULATED_CARD_DIR [SECONDS]
set -euo pipefail
program=$1
simdir=$(cd "$2" && pwd)  # a relative search path is refused by the program
seconds=${3:-30}

. "$(dirname "$0")/../tests/peers/desktop.sh"
use_scratch
start_desktop 1280x1024
sleep 1

mkdir -p "$work/config"
XDG_CONFIG_HOME="$work/config" LD_LIBRARY_PATH="$simdir" QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
app=$!
pids+=($app)
main=$(find_main_window 15)
xdotool windowmove "$main" 720 560
sleep 1
eval "$(xdotool getwindowgeometry --shell "$main")"
mx=$X; my=$Y

ticks=$(getconf CLK_TCK)
cpu() { awk '{ print $14 + $15 }' "/proc/$app/stat"; }
measure() {
  local before after
  before=$(cpu)
  sleep "$seconds"
  after=$(cpu)
  awk -v t="$((after - before))" -v hz="$ticks" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }'
}

xdotool mousemove $((mx + 494)) $((my + 266)) click 1   # Tune
sleep 2
closed=$(measure)
xdotool mousemove $((mx + 494)) $((my + 306)) click 1   # Window
find_window 10 --name '^Orbelon: Pointing$' >/dev/null
sleep 2
open=$(measure)
echo "tuned, Pointing window closed: ${closed} % of one core"
echo "tuned, Pointing window open:   ${open} % of one core"
awk -v a="$closed" -v b="$open" 'BEGIN { printf "the window adds %.2f %% of one core (goal: at most 1 %%)\n", b - a }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

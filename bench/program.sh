#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-program figures against a bare Qt Widgets window with one button, both
# Release builds, on Xvfb with a tray host and a PulseAudio null sink:
#  - start-up to a mapped window and peak RSS (interleaved runs, medians, ratios);
#  - CPU while idle (not tuned) and while tuned on a signal of 72 (two words
#    every tick), each over BENCH_SECONDS (default 60), as % of one core, the
#    median of BENCH_CPU_RUNS (default 3) interleaved runs: figures on a shared
#    or virtual machine vary severalfold from run to run;
#  - reading-to-sound: from the tuner reading to the clip's first sample at the
#    sink, and to a spoken figure's in English and German (with the time its
#    cache took to be ready and its memory).
# Usage: bench/program.sh BUILD_DIR   (scripts/bench builds it and calls this)
# ORBELON_BENCH_PROGRAM / ORBELON_BENCH_SIMDIR measure another build of the program;
# BENCH_STARTUP_ONLY=1 stops after the start-up and memory figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# A desktop has a session bus; without one libdbus would start its own for the program.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- "$0" "$@"
fi
build=$1
program=${ORBELON_BENCH_PROGRAM:-$build/orbelon}
simdir=$(readlink -f "${ORBELON_BENCH_SIMDIR:-$build/skydll/sim}")
bare=$build/bench/bench_bare_window
watch=$build/bench/bench_mapwatch
runs=${BENCH_RUNS:-9}
seconds=${BENCH_SECONDS:-60}

peers=$(mktemp -d /tmp/orbelon-bench.XXXXXX)
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  "$root/tests/peers/stop-peers.sh" "$peers" >/dev/null 2>&1 || true
  rm -rf "$peers"
}
trap cleanup EXIT
eval "$("$root/tests/peers/start-peers.sh" "$peers")"
export DISPLAY=$ORBELON_TEST_DISPLAY QT_QPA_PLATFORM=xcb
export HOME=$peers XDG_CONFIG_HOME=$peers/config
export LD_LIBRARY_PATH=$simdir

. "$root/tests/peers/desktop.sh"   # find_window
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
verdict() { awk -v v="$1" -v g="$2" 'BEGIN {print (v <= g) ? "ok" : "OVER"}'; }

echo "== start-up and memory ($runs interleaved runs each)"
: >"$peers/bare"; : >"$peers/prog"
"$watch" -- "$bare" >/dev/null 2>&1 || true   # warm the caches for both
"$watch" -- "$program" >/dev/null 2>&1 || true
for _ in $(seq "$runs"); do
  "$watch" -- "$bare" 2>/dev/null >>"$peers/bare"
  "$watch" -- "$program" 2>/dev/null >>"$peers/prog"
done
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$2" | median; }
bare_ms=$(field map_ms "$peers/bare"); prog_ms=$(field map_ms "$peers/prog")
bare_kb=$(field maxrss_kb "$peers/bare"); prog_kb=$(field maxrss_kb "$peers/prog")
r_ms=$(ratio "$prog_ms" "$bare_ms"); r_kb=$(ratio "$prog_kb" "$bare_kb")
echo "start-up to mapped window: orbelon ${prog_ms} ms, bare ${bare_ms} ms, ratio ${r_ms} (goal <= 1.2: $(verdict "$r_ms" 1.2))"
echo "peak RSS: orbelon ${prog_kb} kB, bare ${bare_kb} kB, ratio ${r_kb} (goal <= 1.2: $(verdict "$r_kb" 1.2))"
[ "${BENCH_STARTUP_ONLY:-0}" = 1 ] && exit 0

# CPU of a running process over a span: the scheduler's run time of its threads
# (nanoseconds, /proc/PID/task/*/schedstat), not the 10 ms-tick counters. Summed
# per thread: a thread that ends within the span (Qt's pooled threads do after
# 30 s idle) takes its whole run time out of a plain sum.
task_runtimes() {
  local t
  for t in /proc/"$1"/task/*; do
    printf '%s %s\n' "${t##*/}" "$(cut -d' ' -f1 "$t/schedstat" 2>/dev/null)"
  done 2>/dev/null
}
cpu_percent() {
  local pid=$1 span=$2 a b
  a=$(task_runtimes "$pid")
  sleep "$span"
  b=$(task_runtimes "$pid")
  awk -v s="$span" 'NR == FNR {was[$1] = $2; next} $2 != "" {sum += $2 - was[$1]}
    END {printf "%.3f", 100 * sum / 1e9 / s}' <(echo "$a") <(echo "$b")
}

# Run time per thread ("name=ns" words), and the difference between two such lists in ms.
thread_times() {
  local t
  for t in /proc/"$1"/task/*; do
    printf '%s=%s ' "$(tr ' ' _ <"$t/comm")/${t##*/}" "$(cut -d' ' -f1 "$t/schedstat")"
  done 2>/dev/null
}
thread_delta() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    n = split(a, x, " "); for (i = 1; i <= n; i++) { split(x[i], kv, "="); was[kv[1]] = kv[2] }
    n = split(b, y, " ")
    for (i = 1; i <= n; i++) {
      split(y[i], kv, "="); name = kv[1]; sub(/\/[0-9]+$/, "", name)
      printf "%s%s %.0f", (i > 1 ? ", " : ""), name, (kv[2] - was[kv[1]]) / 1e6
    }
  }'
}

start_program() {
  "$program" >"$peers/program.log" 2>&1 &
  app=$!
  window=$(find_main_window 20 --pid "$app")
  sleep 3
}
stop_program() { kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; app=; }

cpu_runs=${BENCH_CPU_RUNS:-3}
echo "== CPU, ${seconds} s each, ${cpu_runs} interleaved runs each, medians"
: >"$peers/idle"; : >"$peers/tuned"
for run in $(seq "$cpu_runs"); do
  unset ORBELON_SIM_SIGNAL
  start_program
  cpu_percent "$app" "$seconds" >>"$peers/idle"; echo >>"$peers/idle"
  stop_program

  export ORBELON_SIM_SIGNAL="72,0"
  start_program
  # A real click on "Tune" (synthetic key events are ignored by Qt).
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + 495)) $((Y + 287)) click 1
  sleep 4
  if ! pactl list sink-inputs 2>/dev/null | grep -q "application.process.id = \"$app\""; then
    echo "the click on Tune did not start the readout (no sound from the program); no figure" >&2
    exit 1
  fi
  before=$(thread_times "$app")
  cpu_percent "$app" "$seconds" >>"$peers/tuned"; echo >>"$peers/tuned"
  echo "  tuned run $run: $(tail -1 "$peers/tuned") %; by thread (ms): $(thread_delta "$before" "$(thread_times "$app")")"
  stop_program
done
idle=$(median <"$peers/idle"); tuned=$(median <"$peers/tuned")
echo "idle (not tuned): ${idle} % of one core (runs: $(tr '\n' ' ' <"$peers/idle"); goal <= 0.05: $(verdict "$idle" 0.05))"
echo "tuned, two words every tick: ${tuned} % of one core (runs: $(tr '\n' ' ' <"$peers/tuned"); goal <= 0.5: $(verdict "$tuned" 0.5))"

if [ -x "$build/bench/bench_reading_to_sound" ]; then
  echo "== reading to sound"
  # The program set the speakers to its start-up level; the onset is found by
  # amplitude, so measure at full level.
  pactl set-sink-volume "$ORBELON_TEST_SINK" 100% >/dev/null 2>&1 || true
  pactl set-sink-mute "$ORBELON_TEST_SINK" 0 >/dev/null 2>&1 || true
  "$build/bench/bench_reading_to_sound"
  # The same for a spoken figure from espeak-ng's cache, once it is ready:
  # English, and German with the longest figures.
  "$build/bench/bench_reading_to_sound" en
  "$build/bench/bench_reading_to_sound" de
fi

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The sound worker's CPU and wakeups under the program's load: two words every
# 3 s, the tone alone, both together, and idle; optionally with a second client
# holding the sink at 200 ms latency, as a desktop's music player would.
# Polls of the worker thread are counted with perf when it can trace syscalls.
# Usage: bench/sound-cpu.sh [SECONDS] [--second-client]
# Needs a PulseAudio server (tests/peers/start-peers.sh starts one) and the
# build of bench_sound_load (cmake -DORBELON_BENCH=ON; target bench_sound_load).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORBELON_BUILD_DIR:-$root/build}
seconds=${1:-30}
program=$build/bench/bench_sound_load
[ -x "$program" ] || { echo "build bench_sound_load first ($program)" >&2; exit 1; }

client=
if [ "${2:-}" = --second-client ]; then
  pacat --latency-msec=200 --raw --format=s16le --rate=44100 --channels=2 </dev/zero &
  client=$!
  trap 'kill $client 2>/dev/null || true' EXIT
  sleep 1
fi

for mode in voice tone both idle; do
  echo "== $mode, ${seconds} s"
  if perf list 2>/dev/null | grep -q 'syscalls:sys_enter_poll '; then
    data=$(mktemp)
    perf record -q -e syscalls:sys_enter_poll -o "$data" -- "$program" --mode "$mode" --seconds "$seconds"
    echo "  polls per thread (count, thread id):"
    perf script -i "$data" -F tid 2>/dev/null | sort | uniq -c | sort -rn | sed 's/^/   /'
    rm -f "$data"
  else
    "$program" --mode "$mode" --seconds "$seconds"
  fi
done

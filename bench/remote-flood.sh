#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The web readout under a connection flood without the token from 200 loopback
# addresses: the readings' largest gap at a follower, the server's RSS before,
# during and after, and a token holder's answer times. Release build in
# build-bench/ (or $ORBELON_BENCH_BUILD_DIR). ORBELON_FLOOD_SECONDS (15) and
# ORBELON_FLOOD_THREADS (2) set the flood's length and weight.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORBELON_BENCH_BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORBELON_TESTS=OFF -DORBELON_BENCH=ON >/dev/null
cmake --build "$build" --target bench_remote_flood -j2 >/dev/null
"$build/bench/bench_remote_flood" --seconds "${ORBELON_FLOOD_SECONDS:-15}" --threads "${ORBELON_FLOOD_THREADS:-2}" \
  --addresses 200 2> >(grep -v -e '^orbelon\.remote' -e XDG_RUNTIME_DIR >&2)

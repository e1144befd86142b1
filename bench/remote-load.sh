#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The web readout under load: server CPU with 0 and 20 WebSocket followers at
# 10 readings a second, publish-to-follower time, and publish-to-page time in
# headless chromium. Release build in build-bench/ (or $ORBELON_BENCH_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORBELON_BENCH_BUILD_DIR:-$root/build-bench}
seconds=${ORBELON_BENCH_SECONDS:-20}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORBELON_TESTS=OFF -DORBELON_BENCH=ON >/dev/null
cmake --build "$build" --target bench_remote_load -j2 >/dev/null
"$build/bench/bench_remote_load" --seconds "$seconds" --clients 20
"$build/bench/bench_remote_load" --browser --seconds "$seconds"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command with a PulseAudio server and null sink of its own, so that
# suites which play, record or set the speakers' volume can run side by side
# without hearing each other:
#   own-sink.sh COMMAND [ARGS...]
# The sink has the name the shared one has (ORBELON_TEST_SINK); ALSA's
# "default", pactl and parec reach it through XDG_RUNTIME_DIR. Where PulseAudio
# is not installed the command runs as it is (its sound suites then skip); one
# that does not start fails the command.
set -uo pipefail
command -v pulseaudio >/dev/null || exec "$@"
dir=$(mktemp -d "${TMPDIR:-/tmp}/orbelon-sink.XXXXXX")
chmod 700 "$dir"
export XDG_RUNTIME_DIR=$dir
sink=orbelon_null
stop() {
  pulseaudio --kill >/dev/null 2>&1
  for _ in $(seq 50); do [ -e "$dir/pulse/pid" ] || break; sleep 0.05; done
  rm -rf "$dir"
}
trap stop EXIT
# Off the session bus: a PulseAudio that finds another one's name there exits.
env -u DBUS_SESSION_BUS_ADDRESS pulseaudio -D --exit-idle-time=-1 -n --disallow-exit --use-pid-file=yes \
  --load="module-null-sink sink_name=$sink rate=44100" \
  --load=module-native-protocol-unix >"$dir/pulse.log" 2>&1
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
if ! pactl set-default-sink "$sink" >/dev/null 2>&1; then
  echo "own-sink.sh: PulseAudio did not start: $(cat "$dir/pulse.log")" >&2
  exit 1
fi
export ORBELON_TEST_SINK=$sink
"$@"

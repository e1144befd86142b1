#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the voice clips in resources/voice/ from espeak-ng's Turkish voice and the
# default alert from sox, then checks every clip's header.
#   make-clips.sh          make all clips, then check them
#   make-clips.sh --check  only check the clips already there
# Clip format: RIFF WAVE, an 18-byte "fmt " chunk (PCM, mono, 44100 Hz, 16 bits,
# extra size 0) and the "data" chunk right after it: a 46-byte header.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/resources/voice

# Clip name (the number word as the program spells it) and the Turkish text spoken.
clips=(
  "BIR:bir" "IKI:iki" "UC:üç" "DORT:dört" "BES:beş" "ALTI:altı" "YEDI:yedi" "SEKIZ:sekiz" "DOKUZ:dokuz"
  "ON:on" "YIRMI:yirmi" "OTUZ:otuz" "KIRK:kırk" "ELLI:elli" "ATMIS:altmış" "YETMIS:yetmiş"
  "SEKSEN:seksen" "DOKSAN:doksan"
)
alert=alert

le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }

# Wraps raw s16le mono 44100 Hz samples in the 46-byte header.
write_clip() { # raw-file wav-file
  local n
  n=$(stat -c %s "$1")
  {
    printf RIFF; le32 $((38 + n)); printf WAVE
    printf 'fmt '; le32 18; le16 1; le16 1; le32 44100; le32 88200; le16 2; le16 16; le16 0
    printf data; le32 "$n"
    cat "$1"
  } >"$2"
}

u16() { od -An --endian=little -tu2 -j "$2" -N 2 "$1" | tr -d ' '; }
u32() { od -An --endian=little -tu4 -j "$2" -N 4 "$1" | tr -d ' '; }
tag() { dd if="$1" bs=1 skip="$2" count=4 status=none; }

check_clip() { # wav-file
  local f=$1 size bad=""
  [ -f "$f" ] || { echo "$f: missing" >&2; return 1; }
  size=$(stat -c %s "$f")
  [ "$size" -gt 46 ] || bad="too short"
  [ "$(tag "$f" 0)" = RIFF ] || bad="$bad no RIFF"
  [ "$(u32 "$f" 4)" = $((size - 8)) ] || bad="$bad RIFF size"
  [ "$(tag "$f" 8)" = WAVE ] || bad="$bad no WAVE"
  [ "$(tag "$f" 12)" = "fmt " ] || bad="$bad no fmt"
  [ "$(u32 "$f" 16)" = 18 ] || bad="$bad fmt size"
  [ "$(u16 "$f" 20)" = 1 ] || bad="$bad not PCM"
  [ "$(u16 "$f" 22)" = 1 ] || bad="$bad not mono"
  [ "$(u32 "$f" 24)" = 44100 ] || bad="$bad rate"
  [ "$(u32 "$f" 28)" = 88200 ] || bad="$bad byte rate"
  [ "$(u16 "$f" 32)" = 2 ] || bad="$bad block align"
  [ "$(u16 "$f" 34)" = 16 ] || bad="$bad bits"
  [ "$(u16 "$f" 36)" = 0 ] || bad="$bad extra size"
  [ "$(tag "$f" 38)" = data ] || bad="$bad no data"
  [ "$(u32 "$f" 42)" = $((size - 46)) ] || bad="$bad data size"
  if [ -n "$bad" ]; then
    echo "$f: bad header:$bad" >&2
    return 1
  fi
  printf '%-8s %6d data bytes %5d ms\n' "$(basename "$f" .wav)" $((size - 46)) $(((size - 46) * 1000 / 88200))
}

if [ "${1:-}" != --check ]; then
  for tool in espeak-ng sox; do
    command -v "$tool" >/dev/null || { echo "$tool is needed to make the clips" >&2; exit 1; }
  done
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$out"
  for c in "${clips[@]}"; do
    name=${c%%:*} text=${c#*:}
    # -z drops the pause espeak-ng puts after a sentence; sox trims what silence is left
    # at either end, evens out the loudness and avoids a click at the cut.
    espeak-ng -v tr -z -s 150 -w "$tmp/voice.wav" "$text"
    sox -D "$tmp/voice.wav" -r 44100 -c 1 -b 16 -e signed-integer -t raw "$tmp/clip.raw" \
      silence 1 0.002 -50d reverse silence 1 0.002 -50d fade 0.01 reverse fade 0.003 gain -n -3
    write_clip "$tmp/clip.raw" "$out/$name.wav"
  done
  # The default alert: two short falling tones.
  sox -D -n -r 44100 -c 1 -b 16 -e signed-integer -t raw "$tmp/a.raw" synth 0.14 sine 988 fade 0.005 0 0.02 gain -6
  sox -D -n -r 44100 -c 1 -b 16 -e signed-integer -t raw "$tmp/b.raw" synth 0.22 sine 784 fade 0.005 0 0.03 gain -6
  cat "$tmp/a.raw" "$tmp/b.raw" >"$tmp/alert.raw"
  write_clip "$tmp/alert.raw" "$out/$alert.wav"
fi

status=0
for c in "${clips[@]}" "$alert:"; do
  check_clip "$out/${c%%:*}.wav" || status=1
done
exit $status

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the manual pages as installed (gzipped) against the program:
#   manpages.sh ORBELON PAGE.1.gz...
# Each page renders with man(1) without a warning at 80 columns; every option
# that "orbelon --help" lists (long and short form) has an entry under OPTIONS
# and an example command line using it; OPTIONS has no entry for an option the
# program does not have; a command shown under EXAMPLES with its output
# ("$ orbelon ...") prints that output; no clause of six words or more is said
# twice (a line an edit left behind).
set -euo pipefail
program=$1
shift
fail() { echo "FAIL: $*"; exit 1; }
command -v man >/dev/null || fail "no man (package man-db)"

help=$("$program" --help) || fail "$program --help"
# The option column: the lines that start with blanks and a dash, up to the
# description (two blanks or more); one line an option, its names ("-h --help").
names=$(sed -n 's/^ \{1,\}\(-[^ ].*\)$/\1/p' <<<"$help" | sed 's/  .*//' \
  | while IFS= read -r column; do grep -o -- '--\?[a-z][a-z-]*' <<<"$column" | paste -sd ' '; done)
options=$(tr ' ' '\n' <<<"$names" | sort -u)
[ -n "$options" ] || fail "no options found in --help:
$help"
grep -qx -- --help <<<"$options" || fail "--help does not list itself:
$help"

for page in "$@"; do
  name=$(basename "$page" .1.gz)
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "$name: man -l failed: $warnings"
  [ -z "$warnings" ] || fail "$name: warnings from man:
$warnings"
  # Wide enough that no line is broken; man writes plain text to a pipe.
  text=$(LC_ALL=C.UTF-8 MANWIDTH=400 man -l "$page" 2>/dev/null)
  repeated=$(tr '\n' ' ' <<<"$text" | tr -s ' ' | sed 's/[.,;:!?] /\n/g' | sed 's/^ *//; s/ *$//' \
    | awk 'NF >= 6' | tr '[:upper:]' '[:lower:]' | sort | uniq -d)
  [ -z "$repeated" ] || fail "$name: said twice:
$repeated"
  section=$(awk '/^[A-Z]/ { inside = ($0 == "OPTIONS") } inside' <<<"$text")
  [ -n "$section" ] || fail "$name: no OPTIONS section"
  # Entry headings sit at the section's first indent and start with a dash.
  indent=$(sed -n '2,$ { /^ \{1,\}[^ ]/ { s/[^ ].*//; p; q } }' <<<"$section")
  headings=$(grep -- "^${indent}-" <<<"$section" | sed 's/^ *//')
  listed=$(grep -o -- '--\?[a-z][a-z-]*' <<<"$(sed 's/ [A-Z,]\{1,\}$//; s/ [A-Z]\{1,\},//g' <<<"$headings")" | sort -u)
  for option in $options; do
    grep -qx -- "$option" <<<"$listed" || fail "$name: option $option of --help has no entry under OPTIONS"
  done
  # An example of each option, in either of its forms.
  while IFS= read -r forms; do
    grep -qE -- "^ +$name( [^ ]+)* (${forms// /|})( |\$)" <<<"$section" \
      || fail "$name: no example command line with ${forms// / or } under OPTIONS"
  done <<<"$names"
  for option in $listed; do
    grep -qx -- "$option" <<<"$options" || fail "$name: OPTIONS has $option, which --help does not list"
  done
  examples=$(awk '/^[A-Z]/ { inside = ($0 == "EXAMPLES") } inside' <<<"$text")
  while IFS= read -r command; do
    shown=$(awk -v c="$command" '$0 == c { on = 1; next } on && /^ *(\$|$)/ { exit } on' <<<"$examples" | sed 's/^ *//')
    arguments=${command#*\$ orbelon }
    actual=$("$program" $arguments 2>&1) || fail "$name: the example '$arguments' failed: $actual"
    [ "$actual" = "$shown" ] || fail "$name: the example '$arguments' prints
$actual
and the page shows
$shown"
  done < <(grep -E '^ +\$ orbelon ' <<<"$examples" || true)
  echo "$name: $(wc -l <<<"$names") options, each with an entry and an example; no warnings"
done
echo "manual pages: ok"

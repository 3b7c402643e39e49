#!/usr/bin/env bash
# Times the real program's start with a large document, from outside: under
# Xvfb, from launch until its window is mapped with the document's title and
# then until it answers input (the "&Zobrazit" menu opens on Alt+Z).
# The document: 1,000 groups of 100 pages, 1 KB of text each (about 100 MB).
# When the build has bench/folion_floor_window, the floor runs alternately
# with the builds: a bare Qt window with the same kind of widgets that reads
# the document's file with one read into fresh memory.
# Usage: scripts/startup-time.sh [build folder] [runs] [other build folder]
#   (default: build/release 5, none)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${2:-5}"
source scripts/timing-setup.sh "${1:-build/release}"

mkdir -p "$work/big" "$work/small"
timing_document notebook "$work/big/Velký.fld" --tag
# The same start with a document of one page: what the program costs anyway.
echo '{"groups": [{"name": "Skupina 1", "pages": [{"name": "Strana 1", "text": ""}]}]}' \
  | "$tool" import - "$work/small/Velký.fld"
cat "$work/big/Velký.fld" >/dev/null  # every run reads it from the page cache

run_script <<'RUN'
# One start: prints the two times in milliseconds.
time_start "$1" "$2"
stop_program
echo "$shown $answered"
RUN

# A second build (the one before a change) runs alternately with the first,
# pinned to the same cores (FOLION_CORES, default 10-13) with it.
timing_builds "${3:-}"
timing_floor floor '--read "$1"'
[ "${#builds[@]}" -gt 1 ] && pin=(taskset -c "$cores")
one_start() {
  local r
  r=$(on_screen "${builds[$2]}" "$work/$kind/Velký.fld")
  echo "$1    $r    ${builds[$2]}"
  results[$2]+="$r"$'\n'
}
for kind in small big; do
  echo "== $kind document: $(stat -c %s "$work/$kind/Velký.fld") bytes"
  echo "run  shown_ms  answers_ms"
  declare -A results=()
  alternate "$runs" one_start
  for b in "${!builds[@]}"; do
    echo "${builds[$b]}"
    printf '%s' "${results[$b]}" | middle_row 2 | awk '{print "median: shown " $1 " ms, answers " $2 " ms"}'
  done
  unset results
done

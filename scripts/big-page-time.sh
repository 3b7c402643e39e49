#!/usr/bin/env bash
# Times the real program opening a document whose one page holds 200 MiB of
# text, from outside as scripts/startup-time.sh does: under Xvfb, from launch
# until the window is mapped with the document's caption ("shown"), and until
# it handles a real Alt+Z ("answers": the page's text is in the box by then).
# The same start with an empty page is printed beside it, and, when a second
# build is given, both builds run alternately on the same cores. Then, once
# the program has been idle for half a second (every slice is in the box),
# the time until then ("settled") and the peak resident size. When the build
# has bench/folion_floor_window, two floors run alternately with the builds:
# a bare Qt window whose text box, set up as the program's, takes the same
# text at once, and the same also holding the document's file in memory.
# Usage: scripts/big-page-time.sh [build folder] [other build folder] [runs]
#   (default: build/release, none, 3; the cores: FOLION_CORES, default 10-13)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${3:-3}"
other="${2:-}"
source scripts/timing-setup.sh "${1:-build/release}"
mebibytes="${FOLION_PAGE_MIB:-200}"

mkdir -p "$work/big" "$work/small"
timing_document page "$work/big/Velký.fld" "$mebibytes" --text "$work/page.txt"
echo '{"groups": [{"name": "Skupina", "pages": [{"name": "Strana", "text": ""}]}]}' \
  | "$tool" import - "$work/small/Velký.fld"
cat "$work/big/Velký.fld" >/dev/null

run_script <<'RUN'
# One start: prints the two times in milliseconds and the peak resident
# size, then the time until the program is idle and the peak by then.
begun=$(now)
time_start "$1" "$2"
peak=$(awk '/VmHWM/ {print int($2 / 1024)}' "/proc/$pid/status")
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(cpu)
busy=$(now)
while sleep 0.5; do
  after=$(cpu)
  [ "$after" = "$before" ] && break
  before=$after
  busy=$(now)
done
whole=$(awk '/VmHWM/ {print int($2 / 1024)}' "/proc/$pid/status")
stop_program
echo "$shown $answered $peak $(((busy - begun) / 1000000)) $whole"
RUN

timing_builds "$other"
# With the empty page, the floors' box stays empty too.
text='--text "$(case "$1" in */small/*) echo /dev/null ;; *) echo '"$work/page.txt"' ;; esac)"'
timing_floor floor-box "$text"
timing_floor floor-held "--read \"\$1\" $text"
pin=(taskset -c "$cores")
one_start() {
  local r
  r=$(on_screen "${builds[$2]}" "$work/$kind/Velký.fld")
  echo "build $2 run $1: shown_ms answers_ms peak_MiB settled_ms settled_peak_MiB = $r"
  results[$2]+="$r"$'\n'
}
for kind in small big; do
  echo "== $kind document: $(stat -c %s "$work/$kind/Velký.fld") bytes"
  declare -A results=()
  alternate "$runs" one_start
  for b in "${!builds[@]}"; do
    printf '%s' "${results[$b]}" | middle_row 2 | awk -v b="$b" -v p="${builds[$b]}" \
      '{print "median build " b " (" p "): shown " $1 " ms, answers " $2 " ms, peak " $3 " MiB, settled " $4 " ms, peak " $5 " MiB"}'
  done
  unset results
done

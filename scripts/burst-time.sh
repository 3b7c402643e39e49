#!/usr/bin/env bash
# Times a burst of keys in the real program from outside: under Xvfb, a
# document with one page of 10 MiB, the caret put near the page's top by a
# click; 50 letters are sent at once (xdotool, no delay between them) and
# Alt+Z right after; the clock stops when the "&Zobrazit" menu appears, so
# the letters have been handled by then. The same with Alt+Z alone gives what
# answering costs anyway; the difference of the medians is the burst's.
# With a second build, both run alternately on the same cores. When the
# build has bench/folion_floor_window, the floor runs alternately with them:
# a bare Qt window whose text box, set up as the program's, holds the same
# text.
# Usage: scripts/burst-time.sh [build folder] [other build folder] [runs]
#   (default: build/release, none, 7; the cores: FOLION_CORES, default 10-13)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${3:-7}"
other="${2:-}"
source scripts/timing-setup.sh "${1:-build/release}"

timing_document page "$work/Velký.fld" 10 --text "$work/page.txt"

run_script <<'RUN'
# One start: the page shown, a click into the text, then the keys; prints the
# milliseconds from the first key sent to the menu's window.
program=$1 document=$2 letters=$3
# A state folder of its own: the letters the run before typed are no journal
# to offer back.
XDG_STATE_HOME=$(mktemp -d)
export XDG_STATE_HOME
start_program "$program" "$document" 2>>"${FOLION_LOG:-/dev/null}"
trap 'stop_program; rm -rf "$XDG_STATE_HOME"' EXIT
wait_window 0.01
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool windowfocus "$window" 2>/dev/null
xdotool mousemove --window "$window" $((WIDTH * 7 / 10)) $((HEIGHT / 4)) click 1
sleep 1  # the page laid out, the click handled
start=$(now)
[ -n "$letters" ] && xdotool type --delay 0 "$letters"
xdotool key alt+z
wait_menu 0.002 60
answered=$(now)
stop_program
echo "$(( (answered - start) / 1000000 ))"
RUN

letters=abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwx
timing_builds "$other"
timing_floor floor "--text $work/page.txt"
pin=(taskset -c "$cores")
declare -A times=()
one_start() {
  local what keys
  for what in burst none; do
    keys=""
    [ "$what" = burst ] && keys=$letters
    times[$2,$what]+="$(on_screen "${builds[$2]}" "$work/Velký.fld" "$keys")"$'\n'
  done
}
alternate "$runs" one_start
for b in "${!builds[@]}"; do
  burst=$(printf '%s' "${times[$b,burst]}" | median)
  none=$(printf '%s' "${times[$b,none]}" | median)
  echo "build $b (${builds[$b]}): 50 letters + Alt+Z ${burst} ms, Alt+Z alone ${none} ms, the burst $((burst - none)) ms (medians of $runs)"
done

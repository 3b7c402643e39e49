#!/usr/bin/env bash
# Times the results panel of the real program from outside, as the start is
# timed (scripts/startup-time.sh): under Xvfb, with a large document, the
# panel open and "xylofon" typed, a real key press "u" completes the word and
# Alt+Z follows at once; the clock stops when the "&Zobrazit" menu's window
# appears, so everything queued before it (the keystroke, the first slice of
# the search and the paint of the first rows) has been handled by then. The
# same with a key that does not change the pattern (Right, with the caret
# already at the end) gives what answering costs anyway; the difference is
# the keystroke's own work.
# The document: 1,000 groups of 100 pages, 1 KB of text each (about 100 MB),
# "xylofonů" in every tenth page.
# Usage: scripts/search-time.sh [build folder] [runs]   (default: build/release 7)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${2:-7}"
source scripts/timing-setup.sh "${1:-build/release}"

mkdir -p "$work/big"
timing_document notebook "$work/big/Velký.fld" --mark xylofonů 500 10
cat "$work/big/Velký.fld" >/dev/null

run_script <<'RUN'
# One start: prints the time to answer after Right and after "u", in ms.
program=$1 document=$2
start_program "$program" "$document"
wait_window 0.01
xdotool windowfocus "$window" 2>/dev/null
sleep 1
xdotool key ctrl+shift+f
sleep 0.5
xdotool type --delay 20 xylofon
sleep 1.5
# The time from a key press until the menu after it opens.
answer() {
  local start
  start=$(now)
  xdotool key "$1" alt+z
  wait_menu 0.002
  echo $(( ($(now) - start) / 1000000 ))
  xdotool key Escape
  sleep 1.5  # the rest of the search streams in
}
base=$(answer Right)
typed=$(answer u)
stop_program
echo "$base $typed"
RUN

echo "== $(stat -c %s "$work/big/Velký.fld") bytes"
echo "run  right_ms  u_ms"
results=()
timing_builds ""
one_start() {
  local r
  r=$(on_screen "${builds[$2]}" "$work/big/Velký.fld")
  echo "$1    $r"
  results+=("$r")
}
alternate "$runs" one_start
base=$(printf '%s\n' "${results[@]}" | awk '{print $1}' | median)
typed=$(printf '%s\n' "${results[@]}" | awk '{print $2}' | median)
difference=$(printf '%s\n' "${results[@]}" | awk '{print $2 - $1}' | median)
echo "median: answers after Right ${base} ms, after u ${typed} ms, difference ${difference} ms"

#!/usr/bin/env bash
# Times a burst of keys in the real program from outside: under Xvfb, a
# document with one page of 10 MiB, the caret put near the page's top by a
# click; 50 letters are sent at once (xdotool, no delay between them) and
# Alt+Z right after; the clock stops when the "&Zobrazit" menu appears, so
# the letters have been handled by then. The same with Alt+Z alone gives what
# answering costs anyway; the difference of the medians is the burst's.
# With a second build, both run alternately on the same cores. When the
# build has bench/folion_floor_window, the floor runs alternately with them:
# a bare Qt window whose plain text box holds the same text.
# Usage: scripts/burst-time.sh [build folder] [other build folder] [runs]
#   (default: build/release, none, 7; the cores: FOLION_CORES, default 10-13)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${3:-7}"
other="${2:-}"
source scripts/timing-setup.sh "${1:-build/release}"
cores="${FOLION_CORES:-10-13}"

python3 - "$work/page.json" "$work/page.txt" <<'PY'
import json, sys
line = "Příliš žluťoučký kůň úpěl ďábelské ódy; zápis číslo {:07d}.\r\n"
size = 10 << 20
with open(sys.argv[1], "w", encoding="utf-8") as out:
    out.write('{"currentGroup": 0, "currentItem": 0, "groups": [{"name": "Skupina", '
              '"expanded": true, "text": "", "pages": [{"name": "Dlouhá", "text": "')
    written, n = 0, 0
    while written < size:
        text = line.format(n)
        out.write(json.dumps(text, ensure_ascii=False)[1:-1])
        written += len(text.encode("cp1250"))
        n += 1
    out.write('"}]}]}\n')
with open(sys.argv[2], "w", encoding="utf-8") as out:
    for i in range(n):
        out.write(line.format(i).replace("\r\n", "\n"))
PY
"$tool" import "$work/page.json" "$work/Velký.fld"
rm "$work/page.json"

cat >"$work/run.sh" <<'RUN'
#!/usr/bin/env bash
# One start: the page shown, a click into the text, then the keys; prints the
# milliseconds from the first key sent to the menu's window.
set -euo pipefail
program=$1 document=$2 letters=$3
now() { date +%s%N; }
# A state folder of its own: the letters the run before typed are no journal
# to offer back.
XDG_STATE_HOME=$(mktemp -d)
export XDG_STATE_HOME
trap 'rm -rf "$XDG_STATE_HOME"' EXIT
"$program" "$document" 2>>"${FOLION_LOG:-/dev/null}" &
pid=$!
window=""
while [ -z "$window" ]; do
  window=$(xdotool search --onlyvisible --name "^Velký - Folion$" 2>/dev/null | head -n1 || true)
  [ -n "$window" ] || sleep 0.01
done
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool windowfocus "$window" 2>/dev/null
xdotool mousemove --window "$window" $((WIDTH * 7 / 10)) $((HEIGHT / 4)) click 1
sleep 1  # the page laid out, the click handled
start=$(now)
[ -n "$letters" ] && xdotool type --delay 0 "$letters"
xdotool key alt+z
deadline=$(( $(now) + 60000000000 ))
while [ "$(xdotool search --onlyvisible --class "Folion" 2>/dev/null | grep -cv "^$window$")" -eq 0 ]; do
  if [ "$(now)" -gt "$deadline" ]; then kill "$pid"; echo "no menu within a minute" >&2; exit 1; fi
  sleep 0.002
done
answered=$(now)
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "$(( (answered - start) / 1000000 ))"
RUN
chmod +x "$work/run.sh"

letters=abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwx
builds=("$program")
[ -n "$other" ] && builds+=("$(realpath "$other/src/shell/folion")")
floor=$(realpath "${1:-build/release}/bench/folion_floor_window" 2>/dev/null || true)
if [ -x "$floor" ]; then
  printf '#!/bin/sh\nexec "%s" --text "%s"\n' "$floor" "$work/page.txt" >"$work/floor"
  chmod +x "$work/floor"
  builds+=("$work/floor")
fi
declare -A times=()
for i in $(seq "$runs"); do
  for b in "${!builds[@]}"; do
    for what in burst none; do
      keys=""
      [ "$what" = burst ] && keys=$letters
      r=$(taskset -c "$cores" xvfb-run -a -s '-screen 0 1280x900x24' "$work/run.sh" "${builds[$b]}" \
            "$work/Velký.fld" "$keys" 2>/dev/null)
      times[$b,$what]+="$r"$'\n'
    done
  done
done
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for b in "${!builds[@]}"; do
  burst=$(printf '%s' "${times[$b,burst]}" | median)
  none=$(printf '%s' "${times[$b,none]}" | median)
  echo "build $b (${builds[$b]}): 50 letters + Alt+Z ${burst} ms, Alt+Z alone ${none} ms, the burst $((burst - none)) ms (medians of $runs)"
done

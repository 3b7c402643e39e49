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

python3 - "$work/Velký.json" <<'PY'
import json, sys
line = "Příliš žluťoučký kůň úpěl ďábelské ódy; zápis číslo {:07d}.\r\n"
with open(sys.argv[1], "w", encoding="utf-8") as out:
    out.write('{"currentGroup": 0, "currentItem": 0, "groups": [')
    for g in range(1000):
        pages = []
        for p in range(100):
            n = g * 100 + p
            text = "".join(line.format(n) for _ in range(16))[:1024]
            if n % 10 == 0:
                text = text[:500] + "xylofonů" + text[508:]
            pages.append({"name": f"Stránka {p + 1}", "text": text})
        group = {"name": f"Skupina {g + 1}", "expanded": g < 3, "text": "", "pages": pages}
        out.write(("," if g else "") + json.dumps(group, ensure_ascii=False))
    out.write("]}\n")
PY
mkdir -p "$work/big"
"$tool" import "$work/Velký.json" "$work/big/Velký.fld"
rm "$work/Velký.json"
cat "$work/big/Velký.fld" >/dev/null

cat >"$work/run.sh" <<'RUN'
#!/usr/bin/env bash
# One start: prints the time to answer after Right and after "u", in ms.
set -euo pipefail
program=$1 document=$2
now() { date +%s%N; }
"$program" "$document" &
pid=$!
window=""
while [ -z "$window" ]; do
  window=$(xdotool search --onlyvisible --name "^Velký - Folion$" 2>/dev/null | head -n1 || true)
  [ -n "$window" ] || sleep 0.01
done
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
  while [ "$(xdotool search --onlyvisible --class "Folion" 2>/dev/null | grep -cv "^$window$")" -eq 0 ]; do
    sleep 0.002
  done
  echo $(( ($(now) - start) / 1000000 ))
  xdotool key Escape
  sleep 1.5  # the rest of the search streams in
}
base=$(answer Right)
typed=$(answer u)
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "$base $typed"
RUN
chmod +x "$work/run.sh"

echo "== $(stat -c %s "$work/big/Velký.fld") bytes"
echo "run  right_ms  u_ms"
results=()
for i in $(seq "$runs"); do
  r=$(xvfb-run -a -s '-screen 0 1280x900x24' "$work/run.sh" "$program" "$work/big/Velký.fld" 2>/dev/null)
  echo "$i    $r"
  results+=("$r")
done
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
base=$(printf '%s\n' "${results[@]}" | awk '{print $1}' | median)
typed=$(printf '%s\n' "${results[@]}" | awk '{print $2}' | median)
difference=$(printf '%s\n' "${results[@]}" | awk '{print $2 - $1}' | median)
echo "median: answers after Right ${base} ms, after u ${typed} ms, difference ${difference} ms"

#!/usr/bin/env bash
# Times the real program's start with a large document, from outside: under
# Xvfb, from launch until its window is mapped with the document's title and
# then until it answers input (the "&Zobrazit" menu opens on Alt+Z).
# The document: 1,000 groups of 100 pages, 1 KB of text each (about 100 MB).
# Usage: scripts/startup-time.sh [build folder] [runs] [other build folder]
#   (default: build/release 5, none)
# When the build has bench/folion_floor_window, the floor runs alternately
# with the builds: a bare Qt window with the same kind of widgets that reads
# the document's file with one read into fresh memory.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${2:-5}"
source scripts/timing-setup.sh "${1:-build/release}"

python3 - "$work/Velký.json" <<'PY'
import json, sys
line = "Příliš žluťoučký kůň úpěl ďábelské ódy; zápis číslo {:07d}.\r\n"
with open(sys.argv[1], "w", encoding="utf-8") as out:
    out.write('{"currentGroup": 0, "currentItem": 0, "groups": [')
    for g in range(1000):
        pages = []
        for p in range(100):
            text = "".join(line.format(g * 100 + p) for _ in range(16))[:1024]
            pages.append({"name": f"Stránka {p + 1}", "text": text})
        group = {"name": f"Skupina {g + 1}", "expanded": g < 3, "tag": g % 6,
                 "text": "", "pages": pages}
        out.write(("," if g else "") + json.dumps(group, ensure_ascii=False))
    out.write("]}\n")
PY
mkdir -p "$work/big" "$work/small"
"$tool" import "$work/Velký.json" "$work/big/Velký.fld"
rm "$work/Velký.json"
# The same start with a document of one page: what the program costs anyway.
echo '{"groups": [{"name": "Skupina 1", "pages": [{"name": "Strana 1", "text": ""}]}]}' \
  | "$tool" import - "$work/small/Velký.fld"
cat "$work/big/Velký.fld" >/dev/null  # every run reads it from the page cache

cat >"$work/run.sh" <<'RUN'
#!/usr/bin/env bash
# One start: prints the two times in milliseconds.
set -euo pipefail
program=$1 document=$2
now() { date +%s%N; }
start=$(now)
"$program" "$document" &
pid=$!
window=""
while [ -z "$window" ]; do
  window=$(xdotool search --onlyvisible --name "^Velký - Folion$" 2>/dev/null | head -n1 || true)
  [ -n "$window" ] || sleep 0.005
done
shown=$(now)
# Real key presses (XTEST) to the focused window; the menu opens only once
# the program handles its events.
xdotool windowfocus "$window" 2>/dev/null
xdotool key alt+z
while [ "$(xdotool search --onlyvisible --class "Folion" 2>/dev/null | grep -cv "^$window$")" -eq 0 ]; do
  sleep 0.005
done
answered=$(now)
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "$(( (shown - start) / 1000000 )) $(( (answered - start) / 1000000 ))"
RUN
chmod +x "$work/run.sh"

median() { sort -n -k2 | awk '{a[NR]=$2; s[NR]=$1} END {m=int((NR+1)/2); print "median: shown " s[m] " ms, answers " a[m] " ms"}'; }
# A second build (the one before a change) runs alternately with the first,
# pinned to the same cores (FOLION_CORES, default 10-13) with it.
builds=("$program")
[ -n "${3:-}" ] && builds+=("$(realpath "$3/src/shell/folion")")
floor=$(realpath "${1:-build/release}/bench/folion_floor_window" 2>/dev/null || true)
if [ -x "$floor" ]; then
  printf '#!/bin/sh\nexec "%s" --read "$1"\n' "$floor" >"$work/floor"
  chmod +x "$work/floor"
  builds+=("$work/floor")
fi
pin=()
[ "${#builds[@]}" -gt 1 ] && pin=(taskset -c "${FOLION_CORES:-10-13}")
for kind in small big; do
  echo "== $kind document: $(stat -c %s "$work/$kind/Velký.fld") bytes"
  echo "run  shown_ms  answers_ms"
  declare -A results=()
  for i in $(seq "$runs"); do
    for b in "${!builds[@]}"; do
      r=$("${pin[@]}" xvfb-run -a -s '-screen 0 1280x900x24' "$work/run.sh" "${builds[$b]}" \
            "$work/$kind/Velký.fld" 2>/dev/null)
      echo "$i    $r    ${builds[$b]}"
      results[$b]+="$r"$'\n'
    done
  done
  for b in "${!builds[@]}"; do
    echo "${builds[$b]}"
    printf '%s' "${results[$b]}" | median
  done
  unset results
done

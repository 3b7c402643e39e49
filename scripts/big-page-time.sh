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
# a bare Qt window whose plain text box takes the same text at once, and the
# same also holding the document's file read into memory.
# Usage: scripts/big-page-time.sh [build folder] [other build folder] [runs]
#   (default: build/release, none, 3; the cores: FOLION_CORES, default 10-13)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${3:-3}"
other="${2:-}"
source scripts/timing-setup.sh "${1:-build/release}"
cores="${FOLION_CORES:-10-13}"
mebibytes="${FOLION_PAGE_MIB:-200}"

mkdir -p "$work/big" "$work/small"
python3 - "$work/page.json" "$mebibytes" "$work/page.txt" <<'PY'
import json, sys
line = "Příliš žluťoučký kůň úpěl ďábelské ódy; zápis číslo {:07d}.\r\n"
size = int(sys.argv[2]) << 20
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
with open(sys.argv[3], "w", encoding="utf-8") as out:
    for i in range(n):
        out.write(line.format(i).replace("\r\n", "\n"))
PY
"$tool" import "$work/page.json" "$work/big/Velký.fld"
rm "$work/page.json"
echo '{"groups": [{"name": "Skupina", "pages": [{"name": "Strana", "text": ""}]}]}' \
  | "$tool" import - "$work/small/Velký.fld"
cat "$work/big/Velký.fld" >/dev/null

cat >"$work/run.sh" <<'RUN'
#!/usr/bin/env bash
# One start: prints the two times in milliseconds and the peak resident size.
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
xdotool windowfocus "$window" 2>/dev/null
xdotool key alt+z
while [ "$(xdotool search --onlyvisible --class "Folion" 2>/dev/null | grep -cv "^$window$")" -eq 0 ]; do
  sleep 0.005
done
answered=$(now)
peak=$(awk '/VmHWM/ {print int($2 / 1024)}' "/proc/$pid/status")
# Settled: no CPU time used over half a second.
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
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "$(( (shown - start) / 1000000 )) $(( (answered - start) / 1000000 )) $peak $(( (busy - start) / 1000000 )) $whole"
RUN
chmod +x "$work/run.sh"

builds=("$program")
[ -n "$other" ] && builds+=("$(realpath "$other/src/shell/folion")")
floor=$(realpath "${1:-build/release}/bench/folion_floor_window" 2>/dev/null || true)
if [ -x "$floor" ]; then
  # With the empty page, the floors' box stays empty too.
  for held in box held; do
    read_file=""
    [ "$held" = held ] && read_file='--read "$1"'
    cat >"$work/floor-$held" <<FLOOR
#!/bin/sh
text="$work/page.txt"
case "\$1" in */small/*) text=/dev/null ;; esac
exec "$floor" $read_file --text "\$text"
FLOOR
  done
  chmod +x "$work/floor-box" "$work/floor-held"
  builds+=("$work/floor-box" "$work/floor-held")
fi
for kind in small big; do
  echo "== $kind document: $(stat -c %s "$work/$kind/Velký.fld") bytes"
  declare -A results=()
  for i in $(seq "$runs"); do
    for b in "${!builds[@]}"; do
      r=$(taskset -c "$cores" xvfb-run -a -s '-screen 0 1280x900x24' "$work/run.sh" "${builds[$b]}" \
            "$work/$kind/Velký.fld" 2>/dev/null)
      echo "build $b run $i: shown_ms answers_ms peak_MiB settled_ms settled_peak_MiB = $r"
      results[$b]+="$r"$'\n'
    done
  done
  for b in "${!builds[@]}"; do
    printf '%s' "${results[$b]}" | sort -n -k2 | awk -v b="$b" -v p="${builds[$b]}" \
      '{s[NR]=$1; a[NR]=$2; m[NR]=$3; t[NR]=$4; w[NR]=$5} END {k=int((NR+1)/2); print "median build " b " (" p "): shown " s[k] " ms, answers " a[k] " ms, peak " m[k] " MiB, settled " t[k] " ms, peak " w[k] " MiB"}'
  done
  unset results
done

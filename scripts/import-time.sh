#!/usr/bin/env bash
# Times `folion-tool import` of the 100 MB notebook's JSON (1,000 groups of
# 100 pages, 1 KB of Czech text each, as scripts/search-time.sh builds it),
# and of the same notebook with a character the code page cannot hold in
# every line (an emoji, then Cyrillic), which the import names on standard
# error. With a second build folder, its tool is timed beside, run for run.
# Usage: scripts/import-time.sh [build folder] [other build folder] [runs]
#        (defaults: build/release, none, 5)
set -euo pipefail
cd "$(dirname "$0")/.."
other="${2:-}"
runs="${3:-5}"
source scripts/timing-setup.sh "${1:-build/release}"
tools=("$tool")
[ -n "$other" ] && tools+=("$(realpath "$other/src/tool/folion-tool")")

python3 - "$work" <<'PY'
import json, sys
lines = {
    "plain": "Příliš žluťoučký kůň úpěl ďábelské ódy; zápis číslo {:07d}.\r\n",
    "mixed": "Příliš žluťoučký kůň 😀 úpěl ďábelské Привет; zápis {:07d}.\r\n",
}
for kind, line in lines.items():
    with open(f"{sys.argv[1]}/{kind}.json", "w", encoding="utf-8") as out:
        out.write('{"currentGroup": 0, "currentItem": 0, "groups": [')
        for g in range(1000):
            pages = []
            for p in range(100):
                n = g * 100 + p
                text = "".join(line.format(n) for _ in range(16))[:1024]
                pages.append({"name": f"Stránka {p + 1}", "text": text})
            group = {"name": f"Skupina {g + 1}", "expanded": g < 3, "text": "", "pages": pages}
            out.write(("," if g else "") + json.dumps(group, ensure_ascii=False))
        out.write("]}\n")
PY

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for kind in plain mixed; do
  cat "$work/$kind.json" >/dev/null
  for t in "${tools[@]}"; do
    : >"$work/times"
    for _ in $(seq "$runs"); do
      start=$(date +%s%N)
      "$t" import "$work/$kind.json" "$work/out.fld" 2>"$work/err" || true
      end=$(date +%s%N)
      echo $(((end - start) / 1000000)) >>"$work/times"
      rm -f "$work/out.fld"
    done
    printf '%s\t%s\t%s ms\t%s lines on stderr\n' "$kind" "$t" "$(median <"$work/times")" \
      "$(wc -l <"$work/err")"
  done
done

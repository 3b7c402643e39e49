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
timing_builds "$other"

python3 scripts/timing-documents.py notebook "$work/plain.json"
python3 scripts/timing-documents.py notebook "$work/mixed.json" \
  --line "Příliš žluťoučký kůň 😀 úpěl ďábelské Привет; zápis {:07d}."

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

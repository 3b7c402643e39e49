#!/usr/bin/env bash
# Counts the instructions the real program executes from its launch until its
# window is mapped with a one-page document (callgrind, under Xvfb): a figure
# of the start that the machine's load does not move.
# Usage: scripts/startup-instructions.sh [build folder] [runs]   (default: build/release 1)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${2:-1}"
source scripts/timing-setup.sh "${1:-build/release}"
command -v valgrind >/dev/null || { echo "valgrind is needed (apt-get install valgrind)" >&2; exit 1; }

mkdir -p "$work/small"
echo '{"groups": [{"name": "Skupina 1", "pages": [{"name": "Strana 1", "text": ""}]}]}' \
  | "$tool" import - "$work/small/Velký.fld"

run_script <<'RUN'
# One start under callgrind: dumps the counts once the window is mapped.
program=$1 document=$2 out=$3
start_program valgrind --tool=callgrind --callgrind-out-file="$out" "$program" "$document" 2>/dev/null
wait_window 0.05
callgrind_control -d "$pid" >/dev/null 2>&1
stop_program
RUN

for i in $(seq "$runs"); do
  xvfb-run -a -s '-screen 0 1280x900x24' "$work/run.sh" "$program" "$work/small/Velký.fld" \
    "$work/callgrind.out"
  # The dump taken at the mapped window is the first part (.1).
  total=$(callgrind_annotate "$work/callgrind.out".1 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}')
  echo "run $i: $total instructions until the window is mapped"
  if [ -n "${KEEP_PROFILE:-}" ]; then cp "$work/callgrind.out".1 "$KEEP_PROFILE"; fi
  rm -f "$work"/callgrind.out*
done

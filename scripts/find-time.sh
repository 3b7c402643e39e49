#!/usr/bin/env bash
# Times `folion-tool find` on a large document against grep on the same file,
# and against the tool of another build (the one before a change), run
# alternately on the same cores. The document: 1,000 groups of 100 pages,
# 1 KB of text each (about 100 MB); "xylofonů" in every tenth page (10,000
# hits) and "kvaklo" in every page (100,000 hit lines).
# Usage: scripts/find-time.sh [build folder] [other build folder] [runs]
#   (default: build/release, none, 7; the cores: FOLION_CORES, default 10-13)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${3:-7}"
other="${2:-}"
source scripts/timing-setup.sh "${1:-build/release}"

timing_document notebook "$work/Velký.fld" --tag --mark kvaklo 200 1 --mark xylofonů 500 10
cat "$work/Velký.fld" >/dev/null  # every run reads it from the page cache
echo "document: $(stat -c %s "$work/Velký.fld") bytes"

timing_builds "$other"

python3 - "$runs" "$cores" "$work/Velký.fld" "${tools[@]}" <<'PY'
import os, statistics, subprocess, sys, time
runs, cores, doc, tool = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
old = sys.argv[5] if len(sys.argv) > 5 else ""

out = os.path.join(os.path.dirname(doc), "out.txt")

# Into a file, not /dev/null: grep stops at the first match when its output
# goes nowhere. The peak is the process's own (the fork's copy of this
# interpreter, about 14 MiB, is the least it can show).
def run(argv):
    start = time.perf_counter()
    with open(out, "wb") as sink:
        proc = subprocess.Popen(["taskset", "-c", cores] + argv, stdout=sink)
        _, status, usage = os.wait4(proc.pid, 0)
    elapsed = (time.perf_counter() - start) * 1000
    return elapsed, usage.ru_maxrss / 1024

for word, hits in (("xylofon", "10,000"), ("kvaklo", "100,000")):
    commands = {"grep -ci": ["grep", "-ci", word, doc],
                "grep -ai (printing)": ["grep", "-ai", word, doc],
                "folion-tool find": [tool, "find", doc, word]}
    if old:
        commands["folion-tool find, other build"] = [old, "find", doc, word]
    results = {name: [] for name in commands}
    for _ in range(runs):
        for name, argv in commands.items():
            results[name].append(run(argv))
    print(f"== \"{word}\": {hits} hit lines; medians of {runs}, cores {cores}")
    for name, values in results.items():
        ms = statistics.median(v[0] for v in values)
        mb = statistics.median(v[1] for v in values)
        print(f"{name:32s} {ms:8.1f} ms  {mb:7.1f} MiB peak")
PY

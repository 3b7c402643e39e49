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
cores="${FOLION_CORES:-10-13}"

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
            text = text[:200] + "kvaklo" + text[206:]
            if n % 10 == 0:
                text = text[:500] + "xylofonů" + text[508:]
            pages.append({"name": f"Stránka {p + 1}", "text": text})
        group = {"name": f"Skupina {g + 1}", "expanded": g < 3, "tag": g % 6,
                 "text": "", "pages": pages}
        out.write(("," if g else "") + json.dumps(group, ensure_ascii=False))
    out.write("]}\n")
PY
"$tool" import "$work/Velký.json" "$work/Velký.fld"
rm "$work/Velký.json"
cat "$work/Velký.fld" >/dev/null  # every run reads it from the page cache
echo "document: $(stat -c %s "$work/Velký.fld") bytes"

old_tool=""
[ -n "$other" ] && old_tool=$(realpath "$other/src/tool/folion-tool")

python3 - "$runs" "$cores" "$work/Velký.fld" "$tool" "$old_tool" <<'PY'
import os, statistics, subprocess, sys, time
runs, cores, doc, tool, old = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]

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

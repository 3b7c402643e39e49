# shellcheck shell=bash
# Sourced by the scripts that time the real program from outside: builds it,
# sets program and tool, and gives it a private home in $work (removed on exit)
# with the association check off, so that no dialog stands in the way; then
# the parts those scripts share (functions, below): the documents, one start
# under Xvfb, the builds timed alternately, the medians.
#   source scripts/timing-setup.sh BUILD_FOLDER
build="$1"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target folion folion-tool >/dev/null
program=$(realpath "$build/src/shell/folion")
tool=$(realpath "$build/src/tool/folion-tool")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Brenmoor Software" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[1.10/MainForm/FileAssociations]\nCheckOnAppStart=false\n' \
  >"$XDG_CONFIG_HOME/Brenmoor Software/Folion.conf"

# The cores a timed run is pinned to (FOLION_CORES), and what pins it: the
# scripts that time two builds against each other set pin=(taskset -c "$cores").
cores="${FOLION_CORES:-10-13}"
pin=()

# timing_builds OTHER_BUILD: builds and tools, the programs and folion-tools
# to time, this build's first; OTHER_BUILD (the one before a change, may be
# empty) adds its own.
timing_builds() {
  builds=("$program")
  tools=("$tool")
  if [ -n "$1" ]; then
    builds+=("$(realpath "$1/src/shell/folion")")
    tools+=("$(realpath "$1/src/tool/folion-tool")")
  fi
}

# timing_floor NAME ARGUMENTS: when the build has bench/folion_floor_window
# (the bare Qt window the measures are compared with), adds it to builds as
# $work/NAME, started with ARGUMENTS (one string; "$1" in it is the
# document a start is given).
timing_floor() {
  local floor
  # Built (or brought up to date) where the build has the benchmarks.
  cmake --build "$build" --target folion_floor_window >/dev/null 2>&1 || true
  floor=$(realpath "$build/bench/folion_floor_window" 2>/dev/null || true)
  [ -x "$floor" ] || return 0
  printf '#!/bin/sh\nexec "%s" %s\n' "$floor" "$2" >"$work/$1"
  chmod +x "$work/$1"
  builds+=("$work/$1")
}

# timing_document KIND OUT.fld [ARGUMENTS...]: a document of
# scripts/timing-documents.py (a notebook or a page) imported into OUT.fld.
timing_document() {
  local kind=$1 out=$2
  shift 2
  python3 scripts/timing-documents.py "$kind" "$work/document.json" "$@"
  "$tool" import "$work/document.json" "$out"
  rm "$work/document.json"
}

# The helpers of one start, written into every $work/run.sh: the program
# started in the background and ended by its PID however the start ends, and
# the waits for its windows (xdotool on the Xvfb the start runs on).
now() { date +%s%N; }
start_program() {
  "$@" &
  pid=$!
  trap stop_program EXIT
}
stop_program() {
  if [ -n "${pid:-}" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
  fi
}
# wait_window INTERVAL: sets window to the main window once it shows the
# document's caption, polling every INTERVAL seconds; fails when the program
# ends first or shows nothing for ten minutes.
wait_window() {
  local limit=$((SECONDS + 600))
  window=""
  while [ -z "$window" ]; do
    window=$(xdotool search --onlyvisible --name "^Velký - Folion$" 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "the program ended before its window showed" >&2; exit 1; }
    [ "$SECONDS" -le "$limit" ] || { echo "no window within ten minutes" >&2; exit 1; }
    sleep "$1"
  done
}
# wait_menu INTERVAL [SECONDS]: returns once a window of the program's other
# than the main one shows (the menu Alt+Z opens), polling every INTERVAL
# seconds; fails after SECONDS (default: no limit).
wait_menu() {
  local limit=$((SECONDS + ${2:-0}))
  while [ "$(xdotool search --onlyvisible --class "Folion" 2>/dev/null | grep -cv "^$window$")" -eq 0 ]; do
    if [ -n "${2:-}" ] && [ "$SECONDS" -gt "$limit" ]; then
      echo "no menu within $2 s" >&2
      exit 1
    fi
    sleep "$1"
  done
}
# time_start PROGRAM DOCUMENT: starts the program and sets shown and
# answered, the milliseconds from its launch until its window shows the
# document and until it opens the "&Zobrazit" menu on a real Alt+Z (XTEST, to
# the focused window: the menu opens only once the program handles its
# events). The program still runs.
time_start() {
  local start
  start=$(now)
  start_program "$1" "$2"
  wait_window 0.005
  shown=$((($(now) - start) / 1000000))
  xdotool windowfocus "$window" 2>/dev/null
  xdotool key alt+z
  wait_menu 0.005
  answered=$((($(now) - start) / 1000000))
}

# run_script: writes $work/run.sh, one start under Xvfb: the helpers above,
# then the body read from standard input.
run_script() {
  {
    printf '#!/usr/bin/env bash\nset -euo pipefail\n'
    declare -f now start_program stop_program wait_window wait_menu time_start
    cat
  } >"$work/run.sh"
  chmod +x "$work/run.sh"
}

# on_screen ARGUMENTS...: $work/run.sh with ARGUMENTS on an Xvfb of its own,
# pinned as pin says; its standard output.
on_screen() {
  "${pin[@]}" xvfb-run -a -s '-screen 0 1280x900x24' "$work/run.sh" "$@" 2>/dev/null
}

# alternate RUNS STEP: calls STEP ROUND BUILD for every round and every build
# in turn, so that the builds share whatever the machine does meanwhile.
alternate() {
  local i b
  for i in $(seq "$1"); do
    for b in "${!builds[@]}"; do
      "$2" "$i" "$b"
    done
  done
}

# median: the median of the numbers on standard input, one a line.
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# middle_row COLUMN: the median line of standard input by its COLUMN-th number.
middle_row() { sort -n -k"$1" | awk '{r[NR]=$0} END {print r[int((NR+1)/2)]}'; }

#!/usr/bin/env bash
# Runs clang-tidy (Debian's, one major version) with the checks of .clang-tidy
# on every library and program under src/, compiled as the release build
# compiles them; exits 1 on any finding.
#
#   scripts/tidy-check.sh [build-dir]      (default build/release, configured
#                                           by `cmake --preset release`)
#
# Needs the Debian package clang-tidy-14.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/release}

major=14
runner=$(command -v "run-clang-tidy-$major" || true)
tidy=$(command -v "clang-tidy-$major" || true)
if [ -z "$runner" ] || [ -z "$tidy" ]; then
  echo "tidy-check: clang-tidy-$major not found (package clang-tidy-$major)" >&2
  exit 2
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy-check: $build/compile_commands.json not found (cmake --preset release)" >&2
  exit 2
fi
# Generated sources (moc) are included by the build's own files; they must exist.
cmake --build "$build" -j "${TIDY_JOBS:-4}" >/dev/null

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The build's GCC-only warning options mean nothing to clang.
status=0
"$runner" -quiet -clang-tidy-binary "$tidy" -p "$build" -j "${TIDY_JOBS:-4}" \
  -extra-arg=-Wno-unknown-warning-option \
  "^$root/src/.*\.cpp\$" >"$log" 2>&1 || status=$?
sed -i 's/\x1b\[[0-9;]*m//g' "$log"
findings=$(grep -cE '^/.*: (warning|error): .*\[[a-z]' "$log" || true)
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
  if [ "$findings" -ne 0 ]; then grep -E -A3 '^/.*: (warning|error): ' "$log" >&2; else cat "$log" >&2; fi
  echo "tidy-check: $findings findings" >&2
  exit 1
fi
echo "tidy-check: no findings"

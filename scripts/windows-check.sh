#!/usr/bin/env bash
# Cross-compiles the document core, the recovery units, the search and their
# tests for 64-bit Windows and runs the tests under Wine. Needs the Debian
# packages g++-mingw-w64-x86-64-posix, wine64 and googletest (the sources in
# /usr/src/googletest); installs nothing.
#
#   scripts/windows-check.sh [build-dir]     (default build/win)
#
# Exits non-zero when a tool is missing, the build fails or a test fails.
set -euo pipefail
# The tests' file names are UTF-8, and Wine converts them by the locale.
export LC_ALL=C.UTF-8
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/win}
mkdir -p "$build"
build=$(cd "$build" && pwd)
jobs=$(nproc)

missing=0
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "windows-check: x86_64-w64-mingw32-g++-posix not found (package g++-mingw-w64-x86-64-posix)" >&2
  missing=1
fi
wine=$(command -v wine64 || true)
if [ -z "$wine" ] && [ -x /usr/lib/wine/wine64 ]; then wine=/usr/lib/wine/wine64; fi
if [ -z "$wine" ]; then
  echo "windows-check: wine64 not found (package wine64)" >&2
  missing=1
fi
if [ ! -f /usr/src/googletest/CMakeLists.txt ]; then
  echo "windows-check: /usr/src/googletest not found (package googletest)" >&2
  missing=1
fi
[ "$missing" -eq 0 ] || exit 1

# A prefix of our own, so that nothing of the user's Wine setup takes part.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/folion-wine-XXXXXX")
export WINEPREFIX WINEDEBUG=-all
trap 'wineserver=$(dirname "$wine")/wineserver; [ -x "$wineserver" ] && WINEPREFIX=$WINEPREFIX "$wineserver" -k 2>/dev/null; rm -rf "$WINEPREFIX"' EXIT
toolchain=$root/cmake/mingw-w64.cmake

echo "== GoogleTest for Windows, from /usr/src/googletest"
cmake -S /usr/src/googletest -B "$build/googletest" -G Ninja -Wno-dev \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$build/googletest-win" >/dev/null
cmake --build "$build/googletest" -j "$jobs"
cmake --install "$build/googletest" >/dev/null

echo "== Wine prefix in $WINEPREFIX"
"$wine" wineboot --init >/dev/null 2>&1 || true

echo "== document core and its tests"
cmake -S "$root" -B "$build/folion" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DFOLION_BUILD_GUI=OFF -DFOLION_BUILD_TOOL=OFF -DFOLION_BUILD_BENCH=OFF \
  -DFOLION_WINE="$wine" -DGTest_DIR="$build/googletest-win/lib/cmake/GTest" >/dev/null
cmake --build "$build/folion" -j "$jobs" --target folion_document_tests folion_recovery_tests \
  folion_search_tests

echo "== tests under $("$wine" --version 2>/dev/null || echo Wine)"
# The search's block scans are chosen by the processor at run time; they run
# here as the Windows build has them.
for tests in document/folion_document_tests recovery/folion_recovery_tests search/folion_search_tests; do
  output=$build/folion/windows-$(basename "$tests").txt
  status=0
  "$wine" "$build/folion/tests/$tests.exe" >"$output" 2>&1 || status=$?
  tr -d '\r' <"$output" | sed -n '/^\[==========\] .* ran\./,$p'
  if [ "$status" -ne 0 ]; then
    echo "windows-check: the tests failed (exit $status); the whole run is in $output" >&2
    exit "$status"
  fi
  if ! tr -d '\r' <"$output" | grep -q '^\[  PASSED  \]'; then
    echo "windows-check: no test summary; the whole run is in $output" >&2
    exit 1
  fi
done

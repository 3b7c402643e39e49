#!/usr/bin/env bash
# Builds and runs every test: the formatting check, the release build with
# all tests and clang-tidy over its core, editing layer and outline, the document
# core under AddressSanitizer and UndefinedBehaviorSanitizer, the whole
# program built for Windows with its tests run under Wine (skipped with
# FOLION_SKIP_WINDOWS=1), the fuzzers for
# a bounded time, the packaging check and the end-to-end run of the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== formatting"
bash scripts/format-check.sh

echo "== release build and tests"
cmake --preset release
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"

echo "== clang-tidy on the core, the editing layer and the outline"
TIDY_JOBS=$jobs bash scripts/tidy-check.sh build/release

echo "== document core under ASan and UBSan"
cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset sanitize -j "$jobs"

echo "== the program for Windows, its tests under Wine"
if [ "${FOLION_SKIP_WINDOWS:-0}" = 1 ]; then
  echo "skipped (FOLION_SKIP_WINDOWS=1)"
else
  bash scripts/windows-check.sh build/win
fi

echo "== fuzzers"
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
bash fuzz/run.sh build/fuzz "${FOLION_FUZZ_SECONDS:-30}"

echo "== packaging"
bash scripts/package-check.sh build/release

echo "== end to end, the real program on an X server"
/usr/bin/python3 tests/e2e/test_desktop.py
/usr/bin/python3 tests/e2e/test_folion.py build/release
# Two machines on one notebook: two Syncthings on the loopback interface.
/usr/bin/python3 tests/e2e/test_sync.py build/release

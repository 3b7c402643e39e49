#!/usr/bin/env bash
# From nothing to a running Folion: installs what is missing, builds, starts.
# Arguments are passed to the program (for example a document to open).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
# The tests and benchmarks need what install-deps.sh test adds; test.sh turns them on again.
cmake --preset release -DFOLION_BUILD_TESTS=OFF -DFOLION_BUILD_BENCH=OFF >/dev/null
cmake --build --preset release --target folion folion-tool
exec ./build/release/src/shell/folion "$@"

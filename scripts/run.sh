#!/usr/bin/env bash
# From nothing to a running Folion: installs what is missing, builds, starts.
# Arguments are passed to the program (for example a document to open).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target folion folion-tool
exec ./build/release/src/shell/folion "$@"

#!/usr/bin/env bash
# Packs the Windows build into folion-<version>-windows-x64.zip: folion.exe,
# folion-tool.exe (both static, nothing else needed beside them), the README
# and the Czech user guide, in one folder folion-<version>; and, with Debian's
# nsis, into folion-<version>-windows-x64-setup.exe, an installer for one
# user (no administrator rights) whose uninstaller removes it again.
#
#   scripts/windows-package.sh [build-dir] [out-dir]
#       build-dir: the Windows build (default build/win/folion, as
#                  scripts/windows-check.sh leaves it)
#       out-dir:   where the zip goes (default: the build folder)
#
# Prints the zip's path, then the installer's. Exits non-zero when a file or
# makensis is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/win/folion}
out=${2:-$build}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
[ -n "$version" ] || { echo "windows-package: $build is not a configured build" >&2; exit 1; }
files=(
  "$build/src/shell/folion.exe"
  "$build/src/tool/folion-tool.exe"
  "$root/README.md"
  "$root/docs/uzivatelska-prirucka.md"
)
for f in "${files[@]}"; do
  [ -f "$f" ] || { echo "windows-package: $f is missing" >&2; exit 1; }
done
# The programs go in without their symbols.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for i in 0 1; do
  x86_64-w64-mingw32-strip -o "$stage/$(basename "${files[$i]}")" "${files[$i]}"
  files[$i]=$stage/$(basename "${files[$i]}")
done
mkdir -p "$out"
zip=$(cd "$out" && pwd)/folion-$version-windows-x64.zip
/usr/bin/python3 - "$zip" "folion-$version" "${files[@]}" <<'PY'
import os, sys, zipfile
target, folder, files = sys.argv[1], sys.argv[2], sys.argv[3:]
partial = target + ".partial"
with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as z:
    for f in files:
        z.write(f, folder + "/" + os.path.basename(f))
os.replace(partial, target)
PY
echo "$zip"

command -v makensis >/dev/null || { echo "windows-package: makensis not found (package nsis)" >&2; exit 1; }
cp "${files[@]:2}" "$stage/"
setup=$(dirname "$zip")/folion-$version-windows-x64-setup.exe
makensis -V1 -DVERSION="$version" -DSOURCE="$stage" -DOUTFILE="$setup.partial" \
  "$root/data/windows/folion.nsi" >&2
mv "$setup.partial" "$setup"
echo "$setup"

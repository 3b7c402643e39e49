#!/usr/bin/env bash
# Cross-compiles the whole program and all its tests for 64-bit Windows, runs
# the tests under Wine, packs the zip (scripts/windows-package.sh) and drives
# folion.exe end to end on Xvfb (tests/e2e/test_windows.py). Qt for Windows
# comes from scripts/windows-qt.sh
# (built once per machine into the user's cache). Needs the Debian packages
# g++-mingw-w64-x86-64-posix, wine64, googletest (the sources in
# /usr/src/googletest), dpkg-dev and the host's Qt; installs nothing.
#
#   scripts/windows-check.sh [build-dir]     (default build/win)
#
# Exits non-zero when a tool is missing, a build fails or a test fails.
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
if ! command -v makensis >/dev/null; then
  echo "windows-check: makensis not found (package nsis)" >&2
  missing=1
fi
[ "$missing" -eq 0 ] || exit 1

echo "== Qt for Windows"
qt=$(bash "$root/scripts/windows-qt.sh" -j "$jobs" | tail -n 1)
[ -f "$qt/.complete" ] || { echo "windows-check: no Qt for Windows" >&2; exit 1; }

# A prefix of our own, so that nothing of the user's Wine setup takes part.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/folion-wine-XXXXXX")
export WINEPREFIX WINEDEBUG=-all
# No menu entries, icons or MIME files of Wine's in the real home's desktop
# folders (winemenubuilder writes them for every program and file type).
export WINEDLLOVERRIDES=winemenubuilder.exe=d
wineserver=$(dirname "$wine")/wineserver
trap '{ [ -x "$wineserver" ] && "$wineserver" -k 2>/dev/null; } || true; rm -rf "$WINEPREFIX"' EXIT
toolchain=$root/cmake/mingw-w64.cmake

echo "== GoogleTest for Windows, from /usr/src/googletest"
cmake -S /usr/src/googletest -B "$build/googletest" -G Ninja -Wno-dev \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$build/googletest-win" >/dev/null
cmake --build "$build/googletest" -j "$jobs"
cmake --install "$build/googletest" >/dev/null

# The pictures are drawn at build time by a program for the host.
echo "== the picture renderer for the host"
cmake -S "$root" -B "$build/host" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DFOLION_BUILD_TESTS=OFF -DFOLION_BUILD_TOOL=OFF >/dev/null
cmake --build "$build/host" -j "$jobs" --target folion_render_icon

echo "== Wine prefix in $WINEPREFIX"
"$wine" wineboot --init >/dev/null 2>&1 || true
# Wine keeps the Unix side's QT_* variables from Windows programs; the
# prefix's own environment gives the tests Qt's headless platform, and that
# platform the fonts it finds on Linux through fontconfig.
"$wine" reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /t REG_SZ /d offscreen /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /t REG_SZ /d 'Z:\usr\share\fonts\truetype\dejavu' /f >/dev/null 2>&1

echo "== the program and its tests"
cmake -S "$root" -B "$build/folion" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DFOLION_WINDOWS_QT="$qt" -DFOLION_BUILD_BENCH=OFF \
  -DFOLION_HOST_RENDER_ICON="$build/host/data/folion_render_icon" \
  -DFOLION_WINE="$wine" -DGTest_DIR="$build/googletest-win/lib/cmake/GTest" >/dev/null
cmake --build "$build/folion" -j "$jobs"

echo "== tests under $("$wine" --version 2>/dev/null || echo Wine)"
# Each test program runs once as a whole (a Wine start costs a second), one
# after the other: they share the prefix's registry.
mapfile -t programs < <(find "$build/folion/tests" -name '*.exe' -type f | sort)
[ "${#programs[@]}" -gt 0 ] || { echo "windows-check: no test programs were built" >&2; exit 1; }
failed=0
total_passed=0
total_skipped=0
skips=$build/folion/windows-skips.txt
: >"$skips"
for exe in "${programs[@]}"; do
  name=$(basename "$exe" .exe)
  output=$build/folion/$name.txt
  status=0
  timeout 900 "$wine" "$exe" >"$output" 2>&1 || status=$?
  tr -d '\r' <"$output" >"$output.unix"
  passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$output.unix" | tail -n 1)
  skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) test.*/\1/p' "$output.unix" | tail -n 1)
  ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' "$output.unix" | tail -n 1)
  passed=${passed:-0}
  skipped=${skipped:-0}
  echo "$name: ${ran:-?} ran, $passed passed, $skipped skipped (exit $status)"
  if [ "$skipped" -gt 0 ]; then
    # A skip's reason is the line after its "Skipped" line.
    awk -v prog="$name" '/^\[ RUN      \]/ { msg = ""; take = 0 }
         take { msg = $0; take = 0; next }
         /: Skipped$/ { take = 1; next }
         /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ { printf "  %s %s: %s\n", prog, $4, msg }' "$output.unix" >>"$skips"
  fi
  if [ "$status" -ne 0 ] || ! grep -q '^\[  PASSED  \]' "$output.unix" || [ -z "$ran" ]; then
    echo "windows-check: $name failed; the whole run is in $output" >&2
    grep '^\[  FAILED  \]' "$output.unix" >&2 || tail -n 30 "$output.unix" >&2
    failed=1
  fi
  total_passed=$((total_passed + passed))
  total_skipped=$((total_skipped + skipped))
done
echo "== under Wine: $total_passed passed, $total_skipped skipped in ${#programs[@]} programs"
if [ -s "$skips" ]; then
  echo "skipped, with reasons:"
  cat "$skips"
fi
[ "$failed" -eq 0 ] || exit 1

echo "== the Windows package"
mapfile -t made < <(bash "$root/scripts/windows-package.sh" "$build/folion")
package=${made[0]}
setup=${made[1]}
unpacked=$WINEPREFIX/drive_c/package
mkdir -p "$unpacked"
/usr/bin/python3 -m zipfile -e "$package" "$unpacked"
for f in folion.exe folion-tool.exe README.md uzivatelska-prirucka.html; do
  [ -f "$unpacked"/folion-*/"$f" ] || { echo "windows-check: $f is not in $package" >&2; exit 1; }
done
# The unpacked tool runs on its own, nothing beside it.
"$wine" "$unpacked"/folion-*/folion-tool.exe --help >/dev/null ||
  { echo "windows-check: the packed folion-tool.exe does not run" >&2; exit 1; }
echo "$package ($(du -k "$package" | cut -f1) KiB)"

echo "== the installer, for one user, in and out again"
"$wine" "$setup" /S
"$wineserver" -w
installed=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Programs/Folion
[ -d "$installed" ] || installed=$(find "$WINEPREFIX/drive_c/users" -maxdepth 5 -type d -path '*/AppData/Local/Programs/Folion' | head -n 1)
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Folion'
for f in folion.exe folion-tool.exe uninstall.exe README.md uzivatelska-prirucka.html; do
  [ -f "$installed/$f" ] || { echo "windows-check: the installer left no $f in ${installed:-its folder}" >&2; exit 1; }
done
"$wine" reg query "$uninstall_key" >/dev/null 2>&1 ||
  { echo "windows-check: the installer wrote no uninstall entry" >&2; exit 1; }
# The file class as the program registers it from there, which the
# uninstaller takes away with it; .fld meanwhile taken by another program,
# whose association it leaves alone (the Windows end-to-end test checks
# that .fld goes when it names this class).
installed_exe=$("$wine" winepath -w "$installed/folion.exe" 2>/dev/null | tr -d '\r')
"$wine" reg add 'HKCU\Software\Classes\Folion.Document\shell\open\command' /ve /t REG_SZ \
  /d "\"$installed_exe\" \"%1\"" /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Classes\.fld' /ve /t REG_SZ /d Other.Document /f >/dev/null 2>&1
"$wine" "$installed/uninstall.exe" /S
"$wineserver" -w
if [ -e "$installed" ] || "$wine" reg query "$uninstall_key" >/dev/null 2>&1 ||
   "$wine" reg query 'HKCU\Software\Classes\Folion.Document' >/dev/null 2>&1; then
  echo "windows-check: the uninstaller left something behind" >&2
  exit 1
fi
if ! "$wine" reg query 'HKCU\Software\Classes\.fld' /ve 2>/dev/null | grep -q Other.Document; then
  echo "windows-check: the uninstaller took another program's .fld association" >&2
  exit 1
fi
echo "$setup ($(du -k "$setup" | cut -f1) KiB): installed into $installed_exe's folder and removed"

echo "== the program under Wine on an X server, end to end"
/usr/bin/python3 "$root/tests/e2e/test_windows.py" "$build/folion" "$build/folion/windows-screenshot.png"

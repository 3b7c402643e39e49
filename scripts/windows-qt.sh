#!/usr/bin/env bash
# Builds a static Qt for 64-bit Windows (MinGW-w64) from Debian's qt6-base
# source package, once per machine, and prints the folder it is installed in
# (its bin/, lib/cmake/ and plugins/) as the last line of standard output.
#
#   scripts/windows-qt.sh [-j JOBS]
#
# The cache is ${XDG_CACHE_HOME:-~/.cache}/folion/qt-<version>-<hash>, where
# the version is that of the host's Qt (its tools build the Windows one) and
# the hash is this script's own: a change here builds anew. The source comes
# through a private sources list with deb-src lines derived from the host's
# apt sources, so the system's apt state is not touched. The build happens in
# a temporary folder and moves into place only when it succeeded; a lock keeps
# two runs from building at the same time. Needs dpkg-dev, the MinGW-w64
# compilers, ninja-build, cmake, qt6-base-dev-tools; installs nothing.
set -euo pipefail

jobs=$(nproc)
while [ $# -gt 0 ]; do
  case $1 in
    -j) jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    *) echo "windows-qt: unknown argument $1" >&2; exit 2 ;;
  esac
done

say() { echo "windows-qt: $*" >&2; }
fail() { say "$*"; exit 1; }

for tool in apt-get dpkg-source x86_64-w64-mingw32-g++-posix cmake ninja flock; do
  command -v "$tool" >/dev/null || fail "$tool not found"
done

version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null) ||
  fail "the host's Qt (qt6-base-dev) is not installed; its tools build the Windows Qt"
upstream=${version%%+*}
upstream=${upstream%%-*}
hash=$(sha256sum "${BASH_SOURCE[0]}" | cut -c1-12)
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/folion
prefix=$cache_root/qt-$upstream-$hash
mkdir -p "$cache_root"

if [ -f "$prefix/.complete" ]; then
  say "using $prefix"
  echo "$prefix"
  exit 0
fi

exec 9>"$cache_root/qt-$upstream-$hash.lock"
if ! flock -n 9; then
  say "another run is building $prefix; waiting for it"
  flock 9
fi
if [ -f "$prefix/.complete" ]; then
  say "using $prefix (built by the other run)"
  echo "$prefix"
  exit 0
fi
# Left over from an interrupted run that never completed.
rm -rf "$prefix"

work=$(mktemp -d "$cache_root/qt-build-XXXXXX")
trap 'rm -rf "$work"' EXIT
started=$(date +%s)
elapsed() { local s=$(( $(date +%s) - started )); printf '%dm%02ds' $((s / 60)) $((s % 60)); }

# --- the source package, through apt state of our own
say "fetching the source of qt6-base $version"
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
sources=$apt_dir/sources.list
: >"$sources"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f" >>"$sources"
done
# deb822 files: one stanza a paragraph, Types naming deb and/or deb-src.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk '
    function flush() { if (uris != "" && suites != "" && types ~ /(^|[ \t])deb([ \t]|$)/ && enabled != "no")
                         { n = split(suites, s, /[ \t]+/); m = split(uris, u, /[ \t]+/)
                           for (i = 1; i <= m; i++) for (j = 1; j <= n; j++)
                             if (u[i] != "" && s[j] != "")
                               printf "deb-src%s %s %s %s\n", (signed != "" ? " [signed-by=" signed "]" : ""), u[i], s[j], comps }
                       types = uris = suites = comps = signed = enabled = "" }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { flush(); next }
    { key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^[ \t]+/, "")
      if (key == "types") types = $0; else if (key == "uris") uris = $0
      else if (key == "suites") suites = $0; else if (key == "components") comps = $0
      else if (key == "signed-by") signed = $0; else if (key == "enabled") enabled = tolower($0) }
    END { flush() }' "$f" >>"$sources"
done
[ -s "$sources" ] || fail "no apt sources found to derive deb-src lines from"

apt_opts=(
  -o "Dir::Etc::SourceList=$sources"
  -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=root"
)
# apt-get update reports a failed fetch only as a warning; -o APT::Update::Error-Mode=any
# is not in Debian 12's apt, so check the indices it left instead.
apt-get "${apt_opts[@]}" update >"$work/apt-update.log" 2>&1 ||
  { cat "$work/apt-update.log" >&2; fail "apt-get update of the source lists failed"; }
if ! ls "$apt_dir/lists/" | grep -q '_Sources'; then
  cat "$work/apt-update.log" >&2
  fail "no source index could be fetched (network?)"
fi
src=$work/src
mkdir -p "$src"
if ! (cd "$src" && apt-get "${apt_opts[@]}" source "qt6-base=$version" >"$work/apt-source.log" 2>&1); then
  cat "$work/apt-source.log" >&2
  fail "apt-get source qt6-base=$version failed"
fi
qtsrc=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[ -n "$qtsrc" ] && [ -x "$qtsrc/configure" ] || fail "the unpacked source has no configure script"
say "source unpacked in $qtsrc ($(elapsed))"

# --- configure and build
toolchain=$work/toolchain.cmake
cat >"$toolchain" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
# Compiled for its final place, installed into a staging copy of it.
stage=$work/stage
build=$work/build
mkdir -p "$build"
say "configuring (log in $build/configure.log while it runs)"
if ! (cd "$build" && "$qtsrc/configure" -static -release -prefix "$prefix" \
        -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32- \
        -qt-host-path /usr \
        -no-opengl -no-dbus -no-icu \
        -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-pcre -qt-harfbuzz \
        -no-feature-tabletevent -no-feature-sql -no-feature-network \
        -no-feature-printsupport -no-feature-concurrent \
        -nomake examples -nomake tests \
        -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        >"$build/configure.log" 2>&1); then
  tail -n 60 "$build/configure.log" >&2
  fail "configure failed"
fi
say "configured ($(elapsed)); building with $jobs jobs"

# Ninja prints [done/total] lines; pass on one in every ten percent.
set +e
cmake --build "$build" --parallel "$jobs" 2>&1 | tee "$build/build.log" |
  awk -v start="$started" '
    match($0, /^\[[0-9]+\/[0-9]+\]/) {
      split(substr($0, 2, RLENGTH - 2), p, "/"); pct = int(100 * p[1] / p[2])
      if (pct >= next_pct) { printf "windows-qt: build %d%% (%d of %d steps)\n", pct, p[1], p[2] > "/dev/stderr"; next_pct = pct - pct % 10 + 10 } }'
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  grep -B 2 -A 20 -m 5 'FAILED\|error:' "$build/build.log" >&2 || tail -n 60 "$build/build.log" >&2
  fail "the build failed"
fi
say "built ($(elapsed)); installing"
DESTDIR=$stage cmake --install "$build" >"$build/install.log" 2>&1 || { tail -n 40 "$build/install.log" >&2; fail "install failed"; }

[ -d "$stage$prefix" ] || fail "the install left nothing in $stage$prefix"
echo "qt6-base $version, built $(date -u +%Y-%m-%dT%H:%MZ) in $(elapsed) with $jobs jobs" >"$stage$prefix/.complete"
mv "$stage$prefix" "$prefix"
say "ready in $prefix ($(elapsed))"
echo "$prefix"

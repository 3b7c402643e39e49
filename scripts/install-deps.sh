#!/usr/bin/env bash
# Installs the Debian 12 packages Folion needs. Only packages that are missing
# are installed; safe to run again.
#   bash scripts/install-deps.sh run    building and running the program (scripts/run.sh)
#   bash scripts/install-deps.sh test   that and everything the tests need (scripts/test.sh)
set -euo pipefail

what=${1:-test}

# Building the program and the tool, and what they use at run time.
run_packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libxxhash-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libqt6svg6
  libgl-dev libglib2.0-dev
  fonts-dejavu-core
  xdg-utils shared-mime-info desktop-file-utils gtk-update-icon-cache
)

# The tests, benchmarks, sanitizers, fuzzers, the Windows build, packaging and
# the end-to-end desktop, git (the merge driver) and syncthing (two machines on
# one loopback). Add a test tool here. (The font dialog's tests need
# real italic faces, which fonts-dejavu-core lacks.)
test_packages=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev libicu-dev nlohmann-json3-dev
  clang libclang-rt-14-dev clang-format-14 clang-tidy-14
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 dpkg-dev nsis cmark x11-xkb-utils
  file libfile-mimeinfo-perl libglib2.0-bin appstream man-db bash-completion
  fonts-dejavu-extra
  xvfb xauth x11-utils x11-xserver-utils xdotool xclip imagemagick openbox wmctrl
  dbus dbus-x11 at-spi2-core python3 python3-gi gir1.2-atspi-2.0 locales
  python3-html5lib poppler-utils python3-pyqt5
  git syncthing
)

case $what in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update
  "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

[ "$what" = test ] || exit 0

# The end-to-end tests answer Czech dialogs; generate the locale once.
if ! locale -a 2>/dev/null | grep -qi '^cs_CZ\.utf-\?8$'; then
  if [ -f /etc/locale.gen ]; then
    "${as_root[@]}" sed -i 's/^# *\(cs_CZ.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^cs_CZ.UTF-8 UTF-8' /etc/locale.gen || echo 'cs_CZ.UTF-8 UTF-8' | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
    "${as_root[@]}" locale-gen >/dev/null
  fi
fi

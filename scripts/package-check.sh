#!/usr/bin/env bash
# Checks what a user installs: the staged install passes desktop-file-validate
# and appstreamcli validate, its manual pages render and the tool's completion
# is in place, the MIME database knows the document type, and the Debian
# package builds, installs with its dependencies, starts, and uninstalls again.
#   bash scripts/package-check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi

echo "-- staged install"
cmake --install "$build" --prefix "$work/stage/usr" >/dev/null
desktop-file-validate "$work/stage/usr/share/applications/folion.desktop"
echo "ok: the desktop entry is valid"
metainfo=$(ls "$work"/stage/usr/share/metainfo/*.metainfo.xml)
appstreamcli validate --no-net --pedantic "$metainfo"
echo "ok: the AppStream metadata is valid"

# The manual pages render, and the tool's completion is where bash-completion
# looks for it (a file named as the command).
for page in folion folion-tool; do
  for dir in man1 cs/man1; do
    rendered=$(MANWIDTH=80 man -l "$work/stage/usr/share/man/$dir/$page.1" 2>"$work/man.err")
    if [ -s "$work/man.err" ] || ! grep -q "^ *$page " <<<"$rendered"; then
      echo "man -l $dir/$page.1:"; cat "$work/man.err"; exit 1
    fi
  done
done
test -s "$work/stage/usr/share/bash-completion/completions/folion-tool"
bash -n "$work/stage/usr/share/bash-completion/completions/folion-tool"
echo "ok: the manual pages render and the completion is installed"

# The install itself leaves the desktop's caches for its prefix up to date.
grep -q application/x-folion-document "$work/stage/usr/share/mime/mime.cache"
grep -q '^application/x-folion-document=.*folion\.desktop' "$work/stage/usr/share/applications/mimeinfo.cache"
test -s "$work/stage/usr/share/icons/hicolor/icon-theme.cache"
echo "ok: the install updated the MIME, desktop and icon caches of its prefix"
printf 'QVFF0106\0\0\1\0\0\0\0\0\377\377\377\377\377\377\377\377' > "$work/notes.fld"
cp "$work/notes.fld" "$work/no-extension"
mime() {
  XDG_DATA_HOME="$work/none" XDG_DATA_DIRS="$work/stage/usr/share:/usr/share" mimetype -b "$@"
}
by_name=$(mime "$work/notes.fld")
by_magic=$(mime -M "$work/no-extension")
[ "$by_name" = application/x-folion-document ] || { echo "by name: $by_name"; exit 1; }
[ "$by_magic" = application/x-folion-document ] || { echo "by content: $by_magic"; exit 1; }
echo "ok: the MIME type is found by the name *.fld and by the magic"

echo "-- Debian package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/folion_*.deb | head -n 1)
dpkg-deb --field "$deb" Package Version Depends Recommends
recommends=$(dpkg-deb --field "$deb" Recommends)
for wanted in qt6-wayland qt6-xdgdesktopportal-platformtheme qt6-gtk-platformtheme; do
  grep -qw "$wanted" <<<"$recommends" || { echo "the package does not recommend $wanted"; exit 1; }
done
# The listing read once: grep -q ending early would kill dpkg-deb's tar with
# SIGPIPE, which pipefail reports as a failure.
contents=$(dpkg-deb -c "$deb")
for file in ./usr/share/man/man1/folion.1 ./usr/share/man/man1/folion-tool.1 \
    ./usr/share/bash-completion/completions/folion-tool; do
  grep -q " $file\$" <<<"$contents" || { echo "the package lacks $file"; exit 1; }
done
# The system's caches belong to its own triggers, not to the package.
if grep -E 'mime\.cache|mimeinfo\.cache|icon-theme\.cache|/mime/(globs|magic)' <<<"$contents"; then
  echo "the package holds a cache file"; exit 1
fi
# What it recommends is the desktop's choice, not this check's.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  "$(realpath "$deb")" >/dev/null
trap '"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y folion >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
test -x /usr/bin/folion && test -x /usr/bin/folion-tool
/usr/bin/folion-tool new "$work/new.fld"
[ "$(stat -c %s "$work/new.fld")" = 73 ] || { echo "folion-tool from the package wrote a wrong file"; exit 1; }
# The installed program must start and keep running with a document.
set +e
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  QT_QPA_PLATFORM=offscreen timeout 5 /usr/bin/folion "$work/new.fld" >"$work/run.log" 2>&1
status=$?
set -e
if [ "$status" -ne 124 ]; then
  echo "the installed program ended by itself with status $status:"; cat "$work/run.log"; exit 1
fi
echo "ok: the package installs, and its program starts and runs"
man -w folion >/dev/null && man -w folion-tool >/dev/null
echo "ok: man finds the installed pages"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y folion >/dev/null
test ! -e /usr/bin/folion
echo "ok: the package uninstalls"

#!/usr/bin/env bash
# Checks what a user installs: the staged install passes desktop-file-validate
# and the MIME database knows the document type, and the Debian package
# builds, installs with its dependencies, starts, and uninstalls again.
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
dpkg-deb --field "$deb" Package Version Depends
# The system's caches belong to its own triggers, not to the package.
if dpkg-deb -c "$deb" | grep -E 'mime\.cache|mimeinfo\.cache|icon-theme\.cache|/mime/(globs|magic)'; then
  echo "the package holds a cache file"; exit 1
fi
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "$(realpath "$deb")" >/dev/null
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
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y folion >/dev/null
test ! -e /usr/bin/folion
echo "ok: the package uninstalls"

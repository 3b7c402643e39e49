#!/usr/bin/env bash
# Packs the Windows build into folion-<version>-windows-x64.zip: folion.exe,
# folion-tool.exe (both static, nothing else needed beside them), the README
# and the Czech user guide as one HTML file (made with cmark, its picture
# inside), in one folder folion-<version>; and, with Debian's nsis, into
# folion-<version>-windows-x64-setup.exe, an installer in Czech for one user
# (no administrator rights) whose uninstaller removes it again.
#
#   scripts/windows-package.sh [build-dir] [out-dir]
#       build-dir: the Windows build (default build/win/folion, as
#                  scripts/windows-check.sh leaves it)
#       out-dir:   where the zip goes (default: the build folder)
#
# Prints the zip's path, then the installer's. Exits non-zero when a file,
# cmark or makensis is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/win/folion}
out=${2:-$build}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
[ -n "$version" ] || { echo "windows-package: $build is not a configured build" >&2; exit 1; }
# The version as About shows it: 1.10, not 1.10.0.
shown_version=$(echo "$version" | cut -d. -f1,2)
icon=$(cd "$build" && pwd)/data/icons/folion.ico
for f in "$build/src/shell/folion.exe" "$build/src/tool/folion-tool.exe" "$root/README.md" \
         "$root/docs/uzivatelska-prirucka.md" "$icon"; do
  [ -f "$f" ] || { echo "windows-package: $f is missing" >&2; exit 1; }
done
command -v cmark >/dev/null || { echo "windows-package: cmark not found (package cmark)" >&2; exit 1; }
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# The guide as one page Windows opens in its browser: cmark's HTML in a
# UTF-8 page, the pictures it shows inside it.
guide=$stage/uzivatelska-prirucka.html
cmark --to html "$root/docs/uzivatelska-prirucka.md" >"$stage/guide-body.html"
/usr/bin/python3 - "$stage/guide-body.html" "$root/docs" "$guide" <<'PY'
import base64, html, os, re, sys
body_file, docs, target = sys.argv[1:]
body = open(body_file, encoding="utf-8").read()
def inline(match):
    path = os.path.join(docs, html.unescape(match.group(1)))
    if not os.path.isfile(path):
        return match.group(0)
    data = base64.b64encode(open(path, "rb").read()).decode("ascii")
    return 'src="data:image/png;base64,' + data + '"'
body = re.sub(r'src="([^":]+\.png)"', inline, body)
# Headings get the anchors the guide's own links name, as on a forge.
def anchor(match):
    text = re.sub(r"<[^>]+>", "", match.group(2))
    slug = re.sub(r"[^\w\- ]", "", html.unescape(text).lower()).strip().replace(" ", "-")
    return f'<h{match.group(1)} id="{slug}">{match.group(2)}</h{match.group(1)}>'
body = re.sub(r"<h([1-6])>(.*?)</h\1>", anchor, body)
title = re.search(r"<h1[^>]*>(.*?)</h1>", body)
page = ('<!DOCTYPE html>\n<html lang="cs">\n<head>\n<meta charset="utf-8">\n'
        '<title>' + (title.group(1) if title else "Folion") + '</title>\n'
        '<style>body{font-family:sans-serif;max-width:50em;margin:2em auto;padding:0 1em;'
        'line-height:1.45}img{max-width:100%}table{border-collapse:collapse}'
        'td,th{border:1px solid #bbb;padding:.2em .5em;vertical-align:top}'
        'code{background:#f2f2f2}</style>\n</head>\n<body>\n' + body + '</body>\n</html>\n')
open(target, "w", encoding="utf-8").write(page)
PY
files=(
  "$build/src/shell/folion.exe"
  "$build/src/tool/folion-tool.exe"
  "$root/README.md"
  "$guide"
)
# The programs go in without their symbols.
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
cp "$root/README.md" "$stage/"
setup=$(dirname "$zip")/folion-$version-windows-x64-setup.exe
makensis -V1 -DVERSION="$version" -DDISPLAY_VERSION="$shown_version" -DICON="$icon" \
  -DSOURCE="$stage" -DOUTFILE="$setup.partial" "$root/data/windows/folion.nsi" >&2
mv "$setup.partial" "$setup"
echo "$setup"

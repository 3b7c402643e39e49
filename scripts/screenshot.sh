#!/usr/bin/env bash
# Starts the real program under Xvfb with a sample document and saves what it
# shows: docs/screenshot.png, and docs/screenshot-2x.png at QT_SCALE_FACTOR=2.
# Usage: scripts/screenshot.sh [build folder]   (default: build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target folion folion-tool >/dev/null
program="$build/src/shell/folion"
tool="$build/src/tool/folion-tool"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A private home: no settings of a real user, no association check dialog.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime" LANG=cs_CZ.UTF-8 LC_ALL=cs_CZ.UTF-8
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Brenmoor Software" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cat >"$XDG_CONFIG_HOME/Brenmoor Software/Folion.conf" <<'CONF'
[1.10/MainForm/FileAssociations]
CheckOnAppStart=false
CONF

cat >"$work/zahrada.json" <<'JSON'
{"currentGroup": 1, "currentItem": 1, "groups": [
 {"name": "Nákupy", "expanded": false, "tag": 0, "text": "", "pages": [
   {"name": "Potraviny", "text": "mléko, chléb"}, {"name": "Drogerie", "text": ""}]},
 {"name": "Zahrada", "expanded": true, "tag": 2, "text": "Plán na jaro", "pages": [
   {"name": "Výsev", "text": ""},
   {"name": "Řez stromů", "selStart": 0, "selLength": 0, "text": "Řez ovocných stromů – březen\r\n\r\n1. Jabloně: prosvětlit korunu, odstranit suché větve.\r\n2. Hrušně: zkrátit letorosty o třetinu.\r\n3. Třešně řežeme až po sklizni, ne v zimě!\r\n\r\nNářadí: nůžky, pilka, štěpařský vosk.\r\nPříliš žluťoučký kůň úpěl ďábelské ódy."},
   {"name": "Kompost", "text": ""}]},
 {"name": "Práce", "expanded": false, "tag": 1, "text": "", "pages": [{"name": "Porady", "text": ""}]},
 {"name": "Cesty", "expanded": true, "tag": 3, "text": "", "pages": [
   {"name": "Šumava", "text": ""}, {"name": "Krkonoše", "text": ""}]},
 {"name": "Knihy", "expanded": false, "tag": 4, "text": "", "pages": []},
 {"name": "Nápady", "expanded": false, "tag": 5, "text": "", "pages": [{"name": "Dárky", "text": ""}]}
]}
JSON
"$tool" import "$work/zahrada.json" "$work/Zahrada.fld"

# shot SCREEN OUTPUT [environment...]: the program's window, once it has shown.
shot() {
  local screen=$1 output=$2
  shift 2
  xvfb-run -a -s "-screen 0 ${screen}x24" env "$@" bash -c '
    "$0" "$1" &
    pid=$!
    for _ in $(seq 100); do
      id=$(xdotool search --onlyvisible --name " - Folion$" 2>/dev/null | head -n1 || true)
      [ -n "$id" ] && break
      sleep 0.1
    done
    sleep 1
    import -window "$id" "$2"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  ' "$program" "$work/Zahrada.fld" "$output"
}

shot 1280x900 docs/screenshot.png
shot 2560x1800 docs/screenshot-2x.png QT_SCALE_FACTOR=2
# The tree with its lines, at both scales.
convert docs/screenshot.png -crop 162x250+0+48 +repage docs/tree-lines.png
convert docs/screenshot-2x.png -crop 324x500+0+96 +repage docs/tree-lines-2x.png
echo "docs/screenshot.png, docs/screenshot-2x.png, docs/tree-lines.png, docs/tree-lines-2x.png"

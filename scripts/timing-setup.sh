# Sourced by the scripts that time the real program from outside: builds it,
# sets program and tool, and gives it a private home in $work (removed on exit)
# with the association check off, so that no dialog stands in the way.
#   source scripts/timing-setup.sh BUILD_FOLDER
build="$1"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target folion folion-tool >/dev/null
program=$(realpath "$build/src/shell/folion")
tool=$(realpath "$build/src/tool/folion-tool")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Brenmoor Software" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[1.10/MainForm/FileAssociations]\nCheckOnAppStart=false\n' \
  >"$XDG_CONFIG_HOME/Brenmoor Software/Folion.conf"

#!/usr/bin/env bash
# Tries the README's two commands the way a newcomer on a brand-new Debian 12
# machine would: as root, in a minimal Debian 12 root made with debootstrap
# (empty package lists, no sudo), on a clone of this checkout's HEAD.
#   1. bash scripts/run.sh   until the program's window shows on a private X
#                            server, then the program is ended by its PID;
#   2. bash scripts/test.sh  with no display, as CI runs it.
#
#   sudo bash scripts/fresh-root.sh [LOG_DIR]
#
# LOG_DIR (default /tmp/folion-fresh-DATE) receives debootstrap.log, run.log,
# test.log, check-dialog.png and window.png, the packages each step installed,
# and summary.txt.
# Environment:
#   FRESH_MIRROR        Debian mirror (default http://deb.debian.org/debian)
#   FRESH_TARBALL       debootstrap's download as a tarball: made when missing,
#                       reused when present, so that a second try is quicker
#   FRESH_CPUS          processors the commands may use (default 6)
#   FRESH_RUN_TIMEOUT   seconds for the window to show (default 1800)
#   FRESH_TEST_TIMEOUT  seconds for the test command (default 5400)
#   FRESH_STEPS         "run test" (default), or one of them
# Exits 0 when both steps pass. Whatever happens, every process started in
# the root is ended by its PID, the mounts (made in a private mount
# namespace) are gone and the root is deleted; the logs stay.
set -euo pipefail

checkout=$(cd "$(dirname "$0")/.." && pwd)
logs=${1:-/tmp/folion-fresh-$(date -u +%Y%m%dT%H%M%SZ)}
mirror=${FRESH_MIRROR:-http://deb.debian.org/debian}
cpus=${FRESH_CPUS:-6}
run_timeout=${FRESH_RUN_TIMEOUT:-1800}
test_timeout=${FRESH_TEST_TIMEOUT:-5400}
steps=${FRESH_STEPS:-run test}

say() { printf 'fresh-root: %s\n' "$*" | tee -a "$logs/summary.txt" >&2; }
fail() { say "error: $*"; exit 1; }

[ "$(id -u)" -eq 0 ] || { echo "fresh-root: must run as root (debootstrap, chroot, mounts)" >&2; exit 2; }
for tool in debootstrap unshare chroot git Xvfb xdotool import taskset; do
  command -v "$tool" >/dev/null || { echo "fresh-root: $tool is missing" >&2; exit 2; }
done
mkdir -p "$logs"
logs=$(cd "$logs" && pwd)
: >"$logs/summary.txt"

work=$(mktemp -d /tmp/folion-fresh-root-XXXXXX)
root=$work/root
xvfb_pid=
step_pid=

# The host PIDs of the processes whose root directory is the fresh root.
inside_pids() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && echo "${p#/proc/}"
  done
  return 0
}

# Ends, by PID, the given processes: TERM, a grace period, then KILL.
end_pids() {
  local pid left i
  [ $# -gt 0 ] || return 0
  kill -TERM "$@" 2>/dev/null || true
  for i in $(seq 50); do
    left=0
    for pid in "$@"; do kill -0 "$pid" 2>/dev/null && left=1; done
    [ "$left" -eq 0 ] && return 0
    sleep 0.1
  done
  kill -KILL "$@" 2>/dev/null || true
}

cleanup() {
  local status=$? pids mounts m
  trap - EXIT INT TERM
  set +e
  # Everything inside the root, also what left its parent (daemons, the
  # end-to-end run's X server), then the step itself; what survives TERM
  # gets KILL.
  for _ in 1 2 3; do
    mapfile -t pids < <(inside_pids)
    [ ${#pids[@]} -eq 0 ] && break
    end_pids "${pids[@]}"
  done
  if [ -n "$step_pid" ]; then
    end_pids "$step_pid"
    wait "$step_pid" 2>/dev/null
  fi
  [ -n "$xvfb_pid" ] && end_pids "$xvfb_pid"
  # The mounts live in the steps' own namespaces; should one have reached
  # this one, it goes before the files do.
  mapfile -t mounts < <(awk -v r="$root" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r)
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || umount -l "$m"; done
  if awk -v r="$root" '$5 == r || index($5, r "/") == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; then
    say "a mount under $root is still there; the root is left in place"
  else
    rm -rf --one-file-system "$work"
  fi
  [ -n "$(inside_pids)" ] && say "processes still inside the root: $(inside_pids | tr '\n' ' ')"
  [ "$status" -eq 0 ] || say "ended with status $status"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

began=$SECONDS
say "checkout $checkout at $(git -C "$checkout" rev-parse --short HEAD), logs in $logs"

# -- the root -------------------------------------------------------------------
say "debootstrap of bookworm (minbase) into $root"
if [ -n "${FRESH_TARBALL:-}" ]; then
  if [ ! -s "$FRESH_TARBALL" ]; then
    debootstrap --variant=minbase --make-tarball="$FRESH_TARBALL" bookworm "$work/tarball" "$mirror" \
      >"$logs/debootstrap.log" 2>&1 || fail "debootstrap --make-tarball failed, see debootstrap.log"
  fi
  debootstrap --variant=minbase --unpack-tarball="$(realpath "$FRESH_TARBALL")" bookworm "$root" "$mirror" \
    >>"$logs/debootstrap.log" 2>&1 || fail "debootstrap failed, see debootstrap.log"
else
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$logs/debootstrap.log" 2>&1 ||
    fail "debootstrap failed, see debootstrap.log"
fi
# A new machine: nothing known to apt yet, and only root, no sudo.
rm -rf "$root/var/lib/apt/lists" "$root/var/cache/apt/archives"/*.deb
mkdir -p "$root/var/lib/apt/lists/partial"
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb ${mirror%/debian}/debian-security bookworm-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"
[ -e "$root/usr/bin/sudo" ] && fail "the root has sudo"
say "root ready after $((SECONDS - began)) s"

git clone --quiet --no-checkout "$checkout" "$root/root/folion"
git -C "$root/root/folion" checkout --quiet --detach "$(git -C "$checkout" rev-parse HEAD)"

packages() { chroot "$root" dpkg-query -W -f '${Package}\n' | sort; }
packages >"$work/packages-0"

# Runs the command in the root, in a mount and PID namespace of its own, with
# /proc, /sys, /dev, /dev/pts, /dev/shm there and nothing else of the host's
# (but the X socket folder when DISPLAY is given). Leaves its PID in step_pid.
in_root() {
  local display=$1 log=$2 command=$3
  local x11=
  [ -n "$display" ] && x11="mkdir -p '$root/tmp/.X11-unix' && mount --bind /tmp/.X11-unix '$root/tmp/.X11-unix' &&"
  taskset -c "0-$((cpus - 1))" unshare --mount --pid --fork --kill-child --propagation private -- bash -c "
    set -e
    mount -t proc proc '$root/proc'
    mount -t sysfs -o ro sysfs '$root/sys' || mount --rbind -o ro /sys '$root/sys'
    mount -t tmpfs -o mode=755 dev '$root/dev'
    for node in null zero full random urandom tty; do
      touch '$root/dev/'\$node && mount --bind /dev/\$node '$root/dev/'\$node
    done
    mkdir -p '$root/dev/pts' '$root/dev/shm'
    mount -t devpts -o newinstance,ptmxmode=0666 devpts '$root/dev/pts'
    ln -s pts/ptmx '$root/dev/ptmx'
    mount -t tmpfs -o mode=1777 shm '$root/dev/shm'
    ln -s /proc/self/fd '$root/dev/fd'
    $x11
    exec chroot '$root' /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      TERM=dumb ${display:+DISPLAY=$display} bash -c 'cd /root/folion && $command'
  " </dev/null >"$log" 2>&1 &
  step_pid=$!
}

status=0
case " $steps " in *" run "*)
  # -- bash scripts/run.sh: the window on a private X server ------------------------
  xfd_read=$(mktemp -u "$work/xfd.XXXXXX")
  mkfifo "$xfd_read"
  Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset 3>"$xfd_read" </dev/null >"$logs/xvfb.log" 2>&1 &
  xvfb_pid=$!
  read -r -t 30 number <"$xfd_read" || fail "Xvfb did not start"
  display=:$number
  say "step run: bash scripts/run.sh (window awaited on $display for up to $run_timeout s)"
  step_began=$SECONDS
  in_root "$display" "$logs/run.log" "bash scripts/run.sh"
  window=
  answered=
  while [ $((SECONDS - step_began)) -lt "$run_timeout" ] && kill -0 "$step_pid" 2>/dev/null; do
    window=$(DISPLAY=$display xdotool search --onlyvisible --name 'Folion$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    # On a new desktop the program first asks to register its file type; a
    # newcomer may decline, and the main window follows.
    dialog=$(DISPLAY=$display xdotool search --onlyvisible --name '^Asociace typ.* soubor.*$' 2>/dev/null | head -n 1 || true)
    if [ -n "$dialog" ] && [ -z "$answered" ]; then
      sleep 1
      DISPLAY=$display import -window root "$logs/check-dialog.png" 2>/dev/null || true
      say "step run: the file-type check dialog showed after $((SECONDS - step_began)) s; declining it"
      DISPLAY=$display xdotool windowfocus --sync "$dialog" key Escape 2>/dev/null || true
      answered=1
    fi
    sleep 2
  done
  if [ -n "$window" ]; then
    sleep 2  # let it paint
    DISPLAY=$display import -window root "$logs/window.png" 2>/dev/null || true
    title=$(DISPLAY=$display xdotool getwindowname "$window" 2>/dev/null || true)
    program=$(for p in $(inside_pids); do [ "$(readlink "/proc/$p/exe")" = "$root/root/folion/build/release/src/shell/folion" ] && echo "$p"; done | head -n 1)
    say "step run: passed, the window \"$title\" showed after $((SECONDS - step_began)) s; ending the program (PID $program)"
    if [ -n "$program" ]; then end_pids "$program"; fi
    wait "$step_pid" 2>/dev/null || true
  else
    kill -0 "$step_pid" 2>/dev/null && say "step run: FAILED, no window within $run_timeout s" ||
      say "step run: FAILED, run.sh ended without a window (see run.log)"
    status=1
  fi
  end_pids "$step_pid"
  wait "$step_pid" 2>/dev/null || true
  step_pid=
  end_pids "$xvfb_pid"
  xvfb_pid=
  packages >"$work/packages-1"
  comm -13 "$work/packages-0" "$work/packages-1" >"$logs/packages-run.txt"
  say "step run: $(wc -l <"$logs/packages-run.txt") packages installed (packages-run.txt)"
  ;;
esac

case " $steps " in *" test "*)
  # -- bash scripts/test.sh: no display, as CI ---------------------------------------
  packages >"$work/packages-1"
  say "step test: bash scripts/test.sh (up to $test_timeout s)"
  step_began=$SECONDS
  in_root "" "$logs/test.log" "bash scripts/test.sh"
  result=
  while kill -0 "$step_pid" 2>/dev/null; do
    if [ $((SECONDS - step_began)) -ge "$test_timeout" ]; then result=timeout; break; fi
    sleep 2
  done
  if [ "$result" = timeout ]; then
    say "step test: FAILED, still running after $test_timeout s"
    status=1
  elif wait "$step_pid"; then
    say "step test: passed after $((SECONDS - step_began)) s"
  else
    say "step test: FAILED with status $? after $((SECONDS - step_began)) s; the log ends:"
    tail -n 30 "$logs/test.log" >&2
    status=1
  fi
  end_pids "$step_pid"
  step_pid=
  packages >"$work/packages-2"
  comm -13 "$work/packages-1" "$work/packages-2" >"$logs/packages-test.txt"
  say "step test: $(wc -l <"$logs/packages-test.txt") more packages installed (packages-test.txt)"
  ;;
esac

say "all done in $((SECONDS - began)) s, status $status"
exit "$status"

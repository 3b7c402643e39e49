#!/usr/bin/python3
"""The end-to-end desktop itself: it starts, and whatever way it ends (a
normal end, a failure inside, a failed start) no process it started is left.

    /usr/bin/python3 tests/e2e/test_desktop.py
"""

import os
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop, marked_processes  # noqa: E402


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            return f.read().rsplit(b")", 1)[1].split()[0] != b"Z"
    except OSError:
        return False


class Seen:
    """What a desktop ran while it was up."""

    def __init__(self):
        self.pids = set()
        self.mark = None
        self.socket = None

    def take(self, desk):
        self.mark = desk.tmp
        self.pids.update(p.pid for p in desk.procs)
        self.pids.update(marked_processes(desk.tmp))
        if desk.display:
            self.socket = "/tmp/.X11-unix/X" + desk.display[1:]

    def left(self):
        left = [pid for pid in self.pids if alive(pid)]
        left += [pid for pid in marked_processes(self.mark) if pid not in left]
        return left


def launch_family(desk):
    """A program that leaves a child of its own behind in a new session, as
    a daemon does."""
    desk.launch(["sh", "-c", "setsid sleep 600 & exec sleep 600"], name="family")
    time.sleep(0.5)


def normal_end(seen):
    with Desktop() as desk:
        launch_family(desk)
        seen.take(desk)
        assert len(seen.pids) >= 6, seen.pids  # X, two buses, launcher, wm, program...


def failure_inside(seen):
    try:
        with Desktop() as desk:
            launch_family(desk)
            seen.take(desk)
            raise KeyError("inside")
    except KeyError:
        return
    raise AssertionError("the failure inside was swallowed")


def failed_start(seen):
    desk = Desktop(window_manager=["sh", "-c", "echo no screen for me; exit 3"])
    original = desk._start

    def start(argv, name, env=None, **kw):
        proc = original(argv, name, env, **kw)
        seen.take(desk)
        return proc
    desk._start = start
    began = time.monotonic()
    try:
        with desk:
            pass
    except RuntimeError as error:
        assert "exit" in str(error) or "ended with 3" in str(error), error
        # An ended window manager is seen at once, not after the long wait.
        assert time.monotonic() - began < 14, time.monotonic() - began
        return
    raise AssertionError("a desktop without a window manager started")


def main():
    passed = failed = 0
    for name, case in (("a normal end", normal_end), ("a failure inside", failure_inside),
                       ("a failed start of the window manager", failed_start)):
        seen = Seen()
        try:
            case(seen)
            left = seen.left()
            assert seen.mark is not None and seen.pids, "nothing was started"
            assert not left, f"left running: {left}"
            assert seen.socket is None or not os.path.exists(seen.socket), seen.socket
            assert not os.path.exists(seen.mark), seen.mark
            passed += 1
            print(f"ok: {name} leaves no process behind")
        except Exception:
            failed += 1
            print(f"FAILED: {name}")
            traceback.print_exc()
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())

"""What the end-to-end runs of the real program share: the build's programs
(the build folder is the first argument), the tally of checks and what a run
that stops early leaves to look at, the tool's dump of a notebook, the
environment of a private home, and the mouse on an accessible object."""

import json
import os
import subprocess
import sys
import time
import traceback

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/release")
FOLION = os.path.join(BUILD, "src", "shell", "folion")
TOOL = os.path.join(BUILD, "src", "tool", "folion-tool")


class Run:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, what, condition, detail=""):
        if condition:
            self.passed += 1
            print(f"ok: {what}")
        else:
            self.failed += 1
            print(f"FAILED: {what} {detail}")
        return condition

    def stopped_early(self, desk, shot_name, logs, tail):
        """In an except block: counts the failure, prints its traceback, saves
        the screen as shot_name (in FOLION_E2E_ARTIFACTS, default /tmp) and
        prints the last tail characters of each named process's log."""
        self.failed += 1
        print("FAILED: the run stopped early")
        traceback.print_exc()
        shot = os.path.join(os.environ.get("FOLION_E2E_ARTIFACTS", "/tmp"), shot_name)
        try:
            desk.screenshot(shot)
            print(f"screenshot: {shot}")
        except Exception:
            pass
        for name in logs:
            try:
                print(f"--- {name} log\n" + desk.log(name)[-tail:])
            except OSError:
                pass

    def finish(self):
        """Prints the tally; the exit status: 0 when checks ran and none failed."""
        print(f"{self.passed} passed, {self.failed} failed")
        return 0 if self.failed == 0 and self.passed > 0 else 1


def dump(path):
    out = subprocess.run([TOOL, "dump", path], capture_output=True, timeout=30, check=True)
    return json.loads(out.stdout.decode("utf-8"))


def private_env(home, **extra):
    """A home of its own in Czech, the system's data folders as they are."""
    return {
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_DATA_DIRS": "/usr/share",
        "LANG": "cs_CZ.UTF-8",
        "LC_ALL": "cs_CZ.UTF-8",
        "LANGUAGE": "cs",
        **extra,
    }


def centre(acc):
    ext = acc.get_extents(0)  # screen coordinates
    return ext.x + ext.width // 2, ext.y + ext.height // 2


def click(desk, acc, button="1"):
    x, y = centre(acc)
    desk.xdotool("mousemove", "--sync", str(x), str(y))
    desk.xdotool("click", button)


def drag(desk, start, end, steps, settle):
    """Presses the left button at start and moves to end in steps a person's
    hand would take; releases it there after settle seconds."""
    (sx, sy), (tx, ty) = start, end
    desk.xdotool("mousemove", "--sync", str(sx), str(sy))
    desk.xdotool("mousedown", "1")
    for step in range(1, steps + 1):
        desk.xdotool("mousemove", "--sync", str(sx + (tx - sx) * step // steps),
                     str(sy + (ty - sy) * step // steps))
        time.sleep(0.05)
    time.sleep(settle)
    desk.xdotool("mouseup", "1")

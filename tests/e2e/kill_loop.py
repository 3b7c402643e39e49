#!/usr/bin/python3
"""The recovery journal under SIGKILL: the real program on an X server, typing
into a document (named and never saved, in turn), killed at a random moment;
the restart must offer the journal, and the document it gives back must hold
everything typed up to at least one second before the kill (and nothing that
was not typed).

    /usr/bin/python3 tests/e2e/kill_loop.py BUILD_DIR [RUNS]    (default 200)

Prints one line per run and the counts; exits non-zero when any run fails.
Not part of the default test command: it runs for about a quarter of an hour.
"""

import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop, wait_for  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/release")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 200
FOLION = os.path.join(BUILD, "src", "shell", "folion")
TOOL = os.path.join(BUILD, "src", "tool", "folion-tool")
UNNAMED = "(beze jména)"


def page_text(path):
    out = subprocess.run([TOOL, "dump", path], capture_output=True, timeout=30, check=True)
    doc = json.loads(out.stdout.decode("utf-8"))
    return doc["groups"][0]["pages"][0]["text"]


def window_ids(desk, pattern):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                         env=desk.env, capture_output=True, text=True, timeout=10)
    return out.stdout.split()


def click_text_box(desk, title):
    """Clicks into the text on the right of the window, where typing goes."""
    ids = window_ids(desk, "^" + title.replace("(", "\\(").replace(")", "\\)") + "$")
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", ids[0]], env=desk.env,
                         capture_output=True, text=True, timeout=10, check=True).stdout
    geo = dict(line.split("=", 1) for line in out.split())
    x = int(geo["X"]) + int(geo["WIDTH"]) * 2 // 3
    y = int(geo["Y"]) + int(geo["HEIGHT"]) // 2
    desk.xdotool("mousemove", "--sync", str(x), str(y))
    desk.xdotool("click", "1")
    desk.key("ctrl+End")


class Typist(threading.Thread):
    """Types chunks of letters until told to stop; remembers when each chunk
    had been sent in full."""

    def __init__(self, desk, rng):
        super().__init__(daemon=True)
        self.desk, self.rng = desk, rng
        self.sent = []  # (monotonic time the chunk was sent, all text sent by then)
        self.started = []  # (monotonic time a chunk began, all text including it)
        self.stop = threading.Event()

    def run(self):
        text = ""
        while not self.stop.is_set():
            chunk = "".join(self.rng.choice("abcdefghijklmnopqrstuvwxyz ") for _ in
                            range(self.rng.randint(3, 12)))
            self.started.append((time.monotonic(), text + chunk))
            try:
                subprocess.run(["xdotool", "type", "--delay", "15", chunk], env=self.desk.env,
                               timeout=20, check=True)
            except Exception:
                return  # the window went away under the keystrokes
            text += chunk
            self.sent.append((time.monotonic(), text))


def one_run(desk, env, home, number, rng):
    named = number % 2 == 0
    path = os.path.join(home, f"kill-{number}.fld")
    if named:
        subprocess.run([TOOL, "new", path], check=True, timeout=30)
        title, args = f"kill-{number} - Folion", [path]
    else:
        title, args = f"{UNNAMED} - Folion", []

    proc = desk.launch([FOLION, *args], extra_env=env, name=f"run-{number}")
    try:
        desk.wait_visible(title, timeout=30)
        click_text_box(desk, title)
        typist = Typist(desk, rng)
        typist.start()
        time.sleep(rng.uniform(1.2, 4.0))
        kill_at = time.monotonic()
        os.kill(proc.pid, signal.SIGKILL)
        typist.stop.set()
        typist.join(timeout=30)
        proc.wait(timeout=10)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait(timeout=10)

    # Everything sent a second before the kill must come back; what was in
    # flight at the kill may or may not.
    must = ""
    for when, text in typist.sent:
        if when <= kill_at - 1.0:
            must = text
    typed = typist.started[-1][1] if typist.started else ""

    again = desk.launch([FOLION, *args], extra_env=env, name=f"run-{number}-again")
    try:
        # The question box is captioned with the program's name alone.
        try:
            wait_for("the recovery question", lambda: window_ids(desk, "^Folion$"), timeout=30)
        except AssertionError:
            return False, "no recovery question", must, None
        time.sleep(0.3)
        desk.key("Return")  # Ano
        if named:
            desk.wait_visible(title, timeout=20)
            desk.key("ctrl+s")
            saved = path
        else:
            saved = os.path.join(home, f"kill-{number}-recovered.fld")
            desk.wait_visible(title, timeout=20)
            desk.key("ctrl+s")
            wait_for("the save dialog", lambda: window_ids(desk, "Uložit"), timeout=20)
            time.sleep(0.5)
            desk.xdotool("type", "--delay", "10", saved)
            desk.key("Return")
        wait_for("the saved file", lambda: os.path.exists(saved) and
                 json.dumps(page_text(saved)) != json.dumps(""), timeout=20)
        desk.key("ctrl+q")
        again.wait(timeout=20)
    finally:
        if again.poll() is None:
            again.kill()
            again.wait(timeout=10)
    got = page_text(saved)
    ok = typed.startswith(got) and got.startswith(must)
    return ok, "" if ok else "content", must, got


def main():
    rng = random.Random(int(os.environ.get("FOLION_KILL_SEED", "1")))
    home = tempfile.mkdtemp(prefix="folion-kill-")
    config = os.path.join(home, ".config", "Brenmoor Software")
    os.makedirs(config)
    with open(os.path.join(config, "Folion.conf"), "w", encoding="utf-8") as f:
        f.write("[1.10]\nMainForm\\FileAssociations\\CheckOnAppStart=False\n")
    env = {
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
        "LANG": "cs_CZ.UTF-8",
        "LC_ALL": "cs_CZ.UTF-8",
    }
    counts = {"runs": 0, "named": 0, "unnamed": 0, "offered": 0, "equal": 0, "failed": 0}
    try:
        with Desktop() as desk:
            for number in range(RUNS):
                named = number % 2 == 0
                try:
                    ok, why, must, got = one_run(desk, env, home, number, rng)
                except Exception as e:  # a run that breaks counts as failed
                    ok, why, must, got = False, f"{type(e).__name__}: {e}", "", None
                counts["runs"] += 1
                counts["named" if named else "unnamed"] += 1
                if why != "no recovery question" and not why.startswith(("Timeout", "Called")):
                    counts["offered"] += 1
                counts["equal" if ok else "failed"] += 1
                print(f"run {number} {'named' if named else 'unnamed'}: "
                      f"{'ok' if ok else 'FAILED ' + why} (must {len(must)} chars, "
                      f"got {None if got is None else len(got)})", flush=True)
                if not ok:
                    try:
                        print(desk.log(f"run-{number}-again")[-1500:])
                    except OSError:
                        pass
    finally:
        shutil.rmtree(home, ignore_errors=True)
    print(" ".join(f"{k}={v}" for k, v in counts.items()))
    return 0 if counts["failed"] == 0 and counts["runs"] == RUNS else 1


if __name__ == "__main__":
    sys.exit(main())

"""End to end, the Windows build under Wine on a private X server, driven
with xdotool like a person: a fresh Wine prefix shows the association check
before the main window; registering writes the file classes (read back with
`wine reg query`); `wine start /unix` opens a document through them; the
settings land under HKCU\\Software\\Brenmoor Software\\Folion\\1.10 and the
next start restores the window placement from there.

    python3 tests/e2e/test_windows.py BUILD [SCREENSHOT]

BUILD is the Windows build folder (with src/shell/folion.exe and
src/tool/folion-tool.exe); SCREENSHOT, if given, is where a picture of the
program with a Czech document goes. Exits 1 when a check fails."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop, Timeout, wait_for  # noqa: E402

CHECK_TITLE = "Asociace typů souborů"
PROGRAM_DIR = "C:\\Program Files\\Folion"
PROGRAM = PROGRAM_DIR + "\\folion.exe"
SETTINGS = "HKCU\\Software\\Brenmoor Software\\Folion\\1.10"


def find_wine():
    for candidate in (shutil.which("wine64"), "/usr/lib/wine/wine64", shutil.which("wine")):
        if candidate and os.path.exists(candidate):
            return candidate
    raise SystemExit("test_windows: wine64 not found (package wine64)")


class Checks:
    def __init__(self):
        self.failed = []

    def check(self, what, condition, detail=""):
        print(("ok    " if condition else "FAIL  ") + what + ("" if condition else f": {detail}"))
        if not condition:
            self.failed.append(what)


class Wine:
    def __init__(self, desk, wine, prefix):
        self.desk, self.wine = desk, wine
        self.env = dict(desk.env)
        self.env.update(WINEPREFIX=prefix, WINEDEBUG="-all",
                        # no offers to install Mono or Gecko in the fresh prefix,
                        # and no menu or icon files of Wine's in the real home
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        self.runs = 0

    def run(self, *args, timeout=120):
        return subprocess.run([self.wine, *args], env=self.env, capture_output=True,
                              timeout=timeout, stdin=subprocess.DEVNULL)

    def start(self, *args):
        self.runs += 1
        return self.desk._start([self.wine, *args], name=f"wine-{self.runs}", env=self.env)

    def reg_value(self, key, value=None):
        """The data of a value (the default one without a name), or None."""
        args = ["reg", "query", key] + (["/v", value] if value else ["/ve"])
        out = self.run(*args, timeout=60)
        if out.returncode != 0:
            return None
        for line in out.stdout.decode("utf-8", "replace").splitlines():
            parts = re.split(r"\s{4}", line.strip(), maxsplit=2)
            if len(parts) == 3 and parts[1].startswith("REG_"):
                return parts[2]
        return None

    def reg_keys(self, key):
        out = self.run("reg", "query", key, timeout=60)
        if out.returncode != 0:
            return None
        return out.stdout.decode("utf-8", "replace")

    def stop(self):
        server = os.path.join(os.path.dirname(self.wine), "wineserver")
        if os.path.exists(server):
            subprocess.run([server, "-k"], env=self.env, timeout=60, capture_output=True)


def windows(desk, pattern):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern], env=desk.env,
                         capture_output=True, text=True, timeout=20)
    return out.stdout.split()


def geometry(desk, window):
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=desk.env,
                         capture_output=True, text=True, timeout=20, check=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def wait_gone(proc, what, timeout=30):
    wait_for(what, lambda: proc.poll() is not None, timeout)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = os.path.abspath(sys.argv[1])
    shot = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
    exe = os.path.join(build, "src", "shell", "folion.exe")
    tool = os.path.join(build, "src", "tool", "folion-tool.exe")
    for f in (exe, tool):
        if not os.path.isfile(f):
            raise SystemExit(f"test_windows: {f} is missing; build the Windows program first")
    wine_path = find_wine()
    checks = Checks()
    prefix = tempfile.mkdtemp(prefix="folion-wine-e2e-")
    with Desktop() as desk:
        wine = Wine(desk, wine_path, prefix)
        try:
            scenario(desk, wine, exe, tool, shot, checks)
        except Timeout as error:
            checks.check("the run went to its end", False, str(error))
        finally:
            wine.stop()
            desk.stop_all()
            shutil.rmtree(prefix, ignore_errors=True)
    if checks.failed:
        print(f"test_windows: {len(checks.failed)} check(s) failed")
        return 1
    print("test_windows: all checks passed")
    return 0


def scenario(desk, wine, exe, tool, shot, checks):
    # A fresh prefix, made without a display so that nothing asks anything.
    boot_env = {k: v for k, v in wine.env.items() if k != "DISPLAY"}
    subprocess.run([wine.wine, "wineboot", "--init"], env=boot_env, capture_output=True,
                   timeout=300, stdin=subprocess.DEVNULL)
    program_dir = os.path.join(wine.env["WINEPREFIX"], "drive_c", "Program Files", "Folion")
    os.makedirs(program_dir, exist_ok=True)
    shutil.copy(exe, program_dir)
    shutil.copy(tool, program_dir)

    # A document with Czech names and text, made by the Windows folion-tool.
    docs = os.path.join(desk.tmp, "dokumenty")
    os.makedirs(docs)
    document = os.path.join(docs, "Poznámky k úkolům.fld")
    source = os.path.join(docs, "obsah.json")
    with open(source, "w", encoding="utf-8") as f:
        json.dump({"currentGroup": 0, "currentItem": 0, "groups": [
            {"name": "Úkoly na příští týden", "expanded": True,
             "text": "Příliš žluťoučký kůň úpěl ďábelské ódy.",
             "pages": [{"name": "Čtvrteční porada", "text": "Přinést výkresy a rozpočet.\r\n"
                                                          "Domluvit termín s účetní."},
                       {"name": "Řešení úložiště", "text": "Zálohy každou středu."}]},
            {"name": "Nápady", "expanded": False, "text": "", "pages": []}]},
            f, ensure_ascii=False)
    made = wine.run(os.path.join(program_dir, "folion-tool.exe"), "import", source, document)
    checks.check("the Windows folion-tool writes a document with a Czech name",
                 made.returncode == 0 and os.path.isfile(document), made.stderr[-500:])

    # First start: the check dialog comes before the main window.
    app = wine.start(PROGRAM)
    dialog = wait_for("the association check dialog", lambda: windows(desk, "^" + CHECK_TITLE + "$"), 90)
    main_before = windows(desk, " - Folion$")
    checks.check("a fresh prefix shows the association check dialog", bool(dialog))
    checks.check("the check dialog comes before the main window", not main_before, main_before)
    desk.xdotool("windowactivate", "--sync", dialog[0])
    time.sleep(0.5)
    # The list has the focus: the first row becomes current, Space ticks it,
    # Enter presses the default OK.
    desk.key("Down")
    desk.key("space")
    desk.key("Return")
    wait_for("the check dialog to close", lambda: not windows(desk, "^" + CHECK_TITLE + "$"), 20)
    main = wait_for("the main window", lambda: windows(desk, r"^\(beze jména\) - Folion$"), 30)

    classes = "HKCU\\Software\\Classes"
    checks.check(".fld names the class",
                 wine.reg_value(classes + "\\.fld") == "Folion.Document", wine.reg_value(classes + "\\.fld"))
    checks.check("the class has its description",
                 wine.reg_value(classes + "\\Folion.Document") == "dokument Folion")
    command = wine.reg_value(classes + "\\Folion.Document\\shell\\open\\command")
    checks.check("shell\\open\\command is \"<exe>\" \"%1\"", command == f'"{PROGRAM}" "%1"', command)
    icon = wine.reg_value(classes + "\\Folion.Document\\DefaultIcon")
    checks.check("DefaultIcon is \"<exe>\",1", icon == f'"{PROGRAM}",1', icon)
    checks.check("HKEY_CLASSES_ROOT shows the class",
                 wine.reg_value("HKCR\\.fld") == "Folion.Document", wine.reg_value("HKCR\\.fld"))

    # Move and size the window, then close it with the close box's key.
    desk.xdotool("windowactivate", "--sync", main[0])
    desk.xdotool("windowsize", "--sync", main[0], "760", "520")
    desk.xdotool("windowmove", "--sync", main[0], "150", "110")
    time.sleep(1)
    placed = geometry(desk, main[0])
    desk.key("alt+F4")
    wait_gone(app, "the program to end after Alt+F4")

    form = SETTINGS + "\\MainForm"
    stored = {name: wine.reg_value(form, name) for name in ("Left", "Top", "Width", "Height", "State")}
    checks.check("the window placement is stored under " + form,
                 all(v is not None for v in stored.values()), stored)
    font = wine.reg_value(form + "\\PageText\\Font", "Name")
    checks.check("the properties are in their subkeys (PageText\\Font\\Name)", bool(font), font)
    bar = wine.reg_keys(SETTINGS + "\\StandardBar")
    checks.check("the toolbar layout is stored under " + SETTINGS + "\\StandardBar",
                 bar is not None and "DockedTo" in bar, bar)
    width = wine.reg_value(form, "Width")
    checks.check("numbers are 32-bit integers", width is not None and width.startswith("0x"), width)

    # Second start, through the association, as a double click would.
    app = wine.start("start", "/wait", "/unix", document)
    title = r"^Poznámky k úkolům - Folion$"
    reopened = wait_for("the document's window", lambda: windows(desk, title), 60)
    checks.check("wine start /unix DOC.fld opens the document in Folion", bool(reopened))
    checks.check("a registered type shows no check dialog the next time",
                 not windows(desk, "^" + CHECK_TITLE + "$"))
    time.sleep(1.5)
    again = geometry(desk, reopened[0])
    checks.check("the restart restores the window placement",
                 all(abs(a - b) <= 2 for a, b in zip(again, placed)), (placed, again))
    if shot:
        desk.xdotool("windowactivate", "--sync", reopened[0])
        time.sleep(1)
        os.makedirs(os.path.dirname(shot), exist_ok=True)
        subprocess.run(["import", "-window", "root", "-crop",
                        f"{again[2] + 40}x{again[3] + 60}+{max(again[0] - 20, 0)}+{max(again[1] - 40, 0)}",
                        "+repage", shot], env=desk.env, check=True, timeout=60)
        print(f"screenshot: {shot}")
    desk.xdotool("windowactivate", "--sync", reopened[0])
    desk.key("alt+F4")
    wait_gone(app, "the program to end")


if __name__ == "__main__":
    sys.exit(main())

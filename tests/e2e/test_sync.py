#!/usr/bin/python3
"""Two machines on one notebook, end to end: two homes, each with its own
Syncthing (Debian's) syncing one folder over the loopback interface only, and
a Folion on each side. Each side edits the same notebook, first different
pages, then the same page, and saves; the other one reloads or merges; in the
end both files hold both edits.

    /usr/bin/python3 tests/e2e/test_sync.py BUILD_DIR

Every Syncthing and Folion process is started by this script and ended by its
PID (the desktop ends everything it started, see desktop.py)."""

import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop, eventually, wait_for  # noqa: E402
from harness import FOLION, TOOL, Run, click, dump, private_env  # noqa: E402
SYNCTHING = shutil.which("syncthing")

NOTEBOOK = "sešit.fld"
FOLDER_ID = "sesity"
# Long enough for Syncthing to notice (its watcher waits a second), send and
# for the other side to take the file in.
SYNC_TIMEOUT = 90


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def page_text(path, group, page):
    for g in dump(path)["groups"]:
        if g["name"] == group:
            for p in g["pages"]:
                if p["name"] == page:
                    return p["text"]
    return None


class Machine:
    """One side: a home, a Syncthing configuration and the synced folder."""

    def __init__(self, root, name):
        self.name = name
        self.home = os.path.join(root, name)
        self.config = os.path.join(self.home, "syncthing")
        self.folder = os.path.join(self.home, "Sešity")
        self.notebook = os.path.join(self.folder, NOTEBOOK)
        self.gui_port = free_port()
        self.listen_port = free_port()
        os.makedirs(os.path.join(self.folder, ".stfolder"))
        self.env = private_env(self.home,
                               XDG_STATE_HOME=os.path.join(self.home, ".local", "state"),
                               STNODEFAULTFOLDER="1", STNOUPGRADE="1")
        settings = os.path.join(self.env["XDG_CONFIG_HOME"], "Brenmoor Software")
        os.makedirs(settings)
        with open(os.path.join(settings, "Folion.conf"), "w") as f:
            f.write("[1.10/MainForm/FileAssociations]\nCheckOnAppStart=false\n")
        subprocess.run([SYNCTHING, "generate", "--home", self.config], env=self.full_env(),
                       check=True, timeout=60, capture_output=True)
        self.device_id = subprocess.run(
            [SYNCTHING, "serve", "--home", self.config, "--device-id"], env=self.full_env(),
            check=True, timeout=60, capture_output=True, text=True).stdout.strip()

    def full_env(self, desk=None):
        return {**(desk.env if desk else os.environ), **self.env}

    def configure(self, other):
        """Loopback only: no discovery, relays or NAT; the other side by address."""
        path = os.path.join(self.config, "config.xml")
        tree = ET.parse(path)
        root = tree.getroot()
        for folder in root.findall("folder"):
            root.remove(folder)
        gui = root.find("gui")
        gui.find("address").text = f"127.0.0.1:{self.gui_port}"
        options = root.find("options")
        settings = {
            "listenAddress": f"tcp://127.0.0.1:{self.listen_port}",
            "globalAnnounceEnabled": "false", "localAnnounceEnabled": "false",
            "relaysEnabled": "false", "natEnabled": "false", "startBrowser": "false",
            "urAccepted": "-1", "autoUpgradeIntervalH": "0", "crashReportingEnabled": "false",
            "reconnectionIntervalS": "1",
        }
        for key, value in settings.items():
            element = options.find(key)
            if element is None:
                element = ET.SubElement(options, key)
            element.text = value
        device = ET.SubElement(root, "device", {
            "id": other.device_id, "name": other.name, "compression": "metadata",
            "introducer": "false"})
        ET.SubElement(device, "address").text = f"tcp://127.0.0.1:{other.listen_port}"
        folder = ET.Element("folder", {
            "id": FOLDER_ID, "label": "Sešity", "path": self.folder, "type": "sendreceive",
            "rescanIntervalS": "5", "fsWatcherEnabled": "true", "fsWatcherDelayS": "1"})
        for device_id in (self.device_id, other.device_id):
            ET.SubElement(folder, "device", {"id": device_id})
        root.insert(0, folder)
        tree.write(path, encoding="unicode")

    def start_syncthing(self, desk):
        return desk._start([SYNCTHING, "serve", "--home", self.config, "--no-browser",
                            "--no-restart", "--gui-address", f"127.0.0.1:{self.gui_port}"],
                           name=f"syncthing-{self.name}", env=self.full_env(desk))


def wait_synced(what, path, predicate):
    def ok():
        try:
            return predicate(path)
        except (OSError, subprocess.CalledProcessError, json.JSONDecodeError):
            return False  # not there yet, or being replaced
    wait_for(what, ok, SYNC_TIMEOUT, interval=0.5)


class Window:
    """A Folion on one machine, driven as a person would."""

    def __init__(self, desk, sr, machine):
        self.desk, self.sr, self.machine = desk, sr, machine
        self.proc = desk.launch([FOLION, machine.notebook], extra_env=machine.env,
                                name=f"folion-{machine.name}")
        self.app = wait_for("the program on the accessibility bus",
                            lambda: sr.application(self.proc.pid), 20)
        self.frame = wait_for("the main window",
                              lambda: sr.window(self.app, "sešit - Folion"), 20)
        self.desk.wait_visible("sešit - Folion")
        self.window_id = wait_for("the window's id", lambda: self.x_window(), 10)
        # Side by side, as on two screens.
        left = 0 if machine.name == "a" else 640
        self.desk.xdotool("windowsize", "--sync", self.window_id, "630", "850")
        self.desk.xdotool("windowmove", "--sync", self.window_id, str(left), "0")

    def x_window(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid),
                              "--name", "Folion"], env=self.desk.env, capture_output=True,
                             text=True, timeout=10).stdout.split()
        return out[-1] if out else None

    def activate(self):
        def active():
            if self.sr.has_state(self.frame, "active"):
                return True
            self.desk.xdotool("windowactivate", self.window_id)
            return False
        wait_for("the window to be active", active, 10, interval=0.5)

    def text_box(self):
        return [t for t in self.sr.find_all(self.frame, role="text")
                if self.sr.has_state(t, "editable")][0]

    def open_page(self, name):
        tree = self.sr.find(self.frame, role="tree")
        cell = wait_for(f"the page {name}", lambda: next(
            (c for c in self.sr.find_all(tree, role="table cell") if c.get_name() == name),
            None), 10)
        self.activate()
        # A click on the selected row would start renaming it.
        if not self.sr.has_state(cell, "selected"):
            click(self.desk, cell)
        wait_for(f"{name} shown", lambda: self.sr.find(self.frame, role="label", name=name), 10)

    def type_into(self, page, text, at_start=False):
        """Types text at the end of the page's text (at_start: before it)."""
        self.open_page(page)
        box = self.text_box()
        click(self.desk, box)
        before = self.sr.text_of(box)
        self.desk.key("ctrl+Home" if at_start else "ctrl+End")
        self.desk.type_text(text)
        after = text + before if at_start else before + text
        wait_for("the typed text", lambda: self.sr.text_of(box) == after, 10)

    def save(self):
        self.activate()
        before = os.stat(self.machine.notebook).st_mtime_ns
        self.desk.key("ctrl+s")
        wait_for("the save", lambda: os.stat(self.machine.notebook).st_mtime_ns != before, 10)

    def button(self, name):
        return self.sr.find(self.frame, role="push button", name=name)

    def status(self):
        bar = self.sr.find(self.frame, role="status bar")
        return bar.get_name() if bar else ""

    def page_shown(self, page):
        self.open_page(page)
        return self.sr.text_of(self.text_box())


def scenario(run, desk, sr, a, b):
    # The notebook is made on machine A and reaches B through Syncthing.
    with open(os.path.join(a.home, "start.json"), "w", encoding="utf-8") as f:
        json.dump({"groups": [{"name": "Práce", "pages": [
            {"name": "Plán", "text": "první řádek\r\ndruhý řádek\r\ntřetí řádek"},
            {"name": "Úkoly", "text": "koupit mléko"}]}]}, f, ensure_ascii=False)
    subprocess.run([TOOL, "import", os.path.join(a.home, "start.json"), a.notebook],
                   check=True, timeout=30, env=a.full_env())
    for machine in (a, b):
        machine.start_syncthing(desk)
    wait_synced("the notebook on machine B", b.notebook,
                lambda p: open(p, "rb").read() == open(a.notebook, "rb").read())
    run.check("Syncthing brought the notebook to machine B",
              page_text(b.notebook, "Práce", "Úkoly") == "koupit mléko")

    wa = Window(desk, sr, a)
    wb = Window(desk, sr, b)

    # -- different pages: A saves, B has unsaved changes and merges ----------
    wa.type_into("Plán", " A")
    wb.type_into("Úkoly", " a chleba")
    wa.save()
    merge = wait_for("the bar on machine B", lambda: wb.button("Sloučit"), SYNC_TIMEOUT,
                     interval=0.5)
    run.check("B offers the three choices",
              all(wb.button(n) for n in ("Sloučit", "Načíst verzi z disku", "Ponechat moji")))
    sr.press(merge)
    run.check("B's status bar counts the merge",
              eventually(lambda: "sloučených záznamů 1, konfliktů 0" in wb.status(), 10),
              wb.status())
    run.check("B shows A's edit after the merge",
              eventually(lambda: wb.page_shown("Plán").endswith("třetí řádek A"), 10))
    wb.save()
    # A has nothing unsaved: it reloads what B saved.
    wait_synced("B's save on machine A", a.notebook,
                lambda p: page_text(p, "Práce", "Úkoly") == "koupit mléko a chleba")
    run.check("A reloads B's edit in place",
              eventually(lambda: "načten znovu" in wa.status(), SYNC_TIMEOUT), wa.status())
    run.check("A shows B's edit", eventually(lambda: wa.page_shown("Úkoly")
                                              == "koupit mléko a chleba", 10))

    # -- the same page: A edits its first line, B its last ---------------------
    wa.type_into("Plán", "A: ", at_start=True)
    wb.type_into("Plán", " B")
    wa.save()
    merge = wait_for("the bar on machine B again", lambda: wb.button("Sloučit"), SYNC_TIMEOUT,
                     interval=0.5)
    sr.press(merge)
    wb.save()
    both = "A: první řádek\r\ndruhý řádek\r\ntřetí řádek A B"
    for machine in (a, b):
        wait_synced(f"both edits of the page on machine {machine.name}", machine.notebook,
                    lambda p: page_text(p, "Práce", "Plán") == both)
    files = [dump(m.notebook)["groups"] for m in (a, b)]
    run.check("both files hold both edits of both rounds", files[0] == files[1]
              and page_text(a.notebook, "Práce", "Úkoly") == "koupit mléko a chleba"
              and page_text(a.notebook, "Práce", "Plán") == both, files)
    run.check("A's window shows the merged page",
              eventually(lambda: wa.page_shown("Plán") == both.replace("\r\n", "\n"), 20),
              repr(wa.page_shown("Plán")))
    conflicts = [n for m in (a, b) for n in os.listdir(m.folder) if "sync-conflict" in n]
    run.check("Syncthing saw no conflict: each side saved after taking the other's in",
              not conflicts, conflicts)


def main():
    if SYNCTHING is None:
        print("FAILED: syncthing is not installed (scripts/install-deps.sh test)")
        return 1
    run = Run()
    root = tempfile.mkdtemp(prefix="folion-sync-")
    try:
        a = Machine(root, "a")
        b = Machine(root, "b")
        a.configure(b)
        b.configure(a)
        with Desktop() as desk:
            import screenreader as sr
            try:
                scenario(run, desk, sr, a, b)
            except Exception:
                run.stopped_early(desk, "folion-sync-failure.png",
                                  ("syncthing-a", "syncthing-b", "folion-a", "folion-b"), 3000)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return run.finish()


if __name__ == "__main__":
    sys.exit(main())

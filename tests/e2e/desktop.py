"""A private desktop for end-to-end runs: Xvfb, a session bus with the
accessibility bus, a window manager, and helpers that act and look the way a
person and a screen reader do. Every wait is bounded."""

import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

# Czech letters that xdotool cannot type reliably unless they sit on a key.
CZECH_KEYSYMS = {
    "á": "aacute", "č": "ccaron", "ď": "dcaron", "é": "eacute", "ě": "ecaron",
    "í": "iacute", "ň": "ncaron", "ó": "oacute", "ř": "rcaron", "š": "scaron",
    "ť": "tcaron", "ú": "uacute", "ů": "uring", "ý": "yacute", "ž": "zcaron",
}
SPARE_KEYCODES = range(200, 200 + len(CZECH_KEYSYMS))


class Timeout(AssertionError):
    pass


class _Forked:
    """A process that forked away from us (the session bus daemon), known by
    its PID only."""

    def __init__(self, pid):
        self.pid = pid

    def poll(self):
        try:
            with open(f"/proc/{self.pid}/stat", "rb") as f:
                ended = f.read().rsplit(b")", 1)[1].split()[0] == b"Z"
        except OSError:
            ended = True
        return 0 if ended else None


def wait_for(what, predicate, timeout=10.0, interval=0.1):
    """Polls predicate until it returns a true value; fails after timeout."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            value = predicate()
            if value:
                return value
        except Exception as error:  # the accessibility tree changes under us
            last_error = error
        time.sleep(interval)
    raise Timeout(f"timed out after {timeout:.0f} s waiting for {what}"
                  + (f" (last error: {last_error})" if last_error else ""))


def eventually(predicate, timeout=10.0, interval=0.1):
    """Whether predicate becomes true within timeout."""
    try:
        wait_for("a condition", predicate, timeout, interval)
        return True
    except Timeout:
        return False


# Every process a desktop starts carries this variable, naming the desktop, in
# its environment; so do the ones those start (the buses' services, the
# accessibility bus's own daemon), whatever became of their parents.
MARK = "FOLION_E2E_DESKTOP"


def marked_processes(mark):
    """The PIDs of the live processes whose environment holds MARK=mark."""
    needle = f"{MARK}={mark}".encode()
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as f:
                if needle not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{name}/stat", "rb") as f:
                if f.read().rsplit(b")", 1)[1].split()[0] == b"Z":
                    continue  # ended; its parent has not collected it yet
        except OSError:
            continue  # gone meanwhile, or not ours to read
        found.append(int(name))
    return found


class Desktop:
    def __init__(self, width=1280, height=900, window_manager=("openbox", "--sm-disable")):
        self.size = (width, height)
        self.window_manager = list(window_manager)
        self.procs = []
        self.tmp = tempfile.mkdtemp(prefix="folion-e2e-")
        self.env = dict(os.environ)
        self.env[MARK] = self.tmp
        self.display = None

    # -- lifetime -----------------------------------------------------------
    def __enter__(self):
        try:
            self._start_x()
            self._start_bus()
            wm = self._start(self.window_manager, name="openbox")

            wait_for("the window manager",
                     lambda: wm.poll() is not None or self._wm_running(), timeout=15)
            if wm.poll() is not None:
                raise RuntimeError(f"the window manager ended with {wm.returncode}: "
                                   + self.log("openbox")[-2000:])
            self._map_czech_keys()
        except BaseException:
            # A failed start must not leave what it did start running.
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        self.stop_all()
        shutil.rmtree(self.tmp, ignore_errors=True)
        return False

    def stop_all(self):
        """Ends, by PID, every process this desktop started and every one
        they started: politely first, then for good."""
        for sig, grace in ((signal.SIGTERM, 5.0), (signal.SIGKILL, 5.0)):
            pids = {p.pid for p in self.procs if p.poll() is None}
            pids.update(marked_processes(self.tmp))
            if not pids:
                break
            for pid in sorted(pids, reverse=True):
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            deadline = time.monotonic() + grace
            while time.monotonic() < deadline:
                for proc in self.procs:
                    proc.poll()  # collects the ones we started
                if not any(p.poll() is None for p in self.procs) \
                        and not marked_processes(self.tmp):
                    break
                time.sleep(0.05)
        for proc in self.procs:
            if isinstance(proc, subprocess.Popen) and proc.poll() is None:
                proc.wait(timeout=5)

    def _start(self, argv, name, env=None, **kw):
        log = open(os.path.join(self.tmp, name + ".log"), "wb")
        try:
            proc = subprocess.Popen(argv, env=env or self.env, stdout=log, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL, start_new_session=True, **kw)
        finally:
            log.close()  # the child holds its own copy
        self.procs.append(proc)
        return proc

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        w, h = self.size
        # -noreset: without it the server starts afresh when its first
        # client leaves (the accessibility bus launcher is one), under the
        # window manager's feet.
        try:
            proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                     f"{w}x{h}x24", "-nolisten", "tcp", "-noreset"],
                                    pass_fds=(write_fd,), env=self.env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    start_new_session=True)
        finally:
            os.close(write_fd)
        self.procs.append(proc)
        with os.fdopen(read_fd) as pipe:
            ready, _, _ = select.select([pipe], [], [], 20)
            number = pipe.readline().strip() if ready else ""
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.env["DISPLAY"] = self.display

    def _start_bus(self):
        out = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                              "--print-pid=1"], env=self.env, capture_output=True, text=True,
                             timeout=20, check=True).stdout.split()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = out[0]
        self.procs.insert(0, _Forked(int(out[1])))
        self.env.pop("AT_SPI_BUS_ADDRESS", None)
        self.env["XDG_RUNTIME_DIR"] = os.path.join(self.tmp, "runtime")
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        self._start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], name="at-spi")
        # The reader of the accessibility tree lives in this process.
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            os.environ[key] = self.env[key]
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)

    def _wm_running(self):
        return subprocess.run(["wmctrl", "-m"], env=self.env, capture_output=True,
                              timeout=5).returncode == 0

    def _map_czech_keys(self):
        lines = []
        for keycode, keysym in zip(SPARE_KEYCODES, CZECH_KEYSYMS.values()):
            upper = keysym[0].upper() + keysym[1:]
            lines.append(f"keycode {keycode} = {keysym} {upper}")
        subprocess.run(["xmodmap", "-"], input="\n".join(lines), text=True, env=self.env,
                       check=True, timeout=10)

    # -- programs -------------------------------------------------------------
    def launch(self, argv, extra_env=None, name="app"):
        env = dict(self.env)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_QPA_PLATFORM"] = "xcb"  # the unit tests' offscreen setting must not leak in
        env.update(extra_env or {})
        proc = self._start(argv, name=name, env=env)
        return proc

    def log(self, name):
        with open(os.path.join(self.tmp, name + ".log"), "rb") as f:
            return f.read().decode("utf-8", "replace")

    # -- acting like a person -------------------------------------------------
    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=20)

    def wait_visible(self, title, timeout=15):
        """Waits until a window of that exact title is mapped on the screen
        (the accessibility bus announces windows before they are)."""
        pattern = "^" + "".join("\\" + c if c in ".^$*+?()[]{}|\\" else c for c in title) + "$"
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", pattern],
                       env=self.env, check=True, timeout=timeout, capture_output=True)
        time.sleep(0.3)  # the window manager's focus follows the map

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", "--delay", "60", *keys)

    def type_text(self, text):
        """Types text, Czech letters and line breaks included."""
        chunk = ""
        for ch in text:
            if ch == "\n":
                if chunk:
                    self.xdotool("type", "--delay", "40", chunk)
                    chunk = ""
                self.key("Return")
            elif ch.lower() in CZECH_KEYSYMS:
                if chunk:
                    self.xdotool("type", "--delay", "40", chunk)
                    chunk = ""
                keysym = CZECH_KEYSYMS[ch.lower()]
                self.key(keysym if ch.islower() else "shift+" + keysym)
            else:
                chunk += ch
        if chunk:
            self.xdotool("type", "--delay", "40", chunk)

    def set_clipboard(self, text):
        """Offers text on the clipboard, as another program's copy does, until
        the returned process (ended with the desktop at the latest) stops."""
        path = os.path.join(self.tmp, "clipboard.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        # -quiet keeps xclip in the foreground, so that its PID is the one to end.
        proc = self._start(["xclip", "-quiet", "-selection", "clipboard", "-i", path],
                           name="xclip")
        wait_for("the clipboard", lambda: subprocess.run(
            ["xclip", "-o", "-selection", "clipboard"], env=self.env, capture_output=True,
            timeout=5).stdout.decode("utf-8", "replace") == text, 10)
        return proc

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True, timeout=30)

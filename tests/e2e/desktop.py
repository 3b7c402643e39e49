"""A private desktop for end-to-end runs: Xvfb, a session bus with the
accessibility bus, a window manager, and helpers that act and look the way a
person and a screen reader do. Every wait is bounded."""

import os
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


class Desktop:
    def __init__(self, width=1280, height=900):
        self.size = (width, height)
        self.procs = []
        self.tmp = tempfile.mkdtemp(prefix="folion-e2e-")
        self.env = dict(os.environ)

    # -- lifetime -----------------------------------------------------------
    def __enter__(self):
        self._start_x()
        self._start_bus()
        self._start(["openbox", "--sm-disable"], name="openbox")
        wait_for("the window manager", lambda: self._wm_running(), timeout=15)
        self._map_czech_keys()
        return self

    def __exit__(self, *exc):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for proc in reversed(self.procs):
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
        shutil.rmtree(self.tmp, ignore_errors=True)
        return False

    def _start(self, argv, name, env=None, **kw):
        log = open(os.path.join(self.tmp, name + ".log"), "wb")
        proc = subprocess.Popen(argv, env=env or self.env, stdout=log, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, start_new_session=True, **kw)
        self.procs.append(proc)
        return proc

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        w, h = self.size
        proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{w}x{h}x24",
                                 "-nolisten", "tcp"], pass_fds=(write_fd,), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        self.procs.append(proc)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number

    def _start_bus(self):
        out = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                              "--print-pid=1"], env=self.env, capture_output=True, text=True,
                             timeout=20, check=True).stdout.split()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = out[0]
        self.bus_pid = int(out[1])
        self.env.pop("AT_SPI_BUS_ADDRESS", None)
        self.env["XDG_RUNTIME_DIR"] = os.path.join(self.tmp, "runtime")
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        self._start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], name="at-spi")

        class _Bus:  # so that __exit__ ends the bus daemon too
            def __init__(self, pid):
                self.pid = pid

            def poll(self):
                try:
                    os.kill(self.pid, 0)
                    return None
                except ProcessLookupError:
                    return 0

            def wait(self, timeout=None):
                wait_for("the bus to end", lambda: self.poll() is not None, timeout=timeout or 5)

        self.procs.insert(0, _Bus(self.bus_pid))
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

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True, timeout=30)

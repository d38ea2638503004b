"""The world an acceptance journey runs in, and the ways a person or a screen reader reaches the
program: an X display (Xvfb) with a real window manager (openbox), an AT-SPI bus, the run
command's local world (virtual cartridge, the maker's web site, the online database), and the
real `kobaltrix` binary with a PC database and a save store that already hold data.

Everything the journeys do goes through the accessibility tree (pyatspi), the keyboard and mouse
(xdotool) and the window manager's own properties (xprop); effects are checked where they land:
the cartridge's state and trace, and the files on disk through `kobaltrix-cli`.

Debian's /usr/bin/python3 is the interpreter: it is the one that imports python3-pyatspi.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

# The captions and names the journeys look for, in one place.
CAPTION_CODES = "Codes"
CAPTION_SAVES = "Saves"
CAPTION_CARTRIDGE = "Kobaltrix"
CAPTION_PC = "PC Database"
CAPTION_ONLINE = "Online"
CAPTION_UPGRADE = "Upgrade"
CAPTION_BACKUP = "Backup Checked"
CAPTION_RESTORE = "Restore Checked"
CAPTION_DOWNLOAD = "Download Checked"
CAPTION_SEND = "Send Checked"
CAPTION_SEARCH = "Search"

SCREEN = (1280, 1024)


class JourneyFailed(AssertionError):
    pass


def log(text):
    sys.stderr.write("[%7.2f] %s\n" % (time.monotonic() - _START, text))
    sys.stderr.flush()


_START = time.monotonic()


def wait_for(what, predicate, timeout=30.0, interval=0.1):
    """Polls until predicate() gives a true value and returns it; fails naming `what`."""
    end = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except Exception as error:  # the tree changes under our feet while windows come and go
            last_error = error
        if time.monotonic() >= end:
            raise JourneyFailed("timed out waiting for %s%s" %
                                (what, " (last error: %r)" % last_error if last_error else ""))
        time.sleep(interval)


class Display:
    """Xvfb on a free display number, and openbox on it."""

    def __init__(self, workdir):
        self.workdir = workdir
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx24" % SCREEN, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise JourneyFailed("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        os.environ["DISPLAY"] = self.name
        self.wm = None

    def start_window_manager(self):
        config = os.path.join(self.workdir, "openbox-rc.xml")
        shutil.copy("/etc/xdg/openbox/rc.xml", config)
        self.wm = subprocess.Popen(["openbox", "--sm-disable", "--config-file", config],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the window manager", lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in xprop_root(
            "_NET_SUPPORTING_WM_CHECK"), timeout=20)

    def close(self):
        for process in (self.wm, self.xvfb):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()


def xprop_root(prop):
    return subprocess.run(["xprop", "-root", prop], capture_output=True, text=True,
                          timeout=10).stdout


def xprop_window(window, *props):
    return subprocess.run(["xprop", "-id", str(window)] + list(props), capture_output=True,
                          text=True, timeout=10).stdout


def window_ids(text):
    return [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", text.split("#", 1)[-1])] \
        if "#" in text else []


def stacking_order():
    """The managed windows, bottom to top, as the window manager stacks them."""
    return window_ids(xprop_root("_NET_CLIENT_LIST_STACKING"))


def active_window():
    ids = window_ids(xprop_root("_NET_ACTIVE_WINDOW"))
    return ids[0] if ids else 0


def window_pid(window):
    match = re.search(r"_NET_WM_PID\(CARDINAL\) = (\d+)", xprop_window(window, "_NET_WM_PID"))
    return int(match.group(1)) if match else 0


def window_geometry(window):
    out = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True,
                         timeout=10).stdout
    values = {}
    for key, name in (("Absolute upper-left X", "x"), ("Absolute upper-left Y", "y"),
                      ("Width", "w"), ("Height", "h")):
        match = re.search(key + r":\s+(-?\d+)", out)
        values[name] = int(match.group(1)) if match else 0
    return (values["x"], values["y"], values["w"], values["h"])


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True, timeout=20)


class World:
    """The run command's local world in a folder of its own, and the program's settings."""

    def __init__(self, build, source, workdir):
        self.build = build
        self.source = source
        self.dir = workdir
        self.demo = os.path.join(workdir, "demo")
        self.home = os.path.join(workdir, "home")
        self.program_dir = os.path.join(workdir, "KobaltrixGBA") + "/"
        self.processes = []
        for folder in (self.demo, self.home):
            os.makedirs(folder, exist_ok=True)
        runtime = os.path.join(workdir, "run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = os.environ
        env["HOME"] = self.home
        env["XDG_RUNTIME_DIR"] = runtime
        env["XDG_CONFIG_HOME"] = os.path.join(self.home, ".config")
        env["XDG_DATA_HOME"] = os.path.join(self.home, ".local", "share")
        env["TMPDIR"] = os.path.join(workdir, "tmp")
        os.makedirs(env["TMPDIR"], exist_ok=True)
        env["KOBALTRIX_REGISTRY"] = os.path.join(workdir, "Kobaltrix for GBA.reg")
        env["KOBALTRIX_ONLINE"] = "1"
        env["QT_QPA_PLATFORM"] = "xcb"
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_ACCESSIBILITY"] = "1"
        env["NO_AT_BRIDGE"] = "0"
        env.pop("QT_QPA_PLATFORMTHEME", None)
        # Every place the program may open a browser or a mail program stays inside the test.
        self.bin = os.path.join(workdir, "bin")
        os.makedirs(self.bin, exist_ok=True)
        env["PATH"] = self.bin + ":" + env.get("PATH", "/usr/bin:/bin")

    def tool(self, name):
        return os.path.join(self.build, name)

    def start(self):
        www = os.path.join(self.demo, "www")
        os.makedirs(www, exist_ok=True)
        port_file = os.path.join(self.demo, "http.port")
        with open(port_file, "w") as out, open(os.path.join(self.demo, "http.log"), "w") as err:
            self.processes.append(subprocess.Popen(
                [sys.executable, os.path.join(self.source, "tests/support/http_server.py"), www],
                stdout=out, stderr=err))
        wait_for("the web server's port", lambda: os.path.getsize(port_file) > 0, timeout=20)
        with open(port_file) as f:
            self.port = int(f.readline())
        subprocess.run([self.tool("kx-demo"), self.demo, str(self.port),
                        self.tool("kx_sqlext.so")], check=True)
        online = os.path.join(self.demo, "online.sqlite")
        with open(os.path.join(self.demo, "online.sql"), "rb") as sql:
            subprocess.run(["sqlite3", "-batch", "-bail", online], stdin=sql, check=True)
        self.socket = os.path.join(self.demo, "cart.sock")
        self.trace = os.path.join(self.demo, "cart.trace")
        self.cart_state = os.path.join(self.demo, "cart.state")
        self.cartridge = None
        self.restart_cartridge()
        os.environ["KOBALTRIX_CARTRIDGE"] = "sim:" + self.socket
        os.environ["KOBALTRIX_VERSION_SERVER"] = "127.0.0.1:%d" % self.port
        # The world signs its firmware with a key of this run and names its online database as
        # a data source of its own ODBC configuration, as the run command does.
        os.environ["KOBALTRIX_TRUSTED_KEY_FILE"] = os.path.join(self.demo, "signing.pub")
        os.environ["ODBCINI"] = os.path.join(self.demo, "odbc.ini")
        subprocess.run([self.tool("kobaltrix"), "--install", self.program_dir], check=True)
        # A user who has used the program before: codes in the PC database, saves in the store.
        shutil.copy(os.path.join(self.demo, "pc-codes.qbc"),
                    os.path.join(self.program_dir, "PCDatabase.qbc"))
        for save in ("dungeon-final.qbs", "knights-100.qbs"):
            self.cli("saves", "import", os.path.join(www, "saves", save))

    def restart_cartridge(self, *flags):
        """(Re)starts the virtual cartridge on the same socket and state, with fault flags
        (`--no-game`, `--refuse 13`, `--stop-after N`, ...) or none."""
        if self.cartridge is not None:
            self.cartridge.terminate()
            self.cartridge.wait(10)
            self.processes.remove(self.cartridge)
        if os.path.exists(self.socket):
            os.remove(self.socket)
        self.cartridge = subprocess.Popen(
            [self.tool("kobaltrix-cartsim"), "--socket", self.socket, "--state",
             self.cart_state, "--trace", self.trace] + list(flags))
        self.processes.append(self.cartridge)
        wait_for("the virtual cartridge's socket", lambda: os.path.exists(self.socket),
                 timeout=20)

    def cart_state_bytes(self):
        with open(self.cart_state, "rb") as f:
            return f.read()

    def cli(self, *args, check=True):
        result = subprocess.run([self.tool("kobaltrix-cli")] + list(args), capture_output=True,
                                text=True, timeout=120)
        if check and result.returncode != 0:
            raise JourneyFailed("kobaltrix-cli %s failed: %s" % (" ".join(args), result.stderr))
        return result

    def cli_json(self, *args):
        return json.loads(self.cli(*(list(args) + ["--json"])).stdout)

    def pc_database(self):
        """The PC code database file as `codes show` reads it: {game: [cheat names]}."""
        data = self.cli_json("codes", "show", os.path.join(self.program_dir, "PCDatabase.qbc"))
        return {g["name"]: [c["name"] for c in g["cheats"]] for g in data["games"]}

    def save_store(self):
        data = self.cli_json("saves", "store", os.path.join(self.program_dir, "SavedGames"))
        return {g["name"]: [s["name"] for s in g["saves"]] for g in data["games"]}

    def trace_lines(self):
        try:
            with open(self.trace) as f:
                return sum(1 for _ in f)
        except FileNotFoundError:
            return 0

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()


def start_program(world, args=(), cwd=None):
    log("starting kobaltrix %s" % " ".join(args))
    out = open(os.path.join(world.dir, "kobaltrix.log"), "a")
    return subprocess.Popen([world.tool("kobaltrix"), "--nologo"] + list(args), cwd=cwd,
                            stdout=out, stderr=subprocess.STDOUT)

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The desktops an X11 Session (xharness.py) runs on, each an X server and a
window manager: a bare Xvfb (Xvfb), Xvfb with openbox (Openbox), and GNOME's
and Plasma's own compositors run headless, each with its Xwayland as the X
server (Mutter, KWin). Each class knows how its desktop starts and ends, and
what its window manager reports in a way of its own (frame extents, the
frame's rectangle, the allowed actions, a rootless X server).

A display number has two sockets, an abstract one and a file in
/tmp/.X11-unix, and X servers look for a free number in different ways:
Xvfb with -displayfd takes the first whose abstract socket is free, and
makes no lock file; mutter and KWin pass over numbers with a live lock
file, and KWin, trying a number, replaces its file socket for a moment and
then removes it. The program (libxcb) connects through the abstract socket,
python-xlib through the file while there is one. So Xvfb's number is locked
before its server starts there, the Session checks that its connection
reached the server its desktop started (serves()), and Xvfb gets a cookie of
its own, which the programs of the session are given (XAUTHORITY): no
program of another session can show up on its screen."""

import glob
import json
import os
import re
import shlex
import shutil
import socket
import struct
import subprocess

from processes import alive, group_of, start_group, stop
from waiting import wait_for

# The display numbers an Xvfb may take.
LAST_DISPLAY = 999
MAXIMIZED = {"_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT"}
MAXIMIZE_ACTIONS = {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"}


class Desktop:
    """One session's X server and window manager. The quirk methods take the
    Session, whose X connection they read through."""

    name = None
    # The X server is a rootless Xwayland: no root window to read pixels
    # from, the compositor owns the screen.
    rootless = False
    # Seconds within which the X server, once started, takes connections.
    connect_timeout = 0

    def __init__(self, tmp, screen, scale):
        """tmp: the session's private folder; screen: its size in X pixels;
        scale: the compositor's output scale."""
        self.tmp = tmp
        self.screen = screen
        self.scale = scale
        self.display = None  # ":N" once the server runs
        self.xauthority = None  # the server's cookie, for its clients
        self.bus = None  # the session bus that the programs share, where the desktop has one

    def start(self):
        """Starts the X server; sets display and xauthority."""
        raise NotImplementedError

    def serves(self, pid):
        """Whether process pid is the X server this desktop started."""
        raise NotImplementedError

    def manage(self, session):
        """Once the Session is connected: returns when the window manager
        is ready for windows."""

    def end_server(self):
        """Ends the X server (and the window manager with it, where the
        compositor is both); again does nothing."""
        raise NotImplementedError

    def close(self):
        """Ends what start() started; nothing where it started nothing."""
        raise NotImplementedError

    def details(self):
        """What to tell with a failed start."""
        return ""

    # -- what the window manager reports, read its way ----------------------

    def placed(self, session, window):
        """Returns once a new window lies where the window manager puts it."""

    def frame_extents(self, session, window):
        """The frame's left, right, top and bottom widths."""
        return session.prop(window, "_NET_FRAME_EXTENTS")

    def frame_rect(self, session, window):
        """x, y, width, height of the window with its frame, in X pixels."""
        x, y, width, height = session.geometry(window)
        left, right, top, bottom = self.frame_extents(session, window)
        return x - left, y - top, width + left + right, height + top + bottom

    def maximize_allowed(self, session, window):
        """Whether the window manager lets the user maximize the window."""
        return MAXIMIZE_ACTIONS <= session.atoms(window, "_NET_WM_ALLOWED_ACTIONS")


class Xvfb(Desktop):
    """Xvfb alone, without a window manager."""

    name = "none"

    def __init__(self, tmp, screen, scale):
        super().__init__(tmp, screen, scale)
        self.xauthority = os.path.join(tmp, "xauthority")
        self.xvfb_process = None
        self.lock = None  # the display number's lock file, while the session holds it

    def start(self):
        _write_cookie(self.xauthority)
        width, height = self.screen
        # The first number whose lock file the session can take, and whose
        # sockets Xvfb can then bind (one of them may be another server's
        # that keeps no lock file).
        for number in range(LAST_DISPLAY + 1):
            if not self._lock_display(number):
                continue
            read_end, write_end = os.pipe()
            self.xvfb_process = subprocess.Popen(
                ["Xvfb", f":{number}", "-nolock", "-displayfd", str(write_end),
                 "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp", "-noreset",
                 "-auth", self.xauthority],
                pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_end)
            told = b""
            while not told.endswith(b"\n"):
                chunk = os.read(read_end, 16)
                if not chunk:
                    break  # Xvfb ended: the number is taken
                told += chunk
            os.close(read_end)
            if told:
                self.display = f":{number}"
                return
            self.xvfb_process.wait()
            self.xvfb_process = None
            _remove(self.lock)
            self.lock = None
        raise RuntimeError("Xvfb found no free display number")

    def _lock_display(self, number):
        """Takes the display number's lock file, as X servers do, before its
        server starts: mutter and KWin pass over a number with a live lock.
        It names this process, which holds the number for the session. False
        when a live process holds it; a lock of a process that has ended is
        stale."""
        path = f"/tmp/.X{number}-lock"
        while True:
            try:
                fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
            except FileExistsError:
                if not _stale(path):
                    return False
                _remove(path)
                continue
            with os.fdopen(fd, "w", encoding="ascii") as f:
                f.write(f"{os.getpid():10d}\n")
            self.lock = path
            return True

    def serves(self, pid):
        return pid == self.xvfb_process.pid

    def end_server(self):
        stop(self.xvfb_process)

    def close(self):
        # The lock first: once the server has ended, the number is another's.
        if self.lock is not None:
            _remove(self.lock)
            self.lock = None
        if self.xvfb_process is not None:
            self.end_server()


class Openbox(Xvfb):
    """Xvfb with openbox, whose mouse bindings inside client windows are
    removed (they grab the pointer on a press and delay synthetic clicks)."""

    name = "openbox"

    def manage(self, session):
        with open("/etc/xdg/openbox/rc.xml", encoding="utf-8") as f:
            config = f.read()
        config = re.sub(r'<context name="Client">.*?</context>', "", config, flags=re.S)
        path = os.path.join(self.tmp, "rc.xml")
        with open(path, "w", encoding="utf-8") as f:
            f.write(config)
        # openbox claims the screen (and sets _NET_SUPPORTING_WM_CHECK) early
        # in its start-up; a window mapped before that start-up ends is never
        # managed. It runs its --startup command once it is ready for windows.
        started = os.path.join(self.tmp, "openbox-started")
        session.launch(["openbox", "--config-file", path, "--startup", "touch " + shlex.quote(started)])
        wait_for(lambda: os.path.exists(started), "openbox to start")


class Compositor(Desktop):
    """A desktop's compositor run headless, its Xwayland the X server, on a
    session bus of its own. Its process group holds the compositor with
    everything it started (Xwayland, the helpers of the bus), ended together."""

    program = None  # the compositor's executable
    package = None  # the Debian package that brings it
    rootless = True
    connect_timeout = 30

    def __init__(self, tmp, screen, scale):
        super().__init__(tmp, screen, scale)
        self.bus_daemon = None
        self.compositor_process = None  # leads the process group
        self.log_path = os.path.join(tmp, "compositor.log")

    def command(self, program):
        """The compositor's command line; program is its executable."""
        raise NotImplementedError

    def display_told(self):
        """The display its Xwayland took, once the compositor has told it; else None."""
        raise NotImplementedError

    def env(self):
        """The compositor's environment: nothing of the caller's session, its
        settings and runtime files in this session's folder."""
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "XDG_", "WAYLAND", "DBUS_SESSION", "DISPLAY", "XAUTHORITY"))}
        home = os.path.join(self.tmp, "home")
        os.makedirs(os.path.join(home, ".config"), exist_ok=True)
        env.update(XDG_RUNTIME_DIR=self.tmp, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   GSETTINGS_BACKEND="memory", LANG=env.get("LANG", "C.UTF-8"))
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        return env

    def config_file(self, name):
        return os.path.join(self.env()["XDG_CONFIG_HOME"], name)

    def start(self):
        program = shutil.which(self.program)
        if program is None:
            raise RuntimeError(f"{self.program} is missing: install the Debian package "
                               f"{self.package} (scripts/deps.sh test)")
        if shutil.which("Xwayland") is None:
            raise RuntimeError("Xwayland is missing: install the Debian package xwayland (scripts/deps.sh test)")
        # The desktop's session bus, which the programs run here share with
        # the compositor (and the accessibility bus it starts on demand).
        self.bus_daemon = start_group(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                      env=self.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.bus = self.bus_daemon.stdout.readline().decode().strip()
        if not self.bus:
            raise RuntimeError("dbus-daemon did not start")
        argv = self.command(program)
        with open(self.log_path, "wb") as log:
            self.compositor_process = start_group(argv, env=self.env(), stdout=log, stderr=subprocess.STDOUT)
        self.display = wait_for(self._display_told, f"{self.program} to start Xwayland", timeout=60)

    def _display_told(self):
        if self.compositor_process.poll() is not None:
            raise RuntimeError(f"{self.program} ended with status {self.compositor_process.returncode}:\n"
                               + self.log()[-3000:])
        return self.display_told()

    def serves(self, pid):
        # Xwayland runs in the compositor's process group.
        return group_of(pid) == self.compositor_process.pid

    def manage(self, session):
        # The window manager has taken the screen once it names itself there.
        wait_for(lambda: session.prop(session.root, "_NET_SUPPORTING_WM_CHECK"),
                 f"{self.program} to manage the X screen", timeout=30)

    def end_server(self):
        stop(self.compositor_process, group=True, timeout=10)

    def close(self):
        if self.compositor_process is not None:
            self.end_server()
        if self.bus_daemon is not None:
            stop(self.bus_daemon)  # after the compositor that used it

    def details(self):
        return "; its log:\n" + self.log()[-3000:]

    def log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def placed(self, session, window):
        # KWin once showed a new window at the screen's corner before
        # placing it: the window is taken as the window manager leaves it
        # once it has handled what came before.
        session.requests_handled(window)


class Mutter(Compositor):
    """GNOME's mutter 43."""

    name = "mutter"
    program = "mutter"
    package = "mutter"

    def command(self, program):
        if self.scale != 1:
            self._write_monitors()
        width, height = self.screen
        return [program, "--headless", "--virtual-monitor", f"{width}x{height}",
                "--wayland", "--wayland-display", "wayland-calc"]

    def display_told(self):
        found = re.search(r"Using public X11 display (:\d+)", self.log())
        return found and found.group(1)

    def start(self):
        super().start()
        # Its Xwayland's cookie, in the runtime folder.
        self.xauthority = wait_for(lambda: glob.glob(os.path.join(self.tmp, ".mutter-Xwaylandauth.*")),
                                   "mutter's X authority file")[0]

    def _write_monitors(self):
        # The settings GNOME's display panel writes, for mutter's virtual monitor.
        width, height = self.screen
        with open(self.config_file("monitors.xml"), "w", encoding="utf-8") as f:
            f.write(f"""<monitors version="2">
  <configuration>
    <logicalmonitor>
      <x>0</x><y>0</y><scale>{self.scale}</scale><primary>yes</primary>
      <monitor>
        <monitorspec>
          <connector>Meta-0</connector><vendor>MetaVendor</vendor>
          <product>MetaVirtualMonitor</product><serial>0x00</serial>
        </monitorspec>
        <mode><width>{width}</width><height>{height}</height><rate>60.000</rate></mode>
      </monitor>
    </logicalmonitor>
  </configuration>
</monitors>
""")

    def frame_extents(self, session, window):
        # mutter leaves _NET_FRAME_EXTENTS as it was when it takes the frame
        # away; a window it does not frame is a child of the root window.
        if window.query_tree().parent == session.root:
            return [0, 0, 0, 0]
        return super().frame_extents(session, window)

    def maximize_allowed(self, session, window):
        # mutter rewrites _NET_WM_ALLOWED_ACTIONS only when an action other
        # than maximize changes, so the window is asked to maximize, as the
        # title bar would ask, and is put back; a maximized one is restored
        # first, as the title bar's button would, and maximized again.
        def state():
            return session.atoms(window, "_NET_WM_STATE")
        maximized = MAXIMIZED <= state()
        if maximized:
            session.set_state(window, False, "MAXIMIZED_VERT", "MAXIMIZED_HORZ")
            wait_for(lambda: not MAXIMIZED & state(), "the window to be restored")
        before = session.geometry(window)
        session.set_state(window, True, "MAXIMIZED_VERT", "MAXIMIZED_HORZ")
        session.requests_handled(window)
        if not MAXIMIZED <= state():
            return False
        if not maximized:
            session.set_state(window, False, "MAXIMIZED_VERT", "MAXIMIZED_HORZ")
            wait_for(lambda: not MAXIMIZED & state() and session.geometry(window) == before,
                     "the window to be put back")
        return True


# Prints each window as KWin sees it, a line of JSON after the marker, then "end".
KWIN_WINDOWS_SCRIPT = """
function rect(r) { return [r.x, r.y, r.width, r.height]; }
var windows = workspace.clientList();
for (var i = 0; i < windows.length; ++i) {
    var w = windows[i];
    print("MARKER " + JSON.stringify({
        caption: w.caption, frame: rect(w.frameGeometry),
        resourceClass: String(w.resourceClass), resourceName: String(w.resourceName),
        maximizable: w.maximizable, resizeable: w.resizeable, noBorder: w.noBorder,
        closeable: w.closeable, fullScreen: w.fullScreen}));
}
print("MARKER end");
"""


class KWin(Compositor):
    """Plasma's KWin 5.27."""

    name = "kwin"
    program = "kwin_wayland"
    package = "kwin-wayland"

    def __init__(self, tmp, screen, scale):
        super().__init__(tmp, screen, scale)
        self.told = os.path.join(tmp, "display")  # where KWin's start command writes the display
        self.scripts_run = 0

    def command(self, program):
        with open(self.config_file("kwinrc"), "w", encoding="utf-8") as f:
            # X clients scale themselves, as Plasma's display settings offer
            # ("Apply scaling themselves"), instead of KWin stretching them.
            f.write(f"[Xwayland]\nScale={self.scale}\n")
        # KWin's package gives it a file capability, which a container
        # that may not grant it refuses to exec; a copy runs without.
        if not _can_exec(program):
            copy = os.path.join(self.tmp, "kwin_wayland")
            shutil.copy(program, copy)
            program = copy
        width, height = self.screen
        told = shlex.quote(self.told)
        # KWin starts the last argument once Xwayland is up: it tells the display.
        return [program, "--virtual", "--xwayland", "--socket", "wayland-calc",
                "--width", str(width // self.scale), "--height", str(height // self.scale),
                "--scale", str(self.scale), "--no-lockscreen", "--no-global-shortcuts",
                "--no-kactivities",
                "sh -c " + shlex.quote(f'printf "%s\\n" "$DISPLAY" > {told}.part && mv {told}.part {told}')]

    def display_told(self):
        if not os.path.exists(self.told):
            return None
        with open(self.told, encoding="utf-8") as f:
            return f.read().strip()

    def frame_rect(self, session, window):
        # KWin 5.27 gives _NET_FRAME_EXTENTS in its own logical pixels when X
        # clients scale themselves: the frame is read from KWin instead.
        x, y, width, height = session.geometry(window)
        for found in self.compositor_windows():
            fx, fy, fw, fh = (value * self.scale for value in found["frame"])
            if fx <= x and fy <= y and x + width <= fx + fw and y + height <= fy + fh:
                return fx, fy, fw, fh
        raise AssertionError("KWin lists no frame around the window")

    def compositor_windows(self):
        """KWin's own view of its windows, read with a script of its own:
        one dict for each (caption, frame in KWin's logical pixels,
        resourceClass, maximizable, resizeable, noBorder ...)."""
        self.scripts_run += 1
        marker = f"calc-windows-{self.scripts_run}"
        path = os.path.join(self.tmp, marker + ".js")
        with open(path, "w", encoding="utf-8") as f:
            f.write(KWIN_WINDOWS_SCRIPT.replace("MARKER", marker))
        call = ["gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path", "/Scripting",
                "--method"]
        env = self.env()
        for method in (["org.kde.kwin.Scripting.loadScript", path, marker], ["org.kde.kwin.Scripting.start"]):
            subprocess.run(call + method, env=env, check=True, stdout=subprocess.DEVNULL)

        def printed():
            lines = [line.split(marker + " ", 1)[1] for line in self.log().splitlines()
                     if marker + " " in line]
            return lines if lines and lines[-1] == "end" else None
        lines = wait_for(printed, "KWin's script to list the windows")
        subprocess.run(call + ["org.kde.kwin.Scripting.unloadScript", marker], env=env,
                       stdout=subprocess.DEVNULL)
        return [json.loads(line) for line in lines[:-1]]


# The desktops that CALC_DESKTOP names: those with a window manager.
WINDOW_MANAGERS = {desktop.name: desktop for desktop in (Openbox, Mutter, KWin)}


def desktop_named(name=None):
    """The desktop class that tests run under: name, else CALC_DESKTOP, else openbox."""
    name = name or os.environ.get("CALC_DESKTOP") or "openbox"
    if name not in WINDOW_MANAGERS:
        raise ValueError(f"CALC_DESKTOP={name}: not one of {', '.join(WINDOW_MANAGERS)}")
    return WINDOW_MANAGERS[name]


def _write_cookie(path):
    """An X authority file with a new cookie for the local host, any display."""
    def counted(data):
        return struct.pack(">H", len(data)) + data
    family_local = 256
    with open(path, "wb") as f:
        f.write(struct.pack(">H", family_local) + counted(socket.gethostname().encode()) + counted(b"")
                + counted(b"MIT-MAGIC-COOKIE-1") + counted(os.urandom(16)))


def _stale(lock):
    """Whether a display's lock file names a process that has ended."""
    try:
        with open(lock, encoding="ascii") as f:
            holder = int(f.read().strip() or 0)
    except FileNotFoundError:
        return True  # removed meanwhile
    except (OSError, ValueError):
        return False
    if holder <= 0:
        return False  # being written
    return not alive(holder)


def _remove(path):
    try:
        os.remove(path)
    except FileNotFoundError:
        pass


def _can_exec(program):
    try:
        subprocess.run([program, "--version"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env={"PATH": os.environ.get("PATH", "")}, timeout=30)
        return True
    except PermissionError:
        return False

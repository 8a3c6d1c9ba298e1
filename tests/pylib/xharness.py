# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""A private X server with a real window manager, for tests that need what only
a real X11 window shows: mapping, frames, window-manager state, pixels. The
start-up bench (bench/startup/run.py) runs on it as well, and ends and watches
its programs with the helpers at the end (stop, cpu_ticks, wait_idle).

Each Session starts Xvfb on a free display and,
unless told otherwise, openbox with the mouse bindings inside client windows
removed (they grab the pointer on a press and delay synthetic clicks).

A display number has two sockets, an abstract one and a file in
/tmp/.X11-unix, and X servers look for a free number in different ways:
Xvfb with -displayfd takes the first whose abstract socket is free, and
makes no lock file; mutter and KWin pass over numbers with a live lock
file, and KWin, trying a number, replaces its file socket for a moment and
then removes it. The program (libxcb) connects through the abstract socket,
python-xlib through the file while there is one. So each Session takes a
number's lock file before its Xvfb starts there, checks that the harness's
connection reached the server it started, and gives its server a cookie of
its own, which the programs it starts are given (XAUTHORITY): no program of
another session can show up on its screen.

A Session may instead run a desktop's own compositor headless, with its
Xwayland as the X server: GNOME's mutter or Plasma's KWin (DESKTOPS). The
desktop is a parameter, or CALC_DESKTOP in the environment, so that one test
file runs under each desktop unchanged.
"""

import ctypes
import glob
import json
import os
import re
import shlex
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest

import xlibtables
from waiting import eventually, wait_for

# What the tests and the bench take from here.
__all__ = ["DESKTOPS", "MAXIMIZED", "SCREEN", "ProgramLog", "Session", "cpu_ticks", "desktop_named",
           "eventually", "stop", "wait_for", "wait_idle"]

xlibtables.give_each_connection_its_own()

SCREEN = (1280, 800)
# The display numbers a Session's Xvfb may take.
LAST_DISPLAY = 999
PR_SET_PDEATHSIG = 1
MAXIMIZED = {"_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT"}
MAXIMIZE_ACTIONS = {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"}

# The desktops a Session can run: the window manager, the Debian package that
# brings it, and whether the X server is a rootless Xwayland (no root window
# to read pixels from; the compositor owns the screen).
DESKTOPS = {
    "openbox": {"program": "openbox", "package": "openbox", "rootless": False},
    "mutter": {"program": "mutter", "package": "mutter", "rootless": True},
    "kwin": {"program": "kwin_wayland", "package": "kwin-wayland", "rootless": True},
}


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


def desktop_named():
    """The desktop that tests run under: CALC_DESKTOP, or openbox."""
    name = os.environ.get("CALC_DESKTOP") or "openbox"
    if name not in DESKTOPS:
        raise ValueError(f"CALC_DESKTOP={name}: not one of {', '.join(DESKTOPS)}")
    return name


class Session:
    def __init__(self, window_manager=True, screen=SCREEN, desktop=None, scale=1):
        """window_manager=False gives a bare Xvfb. desktop names one of DESKTOPS
        (by default desktop_named()); scale is the compositor's output scale,
        which X clients learn from Xft.dpi as a desktop session tells them."""
        self.desktop = (desktop or desktop_named()) if window_manager else "openbox"
        self.scale = scale
        # The screen in X pixels; screen is given in the desktop's logical pixels.
        self.screen = (screen[0] * scale, screen[1] * scale)
        self.tmp = tempfile.mkdtemp(prefix="calc-x11-")
        os.chmod(self.tmp, 0o700)
        self.processes = []
        self.xauthority = None
        self.bus = None
        self.bus_daemon = None
        self.xvfb = None  # the X server (or the compositor that runs it): terminate(), wait()
        self.lock = None  # the display number's lock file, while the session holds it
        try:
            if self.desktop == "openbox":
                self._start_xvfb(window_manager)
            else:
                self._start_compositor()
        except BaseException:
            self.close()
            raise

    @property
    def rootless(self):
        return DESKTOPS[self.desktop]["rootless"]

    def _start_xvfb(self, window_manager):
        screen = self.screen
        self.xauthority = os.path.join(self.tmp, "xauthority")
        _write_cookie(self.xauthority)
        # The first number whose lock file the session can take, and whose
        # sockets Xvfb can then bind (one of them may be another server's
        # that keeps no lock file).
        for number in range(LAST_DISPLAY + 1):
            if not self._lock_display(number):
                continue
            read_end, write_end = os.pipe()
            self.xvfb = subprocess.Popen(
                ["Xvfb", f":{number}", "-nolock", "-displayfd", str(write_end),
                 "-screen", "0", f"{screen[0]}x{screen[1]}x24", "-nolisten", "tcp", "-noreset",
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
                break
            self.xvfb.wait()
            self.xvfb = None
            _remove(self.lock)
            self.lock = None
        else:
            raise RuntimeError("Xvfb found no free display number")
        self.name = f":{number}"
        self._connect()
        if window_manager:
            self._start_openbox()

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

    def _connect(self):
        # python-xlib finds the server's cookie through XAUTHORITY.
        saved = os.environ.get("XAUTHORITY")
        if self.xauthority:
            os.environ["XAUTHORITY"] = self.xauthority
        try:
            self.d = display.Display(self.name)
        finally:
            if saved is None:
                os.environ.pop("XAUTHORITY", None)
            else:
                os.environ["XAUTHORITY"] = saved
        # The process that listens where the connection went: the session's
        # Xvfb, or the Xwayland its compositor started (in the compositor's
        # process group).
        server = struct.unpack("3i", self.d.display.socket.getsockopt(
            socket.SOL_SOCKET, socket.SO_PEERCRED, struct.calcsize("3i")))[0]
        ours = server == self.xvfb.pid if self.desktop == "openbox" else _group_of(server) == self.compositor.pid
        if not ours:
            self.d.close()
            raise RuntimeError(f"the connection to {self.name} reached process {server}, "
                               "not the session's X server")
        self.root = self.d.screen().root
        if self.scale != 1:
            # What a desktop session does for its scale (GNOME's settings
            # daemon, Plasma's start-up): X clients read the DPI from here.
            self.root.change_property(self.atom("RESOURCE_MANAGER"), self.atom("STRING"), 8,
                                      f"Xft.dpi:\t{96 * self.scale}\n".encode())
            self.d.sync()

    # -- desktop compositors ----------------------------------------------

    def _desktop_env(self):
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

    def _start_bus(self):
        # The desktop's session bus, which the programs run here share with
        # the compositor (and the accessibility bus it starts on demand).
        self.bus_daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                           env=self._desktop_env(), stdout=subprocess.PIPE,
                                           stderr=subprocess.DEVNULL, preexec_fn=_own_group_ending_with_parent)
        self.bus = self.bus_daemon.stdout.readline().decode().strip()
        if not self.bus:
            raise RuntimeError("dbus-daemon did not start")

    def _start_compositor(self):
        info = DESKTOPS[self.desktop]
        program = shutil.which(info["program"])
        if program is None:
            raise RuntimeError(f"{info['program']} is missing: install the Debian package "
                               f"{info['package']} (scripts/deps.sh test)")
        if shutil.which("Xwayland") is None:
            raise RuntimeError("Xwayland is missing: install the Debian package xwayland (scripts/deps.sh test)")
        self._start_bus()
        self.log_path = os.path.join(self.tmp, "compositor.log")
        log = open(self.log_path, "wb")
        width, height = self.screen
        if self.desktop == "mutter":
            if self.scale != 1:
                self._write_mutter_monitors()
            argv = [program, "--headless", "--virtual-monitor", f"{width}x{height}",
                    "--wayland", "--wayland-display", "wayland-calc"]
        else:
            self._write_kwin_config()
            # KWin's package gives it a file capability, which a container
            # that may not grant it refuses to exec; a copy runs without.
            if not _can_exec(program):
                copy = os.path.join(self.tmp, "kwin_wayland")
                shutil.copy(program, copy)
                program = copy
            # KWin starts the last argument once Xwayland is up: it tells the display.
            told = os.path.join(self.tmp, "display")
            argv = [program, "--virtual", "--xwayland", "--socket", "wayland-calc",
                    "--width", str(width // self.scale), "--height", str(height // self.scale),
                    "--scale", str(self.scale), "--no-lockscreen", "--no-global-shortcuts",
                    "--no-kactivities",
                    "sh -c " + shlex.quote(f'printf "%s\\n" "$DISPLAY" > {shlex.quote(told)}.part && '
                                           f'mv {shlex.quote(told)}.part {shlex.quote(told)}')]
        self.compositor = subprocess.Popen(argv, env=self._desktop_env(), stdout=log, stderr=subprocess.STDOUT,
                                           preexec_fn=_own_group_ending_with_parent)
        log.close()
        self.xvfb = _ProcessGroup(self.compositor)

        def display_told():
            if self.compositor.poll() is not None:
                raise RuntimeError(f"{info['program']} ended with status {self.compositor.returncode}:\n"
                                   + self.compositor_log()[-3000:])
            if self.desktop == "mutter":
                found = re.search(r"Using public X11 display (:\d+)", self.compositor_log())
                return found and found.group(1)
            if os.path.exists(told):
                with open(told, encoding="utf-8") as f:
                    return f.read().strip()
            return None
        self.name = wait_for(display_told, f"{info['program']} to start Xwayland", timeout=60)
        if self.desktop == "mutter":
            self.xauthority = wait_for(lambda: glob.glob(os.path.join(self.tmp, ".mutter-Xwaylandauth.*")),
                                       "mutter's X authority file")[0]

        def connected():
            try:
                self._connect()
                return True
            except Exception as error:
                self.connect_error = error
                return False
        try:
            wait_for(connected, f"a connection to {info['program']}'s Xwayland", timeout=30)
        except AssertionError as error:
            raise AssertionError(f"{error} ({self.name}: {self.connect_error}); its log:\n"
                                 + self.compositor_log()[-3000:]) from None
        # The window manager has taken the screen once it names itself there.
        wait_for(lambda: self.prop(self.root, "_NET_SUPPORTING_WM_CHECK"),
                 f"{info['program']} to manage the X screen", timeout=30)

    def compositor_windows(self):
        """KWin's own view of its windows, read with a script of its own:
        one dict for each (caption, frame in KWin's logical pixels,
        resourceClass, maximizable, resizeable, noBorder ...)."""
        if self.desktop != "kwin":
            raise ValueError(f"{self.desktop} has no scripting to read windows with")
        self.scripts = getattr(self, "scripts", 0) + 1
        marker = f"calc-windows-{self.scripts}"
        path = os.path.join(self.tmp, marker + ".js")
        with open(path, "w", encoding="utf-8") as f:
            f.write(KWIN_WINDOWS_SCRIPT.replace("MARKER", marker))
        call = ["gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path", "/Scripting",
                "--method"]
        env = self._desktop_env()
        for method in (["org.kde.kwin.Scripting.loadScript", path, marker], ["org.kde.kwin.Scripting.start"]):
            subprocess.run(call + method, env=env, check=True, stdout=subprocess.DEVNULL)

        def printed():
            lines = [line.split(marker + " ", 1)[1] for line in self.compositor_log().splitlines()
                     if marker + " " in line]
            return lines if lines and lines[-1] == "end" else None
        lines = wait_for(printed, "KWin's script to list the windows")
        subprocess.run(call + ["org.kde.kwin.Scripting.unloadScript", marker], env=env,
                       stdout=subprocess.DEVNULL)
        return [json.loads(line) for line in lines[:-1]]

    def compositor_log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def _write_kwin_config(self):
        config = os.path.join(self._desktop_env()["XDG_CONFIG_HOME"], "kwinrc")
        with open(config, "w", encoding="utf-8") as f:
            # X clients scale themselves, as Plasma's display settings offer
            # ("Apply scaling themselves"), instead of KWin stretching them.
            f.write(f"[Xwayland]\nScale={self.scale}\n")

    def _write_mutter_monitors(self):
        # The settings GNOME's display panel writes, for mutter's virtual monitor.
        width, height = self.screen
        config = os.path.join(self._desktop_env()["XDG_CONFIG_HOME"], "monitors.xml")
        with open(config, "w", encoding="utf-8") as f:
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

    # -- processes ---------------------------------------------------------

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "XDG_", "WAYLAND", "DBUS_SESSION", "XAUTHORITY"))}
        # A desktop's X server cookie and session bus.
        env.update({k: v for k, v in (("XAUTHORITY", self.xauthority), ("DBUS_SESSION_BUS_ADDRESS", self.bus)) if v})
        env.update(DISPLAY=self.name, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=self.tmp,
                   LANG=env.get("LANG", "C.UTF-8"))
        # What the programs keep (openbox its log and session files) stays
        # in the session's folder, out of the user's home.
        for kind in ("cache", "config", "data", "state"):
            env[f"XDG_{kind.upper()}_HOME"] = os.path.join(self.tmp, kind)
        env.update(extra)
        return env

    def launch(self, argv, **extra_env):
        process = subprocess.Popen(argv, env=self.env(**extra_env),
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process

    def launch_logging(self, argv, rules, **extra_env):
        """Starts a program with the logging categories that rules (QT_LOGGING_RULES)
        turns on; returns the process and a ProgramLog that reads its output."""
        process = self.launch(argv, QT_LOGGING_RULES=rules, **extra_env)
        return process, ProgramLog(process.stdout)

    def _start_openbox(self):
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
        self.launch(["openbox", "--config-file", path, "--startup", "touch " + shlex.quote(started)])
        wait_for(lambda: os.path.exists(started), "openbox to start")

    def close(self):
        for process in reversed(self.processes):
            stop(process)
        try:
            self.d.close()
        except Exception:
            pass
        # The lock first: once the server has ended, the number is another's.
        if self.lock is not None:
            _remove(self.lock)
        if self.xvfb is not None:
            self.xvfb.terminate()
            self.xvfb.wait()
        if self.bus_daemon is not None:
            stop(self.bus_daemon)  # after the compositor that used it
        shutil.rmtree(self.tmp, ignore_errors=True)

    # -- windows -----------------------------------------------------------

    def atom(self, name):
        return self.d.intern_atom(name)

    def title(self, window):
        try:
            value = window.get_property(self.atom("_NET_WM_NAME"), self.atom("UTF8_STRING"), 0, 1 << 16)
            if value:
                return bytes(value.value).decode("utf-8", "replace")
            name = window.get_wm_name()
            return name if isinstance(name, str) else None
        except Exception:
            return None

    def clients(self):
        """Top-level client windows that are mapped, with their titles."""
        found = []

        def walk(window):
            try:
                children = window.query_tree().children
            except Exception:
                return
            for child in children:
                # A window may be destroyed between any two of these requests
                # (an error box closing as the tree is read): it is no client.
                try:
                    managed = child.get_attributes().map_state == X.IsViewable and child.get_wm_state()
                except Exception:
                    continue
                if managed:
                    found.append((child, self.title(child)))
                else:
                    walk(child)

        walk(self.root)
        return found

    def popups(self):
        """Mapped override-redirect windows, such as open menus."""
        found = []
        for child in self.root.query_tree().children:
            try:
                attributes = child.get_attributes()
                geometry = child.get_geometry()
                # A compositor's own windows (mutter's guard window over the
                # whole screen) carry no WM_CLASS; a program's popups do.
                named = child.get_wm_class() is not None
            except Exception:
                continue
            if attributes.override_redirect and attributes.map_state == X.IsViewable and geometry.width > 10 \
                    and named:
                found.append(child)
        return found

    def wait_client(self, predicate, what, timeout=15):
        def look():
            for window, title in self.clients():
                if predicate(window, title):
                    return window
            return None
        window = wait_for(look, what, timeout)
        if self.rootless:
            # KWin once showed a new window at the screen's corner before
            # placing it: the window is taken as the window manager leaves it
            # once it has handled what came before.
            self.requests_handled(window)
        return window

    def prop(self, window, name, kind=X.AnyPropertyType):
        # One request for the whole value: reading it in two pieces fails with
        # BadValue when the window manager shortens it in between.
        value = window.get_property(self.atom(name), kind, 0, 1 << 24)
        return list(value.value) if value else []

    def atoms(self, window, name):
        return {self.d.get_atom_name(a) for a in self.prop(window, name)}

    def frame_extents(self, window):
        """The frame's left, right, top and bottom widths. mutter leaves
        _NET_FRAME_EXTENTS as it was when it takes the frame away (mutter 43);
        a window it does not frame is a child of the root window."""
        if self.desktop == "mutter" and window.query_tree().parent == self.root:
            return [0, 0, 0, 0]
        return self.prop(window, "_NET_FRAME_EXTENTS")

    def frame_rect(self, window):
        """x, y, width, height of the window with its frame, in X pixels.
        KWin 5.27 gives _NET_FRAME_EXTENTS in its own logical pixels when X
        clients scale themselves: its frame is read from KWin instead."""
        x, y, width, height = self.geometry(window)
        if self.desktop == "kwin":
            for found in self.compositor_windows():
                fx, fy, fw, fh = (value * self.scale for value in found["frame"])
                if fx <= x and fy <= y and x + width <= fx + fw and y + height <= fy + fh:
                    return fx, fy, fw, fh
            raise AssertionError("KWin lists no frame around the window")
        left, right, top, bottom = self.frame_extents(window)
        return x - left, y - top, width + left + right, height + top + bottom

    def set_state(self, window, add, *states):
        """Asks the window manager to add (or remove) _NET_WM_STATE_ states, as
        the title bar's buttons and a taskbar do: set_state(w, True, "ABOVE")."""
        names = [self.atom("_NET_WM_STATE_" + state) for state in states] + [0, 0]
        event = protocol.event.ClientMessage(
            window=window, client_type=self.atom("_NET_WM_STATE"),
            data=(32, [1 if add else 0, names[0], names[1], 2, 0]))
        self.root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.d.flush()

    def ping(self, window, timeout=15):
        """Returns once the program that owns window has answered a ping
        (_NET_WM_PING, as window managers ask whether a program still
        responds): its event loop runs and has taken every event sent before."""
        self.pings = getattr(self, "pings", 0) + 1
        # Qt answers to the root window, to whoever selects its structure events.
        self.root.change_attributes(event_mask=X.StructureNotifyMask)
        ping = self.atom("_NET_WM_PING")
        event = protocol.event.ClientMessage(
            window=window, client_type=self.atom("WM_PROTOCOLS"), data=(32, [ping, self.pings, window.id, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        self.d.flush()

        def answered():
            while self.d.pending_events():
                reply = self.d.next_event()
                if reply.type == X.ClientMessage and reply.window == self.root and \
                        reply.data[1][0] == ping and reply.data[1][1] == self.pings:
                    return True
            return False
        wait_for(answered, "the program to answer a ping", timeout)

    def requests_handled(self, window):
        """Returns once the window manager has handled the requests sent so far:
        it takes them in order, and the last asks for a state that shows."""
        self.set_state(window, True, "ABOVE")
        wait_for(lambda: "_NET_WM_STATE_ABOVE" in self.atoms(window, "_NET_WM_STATE"), "the window manager")
        self.set_state(window, False, "ABOVE")
        wait_for(lambda: "_NET_WM_STATE_ABOVE" not in self.atoms(window, "_NET_WM_STATE"), "the window manager")

    def maximize_allowed(self, window):
        """Whether the window manager lets the user maximize the window: its
        _NET_WM_ALLOWED_ACTIONS. mutter 43 rewrites that list only when an action
        other than maximize changes, so there the window is asked to maximize,
        as the title bar would ask, and is put back; a maximized one is
        restored first, as the title bar's button would, and maximized again."""
        if self.desktop != "mutter":
            return MAXIMIZE_ACTIONS <= self.atoms(window, "_NET_WM_ALLOWED_ACTIONS")
        maximized = MAXIMIZED <= self.atoms(window, "_NET_WM_STATE")
        if maximized:
            self.set_state(window, False, "MAXIMIZED_VERT", "MAXIMIZED_HORZ")
            wait_for(lambda: not MAXIMIZED & self.atoms(window, "_NET_WM_STATE"), "the window to be restored")
        before = self.geometry(window)
        self.set_state(window, True, "MAXIMIZED_VERT", "MAXIMIZED_HORZ")
        self.requests_handled(window)
        if not MAXIMIZED <= self.atoms(window, "_NET_WM_STATE"):
            return False
        if not maximized:
            self.set_state(window, False, "MAXIMIZED_VERT", "MAXIMIZED_HORZ")
            wait_for(lambda: not MAXIMIZED & self.atoms(window, "_NET_WM_STATE") and self.geometry(window) == before,
                     "the window to be put back")
        return True

    def origin(self, window):
        """The window's top-left corner in screen coordinates."""
        point = window.translate_coords(self.root, 0, 0)
        return -point.x, -point.y

    def geometry(self, window):
        """x, y, width, height in screen coordinates."""
        g = window.get_geometry()
        x, y = self.origin(window)
        return x, y, g.width, g.height

    # -- the window menu ----------------------------------------------------

    def open_menu(self, window, menu_bar_height):
        """Clicks "окно", the menu bar's first menu, and returns the menu once open."""
        # A window whose frame the window manager has just made anew loses
        # the keyboard focus until the window manager gives it back. mutter
        # gives it back on the click, and the menu that the click opens then
        # closes at once: the click waits for the focus.
        wait_for(lambda: getattr(self.d.get_input_focus().focus, "id", None) == window.id,
                 "the window to have the keyboard focus")
        x, y = self.origin(window)
        self.click(x + 20, y + menu_bar_height // 2)
        return wait_for(self.popups, "the menu to open")[0]

    def press_item(self, menu, item, items):
        """Moves onto the item-th of the open menu's items entries (equal shares
        of its height) and presses the button there; the release chooses it."""
        x, y, width, height = self.geometry(menu)
        self.move(x + min(20, width // 2), y + height * (2 * item - 1) // (2 * items))
        self.press()

    def choose(self, window, menu_bar_height, item):
        """Opens "окно" with the mouse and chooses its item-th entry with the keyboard."""
        self.open_menu(window, menu_bar_height)
        for _ in range(item):
            self.key("Down")
        self.key("Return")
        wait_for(lambda: not self.popups(), "the menu to close")

    def close_window(self, window):
        event = protocol.event.ClientMessage(
            window=window, client_type=self.atom("WM_PROTOCOLS"),
            data=(32, [self.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        self.d.flush()

    # -- pixels ------------------------------------------------------------

    def grab(self, x, y, width, height):
        """The pixels of a screen rectangle, 4 bytes each (blue, green, red, unused).
        A rootless Xwayland has no root window to read: there the rectangle is
        read from the client window that holds it."""
        if not self.rootless:
            return self.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data
        for window, _ in self.clients():
            wx, wy, ww, wh = self.geometry(window)
            if wx <= x and wy <= y and x + width <= wx + ww and y + height <= wy + wh:
                return window.get_image(x - wx, y - wy, width, height, X.ZPixmap, 0xFFFFFFFF).data
        raise AssertionError(f"no client window holds the rectangle {(x, y, width, height)}")

    def capture(self, x, y, width, height):
        """RGB rows of a screen rectangle: capture(...)[row][column] -> (r, g, b)."""
        data = self.grab(x, y, width, height)
        stride = len(data) // height
        return [[(data[r * stride + c * 4 + 2], data[r * stride + c * 4 + 1], data[r * stride + c * 4])
                 for c in range(width)] for r in range(height)]

    def pixel(self, x, y):
        return self.capture(x, y, 1, 1)[0][0]

    # -- input -------------------------------------------------------------

    def move(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=x, y=y)
        self.d.sync()

    def press(self, button=1):
        xtest.fake_input(self.d, X.ButtonPress, button)
        self.d.sync()

    def release(self, button=1):
        xtest.fake_input(self.d, X.ButtonRelease, button)
        self.d.sync()

    def click(self, x, y):
        self.move(x, y)
        self.press()
        self.release()

    def key(self, name):
        code = self.d.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        self.d.sync()


class ProgramLog:
    """A program's output, line by line, as it comes: a thread reads it, so
    that the program never waits for the pipe."""

    def __init__(self, stream):
        self._lines = []
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self._thread.start()

    def _read(self, stream):
        try:
            for raw in iter(stream.readline, b""):
                with self._lock:
                    self._lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
        except (OSError, ValueError):
            pass  # closed as the program is stopped

    def lines(self, since=0):
        with self._lock:
            return self._lines[since:]

    def mark(self):
        """The number of lines so far, for lines(since=...)."""
        with self._lock:
            return len(self._lines)


class _ProcessGroup:
    """A compositor with everything it started (its Xwayland, the helpers of
    the session bus), ended together."""

    def __init__(self, process):
        self.process = process

    def terminate(self):
        self._signal(signal.SIGTERM)

    def wait(self):
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self._signal(signal.SIGKILL)
            self.process.wait()
        # Its children may outlive it by a moment.
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            try:
                os.killpg(self.process.pid, 0)
            except ProcessLookupError:
                return
            time.sleep(0.05)
        self._signal(signal.SIGKILL)

    def _signal(self, number):
        _signal_group(self.process.pid, number)


def _own_group_ending_with_parent():
    """In the child before exec: a process group of its own, to end with all
    it starts, and a signal when the test process ends without closing the
    Session (killed at CTest's time-out), so that no compositor outlives it."""
    os.setsid()
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _write_cookie(path):
    """An X authority file with a new cookie for the local host, any display."""
    def counted(data):
        return struct.pack(">H", len(data)) + data
    family_local = 256
    with open(path, "wb") as f:
        f.write(struct.pack(">H", family_local) + counted(socket.gethostname().encode()) + counted(b"")
                + counted(b"MIT-MAGIC-COOKIE-1") + counted(os.urandom(16)))


def _group_of(pid):
    try:
        return os.getpgid(pid)
    except ProcessLookupError:
        return None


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
    try:
        os.kill(holder, 0)
    except ProcessLookupError:
        return True
    except PermissionError:
        pass
    return False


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


def _signal_group(leader, number):
    try:
        os.killpg(leader, number)
    except ProcessLookupError:
        pass


def stop(process, group=False, timeout=5):
    """Ends a process politely, then firmly after timeout seconds, and closes
    its output. group: with the process group it leads (a program started in
    a session of its own, with what it started)."""
    if process.poll() is None:
        send = (lambda number: _signal_group(process.pid, number)) if group else process.send_signal
        send(signal.SIGTERM)
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            send(signal.SIGKILL)
            process.wait()
    for stream in (process.stdout, process.stderr):
        if stream:
            stream.close()


def cpu_ticks(pid):
    """The process's CPU time (user and system) in clock ticks; None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii") as f:
            text = f.read()
    except OSError:
        return None
    after = text[text.rindex(")") + 2:].split()
    return int(after[11]) + int(after[12])  # utime and stime, fields 14 and 15


def wait_idle(process, settle_ms, idle_ms, timeout_s):
    """Waits until the program's CPU time has not grown for idle_ms, no sooner than settle_ms from
    now; False when it is still busy at the timeout or has exited."""
    start = time.monotonic()
    settle_until = start + settle_ms / 1000
    ticks, since = cpu_ticks(process.pid), start
    while time.monotonic() < start + timeout_s:
        time.sleep(0.01)
        if process.poll() is not None:
            return False
        current, now = cpu_ticks(process.pid), time.monotonic()
        if current != ticks:
            ticks, since = current, now
        elif now >= settle_until and now - since >= idle_ms / 1000:
            return True
    return False

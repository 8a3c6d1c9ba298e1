# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""A private X server with a window manager, for tests that need what only a
real X11 window shows: mapping, frames, window-manager state, pixels. The
start-up bench (bench/startup/run.py) runs on it as well.

A Session combines one connection to an X server with one desktop
(desktops.py), which starts that server and its window manager: by default
Xvfb with openbox, or a desktop's own compositor headless, with its Xwayland
as the X server: GNOME's mutter or Plasma's KWin. The desktop is a parameter,
or CALC_DESKTOP in the environment, so that one test file runs under each
desktop unchanged. The Session reads and drives the screen through its
connection, and asks its desktop where that desktop's window manager reports
something in a way of its own.
"""

import os
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest

import xlibtables
from desktops import MAXIMIZED, Xvfb, desktop_named
from processes import stop
from waiting import eventually, wait_for

# What the tests take from here besides the Session.
__all__ = ["MAXIMIZED", "SCREEN", "ProgramLog", "Session", "eventually", "wait_for"]

xlibtables.give_each_connection_its_own()

SCREEN = (1280, 800)


class Session:
    """One X connection and one desktop: the X server and window manager the
    desktop runs, the programs launched on it, and what tests read and do
    there (windows, properties, pixels, input). Close it once done."""

    def __init__(self, window_manager=True, screen=SCREEN, desktop=None, scale=1):
        """window_manager=False gives a bare Xvfb. desktop names a desktop
        with a window manager, openbox, mutter or kwin (by default
        CALC_DESKTOP, else openbox); scale is the compositor's output scale,
        which X clients learn from Xft.dpi as a desktop session tells them."""
        kind = desktop_named(desktop) if window_manager else Xvfb
        self.scale = scale
        # The screen in X pixels; screen is given in the desktop's logical pixels.
        self.screen = (screen[0] * scale, screen[1] * scale)
        self.tmp = tempfile.mkdtemp(prefix="calc-x11-")
        os.chmod(self.tmp, 0o700)
        self.desktop = kind(self.tmp, self.screen, scale)
        self.processes = []  # the programs launched, ended as the session closes
        self.d = None  # the connection to the X server
        self.root = None
        self.pings = 0  # the _NET_WM_PING requests sent, each with its number
        try:
            self.desktop.start()
            self._connect_within(self.desktop.connect_timeout)
            self.desktop.manage(self)
        except BaseException:
            self.close()
            raise

    @property
    def name(self):
        """The X display, ":N"."""
        return self.desktop.display

    def _connect_within(self, timeout):
        """Connects to the desktop's X server, trying again for timeout
        seconds: a compositor's Xwayland takes connections a while after it
        names its display."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                self._connect()
                return
            except Exception as error:
                if time.monotonic() >= deadline:
                    raise RuntimeError(f"no connection to {self.name} of {self.desktop.name}: {error}"
                                       + self.desktop.details()) from error
            time.sleep(0.05)

    def _connect(self):
        # python-xlib finds the server's cookie through XAUTHORITY.
        saved = os.environ.get("XAUTHORITY")
        if self.desktop.xauthority:
            os.environ["XAUTHORITY"] = self.desktop.xauthority
        try:
            connection = display.Display(self.name)
        finally:
            if saved is None:
                os.environ.pop("XAUTHORITY", None)
            else:
                os.environ["XAUTHORITY"] = saved
        # The process that listens where the connection went.
        server = struct.unpack("3i", connection.display.socket.getsockopt(
            socket.SOL_SOCKET, socket.SO_PEERCRED, struct.calcsize("3i")))[0]
        if not self.desktop.serves(server):
            connection.close()
            raise RuntimeError(f"the connection to {self.name} reached process {server}, "
                               "not the session's X server")
        self.d = connection
        self.root = connection.screen().root
        if self.scale != 1:
            # What a desktop session does for its scale (GNOME's settings
            # daemon, Plasma's start-up): X clients read the DPI from here.
            self.root.change_property(self.atom("RESOURCE_MANAGER"), self.atom("STRING"), 8,
                                      f"Xft.dpi:\t{96 * self.scale}\n".encode())
            self.d.sync()

    # -- processes ---------------------------------------------------------

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "XDG_", "WAYLAND", "DBUS_SESSION", "XAUTHORITY"))}
        # The X server's cookie, and a desktop's session bus.
        env.update({k: v for k, v in (("XAUTHORITY", self.desktop.xauthority),
                                      ("DBUS_SESSION_BUS_ADDRESS", self.desktop.bus)) if v})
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

    def close(self):
        for process in reversed(self.processes):
            stop(process)
        if self.d is not None:
            try:
                self.d.close()
            except Exception:
                pass  # the server may have gone
        self.desktop.close()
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
        self.desktop.placed(self, window)
        return window

    def prop(self, window, name, kind=X.AnyPropertyType):
        # One request for the whole value: reading it in two pieces fails with
        # BadValue when the window manager shortens it in between.
        value = window.get_property(self.atom(name), kind, 0, 1 << 24)
        return list(value.value) if value else []

    def atoms(self, window, name):
        return {self.d.get_atom_name(a) for a in self.prop(window, name)}

    def frame_extents(self, window):
        """The frame's left, right, top and bottom widths."""
        return self.desktop.frame_extents(self, window)

    def frame_rect(self, window):
        """x, y, width, height of the window with its frame, in X pixels."""
        return self.desktop.frame_rect(self, window)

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
        self.pings += 1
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
        """Whether the window manager lets the user maximize the window (as
        _NET_WM_ALLOWED_ACTIONS tells, where the window manager keeps it)."""
        return self.desktop.maximize_allowed(self, window)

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
        if not self.desktop.rootless:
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


def ended(program, timeout=10):
    """The exit status of a program started with Session.launch once it ends,
    and what it wrote (a sanitizer's report, say), for a failure's message.
    Reading as it waits keeps a long report from filling the pipe."""
    output, _ = program.communicate(timeout=timeout)
    return program.returncode, (output or b"").decode("utf-8", "replace")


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


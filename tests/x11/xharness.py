# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""A private X server with a real window manager, for tests that need what only
a real X11 window shows: mapping, frames, window-manager state, pixels. The
start-up bench (bench/startup/run.py) runs on it as well.

Each Session starts Xvfb on a free display (Xvfb picks it: -displayfd) and,
unless told otherwise, openbox with the mouse bindings inside client windows
removed (they grab the pointer on a press and delay synthetic clicks).
"""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest

SCREEN = (1280, 800)


class Session:
    def __init__(self, window_manager=True, screen=SCREEN):
        self.screen = screen
        self.tmp = tempfile.mkdtemp(prefix="calc-x11-")
        os.chmod(self.tmp, 0o700)
        self.processes = []
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{screen[0]}x{screen[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        self.d = display.Display(self.name)
        self.root = self.d.screen().root
        if window_manager:
            self._start_openbox()

    # -- processes ---------------------------------------------------------

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "XDG_", "WAYLAND", "DBUS_SESSION"))}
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
        self.xvfb.terminate()
        self.xvfb.wait()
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
            except Exception:
                continue
            if attributes.override_redirect and attributes.map_state == X.IsViewable and geometry.width > 10:
                found.append(child)
        return found

    def wait_client(self, predicate, what, timeout=15):
        def look():
            for window, title in self.clients():
                if predicate(window, title):
                    return window
            return None
        return wait_for(look, what, timeout)

    def prop(self, window, name, kind=X.AnyPropertyType):
        # One request for the whole value: reading it in two pieces fails with
        # BadValue when the window manager shortens it in between.
        value = window.get_property(self.atom(name), kind, 0, 1 << 24)
        return list(value.value) if value else []

    def atoms(self, window, name):
        return {self.d.get_atom_name(a) for a in self.prop(window, name)}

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
        window.send_event(event, event_mask=0)
        self.d.flush()

    # -- pixels ------------------------------------------------------------

    def capture(self, x, y, width, height):
        """RGB rows of a screen rectangle: capture(...)[row][column] -> (r, g, b)."""
        image = self.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        data = image.data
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


def stop(process):
    """Ends a process politely, then firmly, and closes its output."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    if process.stdout:
        process.stdout.close()


def wait_for(probe, what, timeout=15, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


def eventually(check, timeout=15, interval=0.05):
    """Runs check() until it raises no AssertionError; re-raises the last one
    when the time is up. For state that the window manager updates later."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return check()
        except AssertionError:
            if time.monotonic() > deadline:
                raise
        time.sleep(interval)


def settle(seconds=0.3):
    time.sleep(seconds)

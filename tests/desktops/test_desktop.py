# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The calculator under a desktop's own window manager (CALC_DESKTOP: mutter
for GNOME, kwin for Plasma), run headless with its Xwayland, as the program
runs on that desktop. What the X11 suite's window-menu and start-up tests,
which run here too, do not cover: the platform the program chooses in a
Wayland session, the desktop entry matched to the window, closing through the
window manager, the lock toggled in picture mode, and scale 2."""

import configparser
import os
import sys
import unittest

from Xlib import X, Xutil, protocol

import processes
import xharness
from calcfacts import CAPTION, CLIENT, LOCK_ITEM, PICTURE_ITEM
from xharness import MAXIMIZED, eventually, wait_for

CALCULATOR = os.environ["CALCULATOR"]
DESKTOP_ENTRY = os.environ["DESKTOP_ENTRY"]
QT_PLUGINS = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms"


# The library each platform plugin brings: Qt maps every plugin file for a
# moment while it reads their metadata, but only the one it loads brings its library.
PLATFORM_LIBRARIES = {"libQt6XcbQpa.so": "xcb", "libQt6WaylandClient.so": "wayland"}


def loaded_platforms(pid):
    """The Qt platforms whose plugin the process has loaded."""
    with open(f"/proc/{pid}/maps", encoding="utf-8") as f:
        names = {os.path.basename(line.split()[-1]) for line in f}
    return {platform for library, platform in PLATFORM_LIBRARIES.items()
            if any(name.startswith(library) for name in names)}


class DesktopTest(unittest.TestCase):
    def start(self, **session):
        self.s = xharness.Session(**session)
        self.addCleanup(self.s.close)
        # Its output (the window log, and what a sanitizer reports) goes with a failure.
        self.program, self.log = self.s.launch_logging([CALCULATOR], "calculator.window.debug=true")
        self.window = self.s.wait_client(lambda w, t: t == CAPTION, "the calculator window")
        # The menu bar takes what the client area leaves of the window.
        wait_for(lambda: self.window.get_geometry().height > CLIENT[1] * self.s.scale, "the menu bar")
        self.menu_bar_height = self.window.get_geometry().height - CLIENT[1] * self.s.scale

    def choose(self, item):
        self.s.choose(self.window, self.menu_bar_height, item)

    def assert_closed_cleanly(self):
        code = self.program.wait(timeout=10)
        self.assertEqual(code, 0, "the program's output:\n" + "\n".join(self.log.lines()))

    def fixed_size(self):
        hints = self.window.get_wm_normal_hints()
        if hints.flags & Xutil.PMinSize and hints.flags & Xutil.PMaxSize \
                and (hints.min_width, hints.min_height) == (hints.max_width, hints.max_height):
            return hints.min_width, hints.min_height
        return None

    def test_wayland_session_runs_the_program_through_xwayland(self):
        # Where Qt's Wayland plugin is installed, Qt 6 would choose it in a
        # Wayland session; the program chooses Xwayland unless the user
        # names a platform.
        wayland = os.path.join(QT_PLUGINS, "libqwayland-generic.so")
        self.assertTrue(os.path.exists(wayland),
                        f"{wayland} is missing: install the Debian package qt6-wayland (scripts/deps.sh test)")
        s = xharness.Session()
        self.addCleanup(s.close)
        session = {"WAYLAND_DISPLAY": "wayland-calc", "XDG_SESSION_TYPE": "wayland"}
        for named, expected in [("", "xcb"), ("wayland", "wayland")]:
            with self.subTest(QT_QPA_PLATFORM=named):
                program = s.launch([CALCULATOR], QT_QPA_PLATFORM=named, **session)
                self.addCleanup(processes.stop, program)
                if expected == "xcb":
                    window = s.wait_client(lambda w, t: t == CAPTION, "the calculator window on Xwayland")
                    self.assertEqual(loaded_platforms(program.pid), {"xcb"})
                    s.close_window(window)
                    code, output = xharness.ended(program)
                    self.assertEqual(code, 0, output)
                else:
                    loaded = wait_for(lambda: loaded_platforms(program.pid), "a platform plugin to load")
                    self.assertEqual(loaded, {"wayland"})
                processes.stop(program)

    def test_desktop_entry_names_the_window_class(self):
        # Desktops match an X11 window to its desktop entry, and so to the
        # entry's name and icon, by WM_CLASS, which the entry names in
        # StartupWMClass.
        self.start()
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(DESKTOP_ENTRY, encoding="utf-8")
        app_id = os.path.basename(DESKTOP_ENTRY)[:-len(".desktop")]
        self.assertEqual(entry["Desktop Entry"]["Icon"], app_id)
        instance, window_class = self.window.get_wm_class()
        self.assertEqual(window_class, entry["Desktop Entry"]["StartupWMClass"])
        self.assertTrue(self.s.prop(self.window, "_NET_WM_ICON"), "no icon of its own")
        if self.s.desktop.name == "kwin":
            found = [w for w in self.s.desktop.compositor_windows() if w["caption"] == CAPTION]
            self.assertEqual([w["resourceClass"] for w in found], [window_class])

    def test_closes_through_the_window_manager(self):
        # As the title bar's close button does: the window manager asks the
        # window to close (WM_DELETE_WINDOW), here at a taskbar's request.
        for locked in (False, True):
            with self.subTest(locked=locked):
                self.start()
                if locked:
                    self.choose(LOCK_ITEM)
                    eventually(lambda: self.assertIsNotNone(self.fixed_size()))
                event = protocol.event.ClientMessage(
                    window=self.window, client_type=self.s.atom("_NET_CLOSE_WINDOW"),
                    data=(32, [X.CurrentTime, 2, 0, 0, 0]))
                self.s.root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
                self.s.d.flush()
                self.assert_closed_cleanly()
                self.s.close()

    def test_lock_in_picture_mode_gives_the_frame_back(self):
        self.start()
        s = self.s
        width, height = s.screen
        self.choose(PICTURE_ITEM)
        wait_for(lambda: s.geometry(self.window) == (0, 0, width, height), "the window to cover the screen")
        for step in ("locked", "unlocked"):
            with self.subTest(step=step):
                self.choose(LOCK_ITEM)
                # Framed again and still maximized: over the screen below its
                # title bar. Locked, the program holds it there at a fixed
                # size, outside the window manager's maximized state (which
                # would offer resize); unlocked, the window manager maximizes it.

                def framed():
                    x, y, client_width, client_height = s.geometry(self.window)
                    self.assertEqual(MAXIMIZED <= s.atoms(self.window, "_NET_WM_STATE"), step == "unlocked")
                    self.assertEqual(s.frame_rect(self.window), (0, 0, width, height))
                    self.assertGreater(y, 0, "no title bar")
                    self.assertEqual(self.fixed_size(), (client_width, client_height) if step == "locked" else None)
                eventually(framed)
        s.close_window(self.window)
        self.assert_closed_cleanly()

    def test_scale_2(self):
        self.start(scale=2)
        s = self.s
        x, y, width, height = s.geometry(self.window)
        self.assertEqual(width, 600)
        self.assertGreater(self.menu_bar_height, 0)
        # Centred: the frame's top-left corner at the centred place of the
        # window's own size, as on openbox (x11.startup).
        fx, fy, _, _ = s.frame_rect(self.window)
        self.assertLessEqual(abs(fx - (s.screen[0] - width) / 2), 1, "frame's left edge")
        self.assertLessEqual(abs(fy - (s.screen[1] - height) / 2), 1, "frame's top edge")

        self.choose(LOCK_ITEM)
        eventually(lambda: self.assertEqual(self.fixed_size(), (width, height)))
        self.choose(PICTURE_ITEM)
        wait_for(lambda: s.geometry(self.window) == (0, 0, *s.screen),
                 "the window to cover the screen")
        s.close_window(self.window)
        self.assert_closed_cleanly()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

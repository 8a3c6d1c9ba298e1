# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Start-up on a real X server: the window maps centred, with its icons, and
paints; its error boxes belong to it; a missing style is reported once before
the window opens; and closing the window ends the program with exit code 0."""

import configparser
import os
import shutil
import sys
import tempfile
import unittest
from unittest import mock

from Xlib import X, Xatom

import xharness
from calcfacts import CAPTION, CLIENT, COLOURS, DISPLAY_HEIGHT, ICON_SIZES, key_position
from xharness import wait_for

CALCULATOR = os.environ["CALCULATOR"]
CALCULATOR_NOSTYLE = os.environ["CALCULATOR_NOSTYLE"]
DESKTOP_ENTRY = os.environ["DESKTOP_ENTRY"]


def client_area(session, window):
    """The client area below the menu bar, in screen coordinates."""
    x, y, width, height = session.geometry(window)
    return x, y + height - CLIENT[1], width, CLIENT[1]


def press(session, window, keys):
    """Clicks the keypad keys named by the characters of keys."""
    cx, cy, cw, ch = client_area(session, window)
    for key in keys:
        row, column = key_position(key)
        session.click(cx + (2 * column + 1) * cw // 8,
                      cy + DISPLAY_HEIGHT + (2 * row + 1) * (ch - DISPLAY_HEIGHT) // 8)


def icon_sizes(session, window):
    """The width and height of each image in _NET_WM_ICON."""
    data = session.prop(window, "_NET_WM_ICON")
    sizes = []
    while data:
        width, height = data[0], data[1]
        sizes.append((width, height))
        data = data[2 + width * height:]
    return sizes


class StartupTest(unittest.TestCase):
    def setUp(self):
        self.session = xharness.Session()
        self.addCleanup(self.session.close)

    def window_types(self, window):
        """The window's _NET_WM_WINDOW_TYPE, or None once it has gone away."""
        try:
            return self.session.atoms(window, "_NET_WM_WINDOW_TYPE")
        except Exception:
            return None

    def is_box(self, window):
        types = self.window_types(window)
        return types is not None and "_NET_WM_WINDOW_TYPE_DIALOG" in types

    # The error box bears the program's name too; its window type tells it
    # apart. A box going away as it is looked at is no calculator window.
    def wait_main(self):
        def is_main(window, title):
            types = self.window_types(window)
            return title == CAPTION and types is not None and "_NET_WM_WINDOW_TYPE_DIALOG" not in types
        return self.session.wait_client(is_main, "the calculator window")

    def test_window_maps_paints_and_closes_with_code_zero(self):
        s = self.session
        program = s.launch([CALCULATOR])
        window = self.wait_main()
        x, y, width, height = s.geometry(window)
        self.assertEqual(width, CLIENT[0])
        cx, cy, cw, ch = client_area(s, window)

        def painted():
            # The display's white field and the keypad's buttons are both drawn.
            colours = {p for row in s.capture(cx, cy, cw, ch)[::10] for p in row[::10]}
            return len(colours) > 3
        wait_for(painted, "the window's first paint")

        # Centred on the screen. Its frame being unknown before the window
        # maps, the program centres its own rectangle (menu bar and client
        # area), and the window manager puts the frame's top-left corner at
        # that rectangle's top-left corner. So "centred" is: the frame's
        # top-left corner at the centred position of the window's own size,
        # give or take the half pixel that an odd size leaves; the frame
        # reaches beyond that rectangle to the right and below.
        screen_w, screen_h = s.screen
        left, _, top, _ = s.prop(window, "_NET_FRAME_EXTENTS")
        self.assertLessEqual(abs(x - left - (screen_w - width) / 2), 1, "frame's left edge")
        self.assertLessEqual(abs(y - top - (screen_h - height) / 2), 1, "frame's top edge")

        # One icon of each size the desktop may ask for.
        self.assertEqual(sorted(icon_sizes(s, window)), [(n, n) for n in ICON_SIZES])
        # An X11 desktop finds the window's desktop entry, and with it the
        # name and icon of its taskbar and switcher entries, by the
        # window's class.
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(DESKTOP_ENTRY, encoding="utf-8")
        self.assertEqual(window.get_wm_class()[1], entry["Desktop Entry"].get("StartupWMClass"))

        # An error box belongs to the window: the window manager keeps it
        # above the window and places it there.
        press(s, window, "5/0==")
        box = s.wait_client(lambda w, t: t == CAPTION and self.is_box(w), "the error box")
        self.assertEqual(box.get_wm_transient_for(), window)
        s.close_window(box)
        wait_for(lambda: not any(self.is_box(w) for w, _ in s.clients()), "the error box to close")

        s.close_window(window)
        code, output = xharness.ended(program)
        self.assertEqual(code, 0, output)

    def test_centred_on_the_monitor_beside_a_panel(self):
        # A panel reserves a strip of the screen (a strut): the work area
        # shrinks, but the window is centred on the monitor as a whole, as
        # the system centres its own windows.
        s = self.session
        panel = 100
        add_panel(s, panel)
        program = s.launch([CALCULATOR])
        window = self.wait_main()
        x, y, width, height = s.geometry(window)
        screen_w, screen_h = s.screen
        left, _, top, _ = s.prop(window, "_NET_FRAME_EXTENTS")
        self.assertLessEqual(abs(x - left - (screen_w - width) / 2), 1, "frame's left edge")
        self.assertLessEqual(abs(y - top - (screen_h - height) / 2), 1, "frame's top edge")
        s.close_window(window)
        code, output = xharness.ended(program)
        self.assertEqual(code, 0, output)

    def test_writes_nothing_into_the_home_folder(self):
        # What the window manager and the program keep (openbox its log and
        # session files) stays in the session's temporary folder.
        home = tempfile.mkdtemp(prefix="calc-home-")
        self.addCleanup(shutil.rmtree, home)
        with mock.patch.dict(os.environ, HOME=home):
            s = self.session = xharness.Session()
            self.addCleanup(s.close)
            program = s.launch([CALCULATOR])
            window = self.wait_main()
            press(s, window, "5/0==")
            box = s.wait_client(lambda w, t: t == CAPTION and self.is_box(w), "the error box")
            s.close_window(box)
            s.close_window(window)
            code, output = xharness.ended(program)
            self.assertEqual(code, 0, output)
            s.close()
        self.assertEqual([os.path.relpath(os.path.join(d, n), home)
                          for d, folders, files in os.walk(home) for n in folders + files], [])

    def test_display_going_away_ends_the_program_without_a_crash(self):
        # Qt ends the program with exit(1) when the display connection breaks
        # (the X server ends, or a remote session drops): the program must go
        # with that status, not with a crash while it winds down.
        s = self.session
        program = s.launch([CALCULATOR])
        self.wait_main()
        s.desktop.end_server()
        self.assertEqual(program.wait(timeout=10), 1, program.stdout.read().decode(errors="replace"))

    def test_missing_style_is_reported_once_before_the_window(self):
        s = self.session
        program = s.launch([CALCULATOR_NOSTYLE])
        box = s.wait_client(lambda w, t: t == CAPTION, "the error box")
        self.assertTrue(self.is_box(box), "the first window is not the error box")
        # The box's event loop runs: start-up waits for the box to close.
        s.ping(box)
        # The box alone: no second box, and no calculator window yet.
        self.assertEqual([(w.id, t) for w, t in s.clients()], [(box.id, CAPTION)])

        # OK is the box's default button.
        s.d.set_input_focus(box, X.RevertToParent, X.CurrentTime)
        s.key("Return")
        window = self.wait_main()
        s.ping(window)
        self.assertEqual([(w.id, t) for w, t in s.clients()], [(window.id, CAPTION)])

        # The calculator works in the default look: not the style's colours,
        # and pressing "7" changes the display.
        cx, cy, cw, ch = client_area(s, window)
        wait_for(lambda: len({p for row in s.capture(cx, cy, cw, ch)[::10] for p in row[::10]}) > 3, "the first paint")
        self.assertNotEqual(s.pixel(cx + 150 + 6, cy + DISPLAY_HEIGHT + 6), COLOURS["buttonNormal"])
        self.assertNotEqual(s.pixel(cx + 150, cy - 2), COLOURS["window"])
        display_before = s.capture(cx, cy, cw, DISPLAY_HEIGHT)
        cell_w, cell_h = cw // 4, (ch - DISPLAY_HEIGHT) // 4
        s.click(cx + cell_w // 2, cy + DISPLAY_HEIGHT + cell_h // 2)
        wait_for(lambda: s.capture(cx, cy, cw, DISPLAY_HEIGHT) != display_before, "the display to change")

        s.close_window(window)
        code, output = xharness.ended(program)
        self.assertEqual(code, 0, output)


def add_panel(session, height):
    """A panel along the top of the screen, as desktops have, that reserves
    its height there; returns once the window manager has taken the strip
    out of the work area."""
    s = session
    screen = s.d.screen()
    width = s.screen[0]
    panel = s.root.create_window(0, 0, width, height, 0, screen.root_depth, X.InputOutput,
                                 X.CopyFromParent, background_pixel=screen.black_pixel)
    panel.change_property(s.atom("_NET_WM_WINDOW_TYPE"), Xatom.ATOM, 32, [s.atom("_NET_WM_WINDOW_TYPE_DOCK")])
    panel.change_property(s.atom("_NET_WM_STRUT"), Xatom.CARDINAL, 32, [0, 0, height, 0])
    panel.change_property(s.atom("_NET_WM_STRUT_PARTIAL"), Xatom.CARDINAL, 32,
                          [0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0])
    panel.map()
    s.d.sync()
    wait_for(lambda: s.prop(s.root, "_NET_WORKAREA")[:4] == [0, height, width, s.screen[1] - height],
             "the work area below the panel")
    return panel


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

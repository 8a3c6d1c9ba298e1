# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The window menu on a real X server under openbox (or a desktop's own window
manager, CALC_DESKTOP), read back from the X server's own view: size hints,
Motif hints, the window manager's allowed
actions and state, the frame and its title, the size lock against the window
manager's own maximize and restore, and the picture's pixels in picture mode."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageChops
from Xlib import X, Xutil

import xharness
from calcfacts import CAPTION, CLIENT, LOCK_ITEM, PICTURE_ITEM
from xharness import MAXIMIZED, eventually, wait_for

CALCULATOR = os.environ["CALCULATOR"]
# The program's log of its negotiation with the window manager, and the line
# that ends each of its steps: "= PHASE settled" or "= PHASE waiting".
WINDOW_LOG = "calculator.window.debug=true"
PHASE_LINE = "calculator.window: = "
PICTURE = os.environ["PICTURE"]
PICTURE_REFERENCE = os.environ["PICTURE_REFERENCE"]

MWM_HINTS_FUNCTIONS = 0x1
MWM_HINTS_DECORATIONS = 0x2
MWM_FUNC_RESIZE = 0x02
MWM_FUNC_MAXIMIZE = 0x10
MWM_FUNC_CLOSE = 0x20
MWM_DECOR_ALL = 0x01
MWM_DECOR_TITLE = 0x08


def screenshot(session, x, y, width, height):
    """A screen rectangle as an RGB image."""
    return Image.frombytes("RGB", (width, height), session.grab(x, y, width, height), "raw", "BGRX")


# Where the window is after a step of LOCK_ORDERS: where it started, maximized
# (its frame fills the screen, which has no panels), or in picture mode (no
# frame, the window fills the screen).
NORMAL, MAXIMIZED_AREA, PICTURE_MODE = "normal", "maximized", "picture mode"

# Steps in every order of maximizing and restoring from outside, picture mode
# and the lock, each with whether the lock is then on and where the window is.
# Under openbox a locked window is never in the window manager's maximized
# state (it would offer resize): a maximized one is held where a maximized
# window lies, and the window manager's requests change nothing.
LOCK_ORDERS = [
    [("maximize", False, MAXIMIZED_AREA), ("lock", True, MAXIMIZED_AREA), ("restore", True, MAXIMIZED_AREA),
     ("lock", False, MAXIMIZED_AREA), ("restore", False, NORMAL)],
    [("lock", True, NORMAL), ("maximize", True, NORMAL), ("restore", True, NORMAL), ("lock", False, NORMAL),
     ("maximize", False, MAXIMIZED_AREA)],
    [("lock", True, NORMAL), ("picture", True, PICTURE_MODE), ("restore", True, PICTURE_MODE),
     ("maximize", True, PICTURE_MODE), ("lock", False, MAXIMIZED_AREA), ("lock", True, MAXIMIZED_AREA)],
    [("picture", False, PICTURE_MODE), ("lock", True, MAXIMIZED_AREA), ("restore", True, MAXIMIZED_AREA),
     ("lock", False, MAXIMIZED_AREA), ("restore", False, NORMAL)],
    [("maximize", False, MAXIMIZED_AREA), ("picture", False, PICTURE_MODE), ("lock", True, MAXIMIZED_AREA),
     ("maximize", True, MAXIMIZED_AREA), ("lock", False, MAXIMIZED_AREA)],
    [("lock", True, NORMAL), ("picture", True, PICTURE_MODE), ("lock", False, MAXIMIZED_AREA),
     ("restore", False, NORMAL)],
]


class WindowMenuTest(unittest.TestCase):
    def setUp(self):
        self.s = xharness.Session()
        self.addCleanup(self.s.close)
        self.start()

    def start(self):
        # The program logs what it asks of the window manager and what it is
        # told, and when it has all the answers it waits for: the steps wait
        # for that.
        self.program, self.log = self.s.launch_logging([CALCULATOR], WINDOW_LOG)
        self.window = self.s.wait_client(lambda w, t: t == CAPTION, "the calculator window")
        # Watch for the window being unmapped while its frame changes.
        self.window.change_attributes(event_mask=X.StructureNotifyMask)
        self.s.d.sync()
        # The menu bar takes what the client area leaves of the window.
        wait_for(lambda: self.window.get_geometry().height > CLIENT[1], "the menu bar")
        self.menu_bar_height = self.window.get_geometry().height - CLIENT[1]

    def showing_log(self, check):
        """Runs check(); where it fails, the program's window log goes with the failure."""
        try:
            return check()
        except AssertionError as error:
            raise AssertionError(f"{error}\nThe program's window log:\n" + "\n".join(self.log.lines())) from None

    def settled(self, since):
        """Waits until the program has logged, after line since, that it waits
        for no answer of the window manager."""
        def answered():
            phases = [line for line in self.log.lines(since) if line.startswith(PHASE_LINE)]
            return phases and phases[-1].endswith(" settled")
        wait_for(answered, "the program to have its answers from the window manager", timeout=30)

    def close(self):
        self.s.close_window(self.window)
        self.showing_log(lambda: self.assertEqual(self.program.wait(timeout=10), 0))

    def choose(self, item):
        self.s.choose(self.window, self.menu_bar_height, item)

    def fixed_size(self):
        """The size that the size hints fix, or None."""
        hints = self.window.get_wm_normal_hints()
        if not (hints.flags & Xutil.PMinSize and hints.flags & Xutil.PMaxSize):
            return None
        if (hints.min_width, hints.min_height) != (hints.max_width, hints.max_height):
            return None
        return hints.min_width, hints.min_height

    def motif_functions(self):
        """The functions the Motif hints allow, or None where they name none
        (the window manager's own rules then apply)."""
        hints = self.s.prop(self.window, "_MOTIF_WM_HINTS")
        return hints[1] if hints and hints[0] & MWM_HINTS_FUNCTIONS else None

    def allowed(self):
        return self.s.atoms(self.window, "_NET_WM_ALLOWED_ACTIONS")

    def unmapped(self):
        count = 0
        while self.s.d.pending_events():
            event = self.s.d.next_event()
            if event.type == X.UnmapNotify and event.window == self.window:
                count += 1
        return count

    def assert_closable(self):
        """The window can be closed from its frame, whatever the frame."""
        functions = self.motif_functions()
        self.assertTrue(functions is None or functions & MWM_FUNC_CLOSE, "Motif functions without close")
        self.assertIn("_NET_WM_ACTION_CLOSE", self.allowed())

    def assert_titled(self):
        """The frame shows a title bar: the decorations asked for include the
        title, and the window manager's frame is deeper above the window than
        at its other sides."""
        hints = self.s.prop(self.window, "_MOTIF_WM_HINTS")
        if hints and hints[0] & MWM_HINTS_DECORATIONS:
            decorations = hints[2]
            # With MWM_DECOR_ALL the bits named are the ones left out.
            self.assertTrue(bool(decorations & MWM_DECOR_TITLE) != bool(decorations & MWM_DECOR_ALL),
                            f"decorations {decorations:#x} without the title")
        left, right, top, bottom = self.s.frame_extents(self.window)
        self.assertGreater(top, max(left, right, bottom), "no title bar above the window")

    def assert_locked(self, size):
        self.assert_closable()
        self.assert_titled()
        self.assertEqual(self.fixed_size(), size)
        functions = self.motif_functions()
        self.assertTrue(functions is None or not functions & MWM_FUNC_MAXIMIZE, "Motif functions with maximize")
        self.assertNotIn("_NET_WM_ACTION_RESIZE", self.allowed())
        self.assertFalse(self.s.maximize_allowed(self.window))

    def assert_unlocked(self):
        self.assert_closable()
        self.assert_titled()
        self.assertIsNone(self.fixed_size())
        functions = self.motif_functions()
        self.assertTrue(functions is None or functions & MWM_FUNC_MAXIMIZE)
        self.assertTrue(functions is None or functions & MWM_FUNC_RESIZE)
        self.assertIn("_NET_WM_ACTION_RESIZE", self.allowed())
        self.assertTrue(self.s.maximize_allowed(self.window))

    def test_lock_unlock_lock(self):
        geometry = self.s.geometry(self.window)
        size = tuple(geometry[2:])
        self.assert_unlocked()

        self.choose(LOCK_ITEM)
        eventually(lambda: self.assert_locked(size))
        self.choose(LOCK_ITEM)
        eventually(self.assert_unlocked)
        self.choose(LOCK_ITEM)
        eventually(lambda: self.assert_locked(size))

        # The frame changed in place: same place and size, never unmapped.
        self.assertEqual(self.s.geometry(self.window), geometry)
        self.assertEqual(self.unmapped(), 0)

    def assert_picture_mode(self):
        """No frame, the whole screen, and a size the user cannot change."""
        s = self.s
        self.assertEqual(s.geometry(self.window), (0, 0, *s.screen))
        self.assertEqual(s.frame_extents(self.window), [0, 0, 0, 0])
        hints = s.prop(self.window, "_MOTIF_WM_HINTS")
        self.assertTrue(hints[0] & MWM_HINTS_DECORATIONS)  # decorations given ...
        self.assertEqual(hints[2], 0)  # ... and there are none
        self.assert_closable()
        self.assertEqual(self.fixed_size(), s.screen)
        self.assertNotIn("_NET_WM_ACTION_RESIZE", self.allowed())
        self.assertFalse(s.maximize_allowed(self.window))

    def assert_step(self, locked, area, start):
        s = self.s
        if area == PICTURE_MODE:
            self.assert_picture_mode()
            return
        x, y, width, height = s.geometry(self.window)
        if area == NORMAL:
            self.assertEqual((x, y, width, height), start)
        else:
            self.assertEqual(s.frame_rect(self.window), (0, 0, *s.screen), "the frame does not fill the screen")
            self.assertEqual(MAXIMIZED <= s.atoms(self.window, "_NET_WM_STATE"), not locked,
                             "in the window manager's maximized state" if locked else "not maximized")
        if locked:
            self.assert_locked((width, height))
        else:
            self.assert_unlocked()

    def test_lock_holds_in_every_order(self):
        steps = {
            "lock": lambda: self.choose(LOCK_ITEM),
            "picture": lambda: self.choose(PICTURE_ITEM),
            # As a title-bar double-click or a taskbar asks the window manager.
            "maximize": lambda: self.s.set_state(self.window, True, "MAXIMIZED_VERT", "MAXIMIZED_HORZ"),
            "restore": lambda: self.s.set_state(self.window, False, "MAXIMIZED_VERT", "MAXIMIZED_HORZ"),
        }
        for number, order in enumerate(LOCK_ORDERS):
            with self.subTest(order=[step for step, _, _ in order]):
                if number > 0:
                    self.close()
                    self.start()
                start = self.s.geometry(self.window)
                for done, (step, locked, area) in enumerate(order, 1):
                    since = self.log.mark()
                    steps[step]()
                    if step in ("lock", "picture"):
                        self.showing_log(lambda: self.settled(since))
                    else:
                        # The window manager has handled the request; what it
                        # changed reaches the program, which answers in turn.
                        self.s.requests_handled(self.window)
                    with self.subTest(after=[name for name, _, _ in order[:done]]):
                        self.showing_log(lambda: eventually(lambda: self.assert_step(locked, area, start), timeout=15))

    def test_picture_mode_after_lock_covers_the_screen(self):
        self.choose(LOCK_ITEM)
        eventually(lambda: self.assertIsNotNone(self.fixed_size()))
        self.choose(PICTURE_ITEM)
        s = self.s
        eventually(self.assert_picture_mode)

        # Below the menu bar the picture shows at its natural size from its
        # top-left corner.
        top = self.menu_bar_height
        region = (600, 400)
        picture = Image.open(PICTURE).convert("RGB")
        self.assertEqual(picture.size, (2560, 1440))
        self.assertGreater(len({picture.getpixel((x, y)) for y in range(0, 400, 20) for x in range(0, 600, 20)}), 3)

        def shows_picture():
            shot = s.capture(0, top, *region)
            differences = [
                max(abs(a - b) for a, b in zip(shot[y][x], picture.getpixel((x, y))))
                for y in range(0, region[1], 7) for x in range(0, region[0], 7)
            ]
            # Two JPEG decoders may differ by a step or two of rounding.
            self.assertLessEqual(max(differences), 8)
        eventually(shows_picture, timeout=10)

        s.close_window(self.window)
        self.showing_log(lambda: self.assertEqual(self.program.wait(timeout=10), 0))


class PictureModeTest(unittest.TestCase):
    """Picture mode decodes only the part of the picture its screen can show.
    That part must be exactly the picture as decoded whole, pixel for pixel,
    also where the screen's edges cut through the JPEG's 16-pixel blocks."""

    def setUp(self):
        tmp = tempfile.mkdtemp(prefix="calc-picture-")
        self.addCleanup(shutil.rmtree, tmp, ignore_errors=True)
        reference = os.path.join(tmp, "picture.ppm")
        subprocess.run([PICTURE_REFERENCE, PICTURE, reference], check=True)
        self.picture = Image.open(reference).convert("RGB")

    def test_screen_shows_the_decoded_pixels_exactly(self):
        # Neither width nor height a multiple of 16, nor the part of the
        # picture below the menu bar.
        for screen in [(1000, 750), (1366, 768)]:
            with self.subTest(screen=screen):
                s = xharness.Session(screen=screen)
                self.addCleanup(s.close)
                s.launch([CALCULATOR])
                window = s.wait_client(lambda w, t: t == CAPTION, "the calculator window")
                wait_for(lambda: window.get_geometry().height > CLIENT[1], "the menu bar")
                menu_bar_height = window.get_geometry().height - CLIENT[1]
                s.choose(window, menu_bar_height, PICTURE_ITEM)
                wait_for(lambda: s.geometry(window) == (0, 0, *screen), "the window to cover the screen")
                width, height = screen[0], screen[1] - menu_bar_height
                expected = self.picture.crop((0, 0, width, height))

                def shows_picture():
                    shown = screenshot(s, 0, menu_bar_height, width, height)
                    self.assertIsNone(ImageChops.difference(shown, expected).getbbox(),
                                      "pixels differing from the decoded picture")
                eventually(shows_picture, timeout=10)
                s.close()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

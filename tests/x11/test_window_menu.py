"""The window menu on a real X server under openbox, read back from the X
server's own view: size hints, Motif hints, the window manager's allowed
actions and state, the frame, and the picture's pixels in picture mode."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image, ImageChops
from Xlib import X

import xharness
from xharness import eventually, settle, wait_for

CALCULATOR = os.environ["CALCULATOR"]
PICTURE = os.environ["PICTURE"]
PICTURE_REFERENCE = os.environ["PICTURE_REFERENCE"]
CAPTION = "Калькулятор"

P_MIN_SIZE = 16
P_MAX_SIZE = 32
MWM_FUNC_RESIZE = 0x02
MWM_FUNC_MAXIMIZE = 0x10
MWM_FUNC_CLOSE = 0x20
MAXIMIZE_ACTIONS = {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"}
MAXIMIZED = {"_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT"}


def screenshot(session, x, y, width, height):
    """A screen rectangle as an RGB image."""
    return Image.frombytes("RGB", (width, height), session.grab(x, y, width, height), "raw", "BGRX")


class WindowMenuTest(unittest.TestCase):
    def setUp(self):
        self.s = xharness.Session()
        self.addCleanup(self.s.close)
        self.program = self.s.launch([CALCULATOR])
        self.window = self.s.wait_client(lambda w, t: t == CAPTION, "the calculator window")
        # Watch for the window being unmapped while its frame changes.
        self.window.change_attributes(event_mask=X.StructureNotifyMask)
        self.s.d.sync()
        settle(0.3)
        # The client area is 300 pixels high; the menu bar takes the rest.
        self.menu_bar_height = self.window.get_geometry().height - 300

    def choose(self, item):
        self.s.choose(self.window, self.menu_bar_height, item)

    def fixed_size(self):
        """The size that the size hints fix, or None."""
        hints = self.window.get_wm_normal_hints()
        if not (hints.flags & P_MIN_SIZE and hints.flags & P_MAX_SIZE):
            return None
        if (hints.min_width, hints.min_height) != (hints.max_width, hints.max_height):
            return None
        return hints.min_width, hints.min_height

    def motif_functions(self):
        hints = self.s.prop(self.window, "_MOTIF_WM_HINTS")
        flags, functions = hints[0], hints[1]
        return functions if flags & 1 else None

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

    def assert_locked(self, size):
        self.assert_closable()
        self.assertEqual(self.fixed_size(), size)
        self.assertFalse(self.motif_functions() & MWM_FUNC_MAXIMIZE)
        self.assertNotIn("_NET_WM_ACTION_RESIZE", self.allowed())
        self.assertFalse(self.s.maximize_allowed(self.window))

    def assert_unlocked(self):
        self.assert_closable()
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

        self.choose(1)
        eventually(lambda: self.assert_locked(size))
        self.choose(1)
        eventually(self.assert_unlocked)
        self.choose(1)
        eventually(lambda: self.assert_locked(size))

        # The frame changed in place: same place and size, never unmapped.
        self.assertEqual(self.s.geometry(self.window), geometry)
        self.assertEqual(self.unmapped(), 0)

    def test_picture_mode_after_lock_covers_the_screen(self):
        self.choose(1)
        eventually(lambda: self.assertIsNotNone(self.fixed_size()))
        self.choose(2)
        s = self.s
        width, height = s.screen
        wait_for(lambda: MAXIMIZED <= s.atoms(self.window, "_NET_WM_STATE"), "the maximized state")
        wait_for(lambda: s.geometry(self.window) == (0, 0, width, height), "the window to cover the screen")
        self.assertEqual(s.frame_extents(self.window), [0, 0, 0, 0])
        hints = s.prop(self.window, "_MOTIF_WM_HINTS")
        self.assertTrue(hints[0] & 2)  # decorations given ...
        self.assertEqual(hints[2], 0)  # ... and there are none
        self.assert_closable()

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
        self.assertEqual(self.program.wait(timeout=10), 0)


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
                settle(0.3)
                menu_bar_height = window.get_geometry().height - 300
                s.choose(window, menu_bar_height, 2)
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

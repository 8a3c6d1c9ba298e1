# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The program takes no command line. Qt's own options would act on a Qt
program's window (-reverse mirrors it, -stylesheet restyles it from a file,
-style changes its look); given to the calculator, they leave the window
exactly as it is without them."""

import os
import sys
import unittest

from PIL import Image, ImageChops
from Xlib import X

import xharness
from calcfacts import CAPTION
from xharness import wait_for

CALCULATOR = os.environ["CALCULATOR"]

# A sheet no part of the window could miss.
STYLE_SHEET = "* { background: #ff0000; color: #00ff00; border: 3px solid #0000ff; }\n"


class CommandLineTest(unittest.TestCase):
    def setUp(self):
        self.s = xharness.Session()
        self.addCleanup(self.s.close)
        # The pointer away from where the window maps, so no key is hot.
        self.s.move(0, 0)

    def window_pixels(self, args):
        """The window's pixels, frame left out, once it has painted and stopped
        changing; the program is then closed."""
        s = self.s
        program = s.launch([CALCULATOR, *args])
        window = s.wait_client(lambda w, t: t == CAPTION, "the calculator window")

        def shot():
            x, y, width, height = s.geometry(window)
            image = s.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
            return Image.frombytes("RGB", (width, height), image.data, "raw", "BGRX")

        def steady():
            first = shot()
            if len(first.getcolors(1 << 16) or []) < 3:
                return None  # not painted yet
            # Unchanged after the program has handled all it was sent.
            s.ping(window)
            return first if ImageChops.difference(first, shot()).getbbox() is None else None

        pixels = wait_for(steady, "the window to paint", timeout=15)
        self.assertIsNone(program.poll(), "the program ended")
        s.close_window(window)
        code, output = xharness.ended(program)
        self.assertEqual(code, 0, output)
        return pixels

    def test_qt_options_leave_the_window_as_it_is(self):
        sheet = os.path.join(self.s.tmp, "x.qss")
        with open(sheet, "w", encoding="utf-8") as f:
            f.write(STYLE_SHEET)
        plain = self.window_pixels([])
        given = self.window_pixels(["-reverse", "-stylesheet", sheet, "-style", "windows"])
        self.assertEqual(given.size, plain.size)
        self.assertIsNone(ImageChops.difference(given, plain).getbbox(),
                          "the window differs from the one started without options")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

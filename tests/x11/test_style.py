# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The "Cyan Night" look on a real X server: sampled pixels of the window
background, the display, and a button normal, under the mouse, pressed and
focused must be the palette's colours exactly, and the dark keys' captions
white."""

import os
import sys
import unittest

import xharness
from calcfacts import CAPTION, CLIENT, COLOURS, DISPLAY_HEIGHT, KEY_SIZE
from xharness import wait_for

CALCULATOR = os.environ["CALCULATOR"]


class StyleTest(unittest.TestCase):
    def setUp(self):
        self.s = xharness.Session()
        self.addCleanup(self.s.close)
        self.s.launch([CALCULATOR])
        window = self.s.wait_client(lambda w, t: t == CAPTION, "the calculator window")
        x, y, width, height = self.s.geometry(window)
        self.menu = (x, y, width, height - CLIENT[1])
        self.client = (x, y + height - CLIENT[1])
        wait_for(lambda: self.s.pixel(*self.in_cell(2, 0)) == COLOURS["buttonNormal"], "the keypad to paint", timeout=10)

    def in_cell(self, column, row, dx=6, dy=6):
        """A point inside a keypad cell, clear of its border and caption."""
        x, y = self.client
        return x + column * int(KEY_SIZE[0]) + dx, y + DISPLAY_HEIGHT + row * int(KEY_SIZE[1]) + dy

    def assert_white_caption(self, column, row):
        """The key's caption is drawn in white: antialiased, its brightest
        pixels come within a few steps of it."""
        x, y = self.in_cell(column, row, 1, 1)
        brightest = max(min(p) for line in self.s.capture(x, y, int(KEY_SIZE[0]) - 2, int(KEY_SIZE[1]) - 2) for p in line)
        self.assertGreaterEqual(brightest, 240, f"no white caption on the key in column {column}, row {row}")

    def test_palette_in_every_state(self):
        s = self.s
        menu_x, menu_y, menu_w, menu_h = self.menu
        self.assertEqual(s.pixel(menu_x + menu_w - 20, menu_y + menu_h // 2), COLOURS["window"])
        x, y = self.client
        self.assertEqual(s.pixel(x + 250, y + 19), COLOURS["edit"])
        self.assertEqual(s.pixel(*self.in_cell(2, 0)), COLOURS["buttonNormal"])

        # Under the mouse: "8".
        s.move(*self.in_cell(1, 0, 37, 32))
        wait_for(lambda: s.pixel(*self.in_cell(1, 0)) == COLOURS["buttonHot"], "the hot colour")
        self.assert_white_caption(1, 0)

        # Held down: "4"; the other buttons stay as they are.
        s.move(*self.in_cell(0, 1, 37, 32))
        s.press()
        wait_for(lambda: s.pixel(*self.in_cell(0, 1)) == COLOURS["buttonPressed"], "the pressed colour")
        self.assert_white_caption(0, 1)
        self.assertEqual(s.pixel(*self.in_cell(1, 0)), COLOURS["buttonNormal"])
        s.release()

        # Released and left: "4" keeps the focus.
        s.move(x + 250, y + 19)
        wait_for(lambda: s.pixel(*self.in_cell(0, 1)) == COLOURS["buttonFocused"], "the focused colour")
        self.assert_white_caption(0, 1)
        self.assertEqual(s.pixel(*self.in_cell(2, 0)), COLOURS["buttonNormal"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

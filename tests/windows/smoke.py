# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The real calculator.exe under wine, on a private X server with a window
manager, through Qt's Windows platform plugin: its window maps with the
right title, clicks on its keys compute, and closing the window ends the
process with exit code 0."""

import os
import sys
import time
import unittest

import xharness
from calcfacts import CAPTION, CLIENT, COLOURS, DISPLAY_HEIGHT, key_position
from xharness import eventually, wait_for

CALCULATOR_EXE = os.environ["CALCULATOR_EXE"]
WINE_RUN = os.environ["WINE_RUN"]


class WindowsSmokeTest(unittest.TestCase):
    def setUp(self):
        self.session = xharness.Session()
        self.addCleanup(self.session.close)

    def test_keys_compute_and_close_ends_with_code_zero(self):
        s = self.session
        program = s.launch([WINE_RUN, CALCULATOR_EXE], QT_QPA_PLATFORM="windows")
        # The first start of a wine prefix takes a while.
        window = s.wait_client(lambda w, t: t == CAPTION, "the calculator window", timeout=90)
        x, y, width, height = s.geometry(window)
        # The display and keypad: the client area at the bottom, below the menu bar.
        top = y + height - CLIENT[1]
        cell_w, cell_h = width / 4, (CLIENT[1] - DISPLAY_HEIGHT) / 4

        def display():
            return s.capture(x, top, width, DISPLAY_HEIGHT)

        def press(keys):
            for key in keys:
                row, column = key_position(key)
                s.click(int(x + (column + 0.5) * cell_w),
                        int(top + DISPLAY_HEIGHT + (row + 0.5) * cell_h))

        def shows(expected):
            def check():
                self.assertEqual(display(), expected)
            eventually(check, timeout=10)

        def steady(condition):
            """The display once it meets condition and stays unchanged for a moment."""
            def look():
                if not condition():
                    return None
                first = display()
                time.sleep(0.4)
                return first if display() == first else None
            return wait_for(look, "the display to settle", timeout=15)

        # Painted: the white display field has text on it.
        zero = steady(lambda: len({p for row in display() for p in row}) > 2)

        # The style travels inside: a key away from the pointer shows its colour.
        self.assertEqual(s.pixel(int(x + cell_w + 8), int(top + DISPLAY_HEIGHT + cell_h + 8)), COLOURS["buttonNormal"])

        # What a typed number looks like, then the same number as a result.
        for typed, sum_keys in (("12", "7+5="), ("72", "9*8=")):
            with self.subTest(result=typed):
                press(typed)
                typed_looks = steady(lambda: display() != zero)
                press("C")
                shows(zero)
                press(sum_keys)
                shows(typed_looks)
                press("C")
                shows(zero)

        s.close_window(window)
        self.assertEqual(program.wait(timeout=60), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

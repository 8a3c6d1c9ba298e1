"""Start-up on a real X server: the window maps and paints, a missing style is
reported once before the window opens, and closing the window ends the program
with exit code 0."""

import os
import sys
import unittest

import xharness
from xharness import settle, wait_for

CALCULATOR = os.environ["CALCULATOR"]
CALCULATOR_NOSTYLE = os.environ["CALCULATOR_NOSTYLE"]
CAPTION = "Калькулятор"
STYLE_WINDOW = (227, 229, 234)
STYLE_BUTTON = (180, 182, 194)


def client_area(session, window):
    """The 300 x 300 area below the menu bar, in screen coordinates."""
    x, y, width, height = session.geometry(window)
    return x, y + height - 300, width, 300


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
        self.assertEqual(width, 300)
        cx, cy, cw, ch = client_area(s, window)

        def painted():
            # The display's white field and the keypad's buttons are both drawn.
            colours = {p for row in s.capture(cx, cy, cw, ch)[::10] for p in row[::10]}
            return len(colours) > 3
        wait_for(painted, "the window's first paint")

        # Centred on the screen (frame aside).
        screen_w, screen_h = s.screen
        self.assertLess(abs((x + width // 2) - screen_w // 2), 20)
        self.assertLess(abs((y + height // 2) - screen_h // 2), 40)

        s.close_window(window)
        self.assertEqual(program.wait(timeout=10), 0)

    def test_missing_style_is_reported_once_before_the_window(self):
        s = self.session
        program = s.launch([CALCULATOR_NOSTYLE])
        box = s.wait_client(lambda w, t: t == CAPTION, "the error box")
        self.assertTrue(self.is_box(box), "the first window is not the error box")
        settle(0.5)
        # The box alone: no second box, and no calculator window yet.
        self.assertEqual([(w.id, t) for w, t in s.clients()], [(box.id, CAPTION)])

        # OK is the box's default button.
        s.d.set_input_focus(box, X_REVERT_TO_PARENT, 0)
        s.key("Return")
        window = self.wait_main()
        settle(0.5)
        self.assertEqual([(w.id, t) for w, t in s.clients()], [(window.id, CAPTION)])

        # The calculator works in the default look: not the style's colours,
        # and pressing "7" changes the display.
        cx, cy, cw, ch = client_area(s, window)
        wait_for(lambda: len({p for row in s.capture(cx, cy, cw, ch)[::10] for p in row[::10]}) > 3, "the first paint")
        self.assertNotEqual(s.pixel(cx + 150 + 6, cy + 38 + 6), STYLE_BUTTON)
        self.assertNotEqual(s.pixel(cx + 150, cy - 2), STYLE_WINDOW)
        display_before = s.capture(cx, cy, cw, 38)
        cell_w, cell_h = cw // 4, (ch - 38) // 4
        s.click(cx + cell_w // 2, cy + 38 + cell_h // 2)
        wait_for(lambda: s.capture(cx, cy, cw, 38) != display_before, "the display to change")

        s.close_window(window)
        self.assertEqual(program.wait(timeout=10), 0)


X_REVERT_TO_PARENT = 2

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

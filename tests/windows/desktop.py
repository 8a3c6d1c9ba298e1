# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The real calculator.exe as Windows' own window manager shows it: in a wine
virtual desktop, where wine places, frames and maximizes windows itself as
Windows does (under an X window manager, the X one would). A Win32 probe in
the same desktop reads the window back (rectangles, maximized state, style
bits, DPI, pixels) and presses keys; the mouse is the X server's, whose
screen the desktop covers.

Run once per DPI (DESKTOP_DPI, 96 or 192): the program is per-monitor DPI
aware through its manifest, so at 192 DPI everything doubles."""

import json
import os
import shutil
import subprocess
import sys
import time
import unittest

from PIL import Image

import xharness
from xharness import eventually, wait_for

CALCULATOR_EXE = os.environ["CALCULATOR_EXE"]
PROBE_EXE = os.environ["PROBE_EXE"]
WINE_RUN = os.environ["WINE_RUN"]
PICTURE = os.environ["PICTURE"]
DPI = int(os.environ["DESKTOP_DPI"])
SCALE = DPI // 96

CAPTION = "Калькулятор"
DESKTOP = (1280, 800)
KEYPAD = ["789+", "456-", "123*", "0C=/"]
CLIENT, DISPLAY_HEIGHT = 300 * SCALE, 38 * SCALE
BORDER = (154, 160, 185)
WINDOW_COLOUR = (227, 229, 234)

WS_MAXIMIZEBOX = 0x00010000
WS_MINIMIZEBOX = 0x00020000
WS_THICKFRAME = 0x00040000
WS_SYSMENU = 0x00080000
WS_CAPTION = 0x00C00000


def wineserver():
    return shutil.which("wineserver64", path="/usr/lib/wine:" + os.environ.get("PATH", "")) or "wineserver"


class Probe:
    """The Win32 probe, answering one JSON line per command."""

    def __init__(self, session, env):
        self.process = subprocess.Popen([WINE_RUN, PROBE_EXE], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True, encoding="utf-8")
        session.processes.append(self.process)
        self.tmp = session.tmp

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise AssertionError(f"the probe ended at {command!r}")
        reply = json.loads(line)
        if "error" in reply:
            raise AssertionError(f"{command}: {reply['error']}")
        return reply

    def state(self):
        return self.ask("state")

    def capture(self, x, y, width, height):
        path = os.path.join(self.tmp, "capture.ppm")
        self.ask(f"capture {x} {y} {width} {height} Z:{path.replace('/', chr(92))}")
        with Image.open(path) as image:
            return image.convert("RGB").copy()


class Calculator:
    """One run of calculator.exe in the desktop, and where its parts are."""

    def __init__(self, session, env, probe):
        self.session = session
        self.probe = probe
        self.program = session.launch([WINE_RUN, CALCULATOR_EXE], **env)
        # The first start in a prefix takes a while.
        wait_for(lambda: probe.ask(f"find {CAPTION}")["found"], "the calculator window", timeout=120)
        self.state = probe.state()
        left, top, right, bottom = self.state["client"]
        self.left, self.width = left, right - left
        # Qt's menu bar lies inside the client area, above the display.
        self.menu_bar = bottom - top - CLIENT
        self.top = top + self.menu_bar
        wait_for(lambda: self.pixel(self.left, self.top) == BORDER, "the first paint", timeout=30)
        self.zero = self.steady_display(lambda shown: len(set(shown)) > 2)

    def pixel(self, x, y):
        return self.probe.capture(x, y, 1, 1).getpixel((0, 0))

    def display(self):
        return self.probe.capture(self.left, self.top, self.width, DISPLAY_HEIGHT).tobytes()

    def steady_display(self, condition=lambda shown: True):
        """The display once it meets condition and stays unchanged for a moment."""
        def look():
            first = self.display()
            if not condition(first):
                return None
            time.sleep(0.3)
            return first if self.display() == first else None
        return wait_for(look, "the display to settle", timeout=15)

    def click_key(self, key):
        row = next(r for r, line in enumerate(KEYPAD) if key in line)
        column = KEYPAD[row].index(key)
        cell_w, cell_h = self.width / 4, (CLIENT - DISPLAY_HEIGHT) / 4
        self.click(int(self.left + (column + 0.5) * cell_w), int(self.top + DISPLAY_HEIGHT + (row + 0.5) * cell_h))

    def click(self, x, y):
        # The pointer is the X server's: wine's desktop lies at its origin.
        self.session.click(x, y)

    def typed(self, keys):
        """What the display shows after C and the keys, clicked one by one,
        each of which must change the display."""
        self.click_key("C")
        shown = self.steady_display(lambda now: now == self.zero)
        for key in keys:
            self.click_key(key)
            shown = self.steady_display(lambda now, before=shown: now != before)
        return shown

    def choose(self, item):
        """Opens the menu «окно» with the mouse and chooses its item-th entry
        with the keyboard."""
        state = self.probe.state()
        left, top = state["client"][:2]
        self.click(left + 20 * SCALE, top + self.menu_bar // 2)
        time.sleep(0.5)
        for _ in range(item):
            self.probe.ask("key down")
        self.probe.ask("key return")
        time.sleep(0.5)

    def close(self):
        self.probe.ask("close")
        return self.program.wait(timeout=60)


class VirtualDesktopTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = xharness.Session(window_manager=False, screen=DESKTOP)
        prefix = os.environ["WINEPREFIX"]
        # Every program of the prefix joins one virtual desktop of the screen's size.
        cls.env = dict(WINEPREFIX=prefix, QT_QPA_PLATFORM="windows")
        settings = [
            (r"HKCU\Software\Wine\Explorer", "Desktop", "REG_SZ", "Default"),
            (r"HKCU\Software\Wine\Explorer\Desktops", "Default", "REG_SZ", f"{DESKTOP[0]}x{DESKTOP[1]}"),
            (r"HKCU\Control Panel\Desktop", "LogPixels", "REG_DWORD", str(DPI)),
        ]
        for key, name, kind, value in settings:
            subprocess.run([WINE_RUN, "reg", "add", key, "/v", name, "/t", kind, "/d", value, "/f"],
                           env=cls.session.env(**cls.env), check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The settings are read by a fresh wine server.
        subprocess.run([wineserver(), "-k"], env=cls.session.env(**cls.env), check=False)
        subprocess.run([wineserver(), "-w"], env=cls.session.env(**cls.env), check=False)

    @classmethod
    def tearDownClass(cls):
        subprocess.run([wineserver(), "-k"], env=cls.session.env(**cls.env), check=False)
        cls.session.close()

    def setUp(self):
        self.probe = Probe(self.session, self.session.env(**self.env))
        self.addCleanup(self.probe.process.kill)

    def start(self):
        calculator = Calculator(self.session, self.env, self.probe)
        self.addCleanup(lambda: calculator.program.poll() is None and calculator.program.kill())
        return calculator

    def assert_picture_mode(self, calculator, framed=False):
        def maximized():
            state = self.probe.state()
            self.assertTrue(state["zoomed"], "the window is not maximized")
            self.assertEqual(bool(state["style"] & WS_CAPTION), framed)
            return state
        state = eventually(maximized, timeout=10)
        style = state["style"]
        monitor, work, window, client = state["monitor"], state["work"], state["window"], state["client"]
        if not framed:
            # Maximized without a caption, as Windows maximizes such a window:
            # the client area is the whole monitor, with no frame around it.
            self.assertFalse(style & WS_THICKFRAME)
            self.assertEqual(client, monitor)
            self.assertEqual(window, monitor)
        else:
            # A captioned maximized window fills the work area; its frame lies outside.
            self.assertEqual([client[0], client[2], client[3]], [work[0], work[2], work[3]])
            self.assertGreater(client[1], work[1])
        # The menu bar's top row is on the screen, and the picture starts right
        # below it, at its natural size from its top-left corner.
        eventually(lambda: self.assertEqual(calculator.pixel(client[0] + 200 * SCALE, client[1]), WINDOW_COLOUR))
        picture = Image.open(PICTURE).convert("RGB")
        region = (400, 300)
        top = client[1] + calculator.menu_bar

        def shows_picture():
            shot = self.probe.capture(client[0], top, *region)
            differences = [
                max(abs(a - b) for a, b in zip(shot.getpixel((x, y)), picture.getpixel((x, y))))
                for y in range(0, region[1], 5) for x in range(0, region[0], 5)
            ]
            # Two JPEG decoders may differ by a step or two of rounding.
            self.assertLessEqual(max(differences), 8)
        eventually(shows_picture, timeout=10)
        return state

    def assert_frame(self, locked):
        style = self.probe.state()["style"]
        self.assertTrue(style & WS_CAPTION and style & WS_SYSMENU and style & WS_MINIMIZEBOX, hex(style))
        # Locked: no sizing frame and no maximize box; unlocked: both back.
        self.assertEqual(bool(style & WS_THICKFRAME), not locked, hex(style))
        self.assertEqual(bool(style & WS_MAXIMIZEBOX), not locked, hex(style))

    def test_start_keys_lock_and_picture_mode(self):
        calculator = self.start()
        state = calculator.state
        # Per-monitor DPI aware: the window gets the monitor's DPI and its
        # sizes, given at 96 DPI, scale with it.
        self.assertEqual(state["dpi"], DPI)
        self.assertEqual(calculator.width, CLIENT)
        self.assertTrue(15 * SCALE <= calculator.menu_bar <= 30 * SCALE, calculator.menu_bar)
        self.assertFalse(state["zoomed"])
        # Centred on the monitor as a whole.
        monitor, window = state["monitor"], state["window"]
        self.assertLessEqual(abs((window[0] + window[2]) - (monitor[0] + monitor[2])), 2, window)
        self.assertLessEqual(abs((window[1] + window[3]) - (monitor[1] + monitor[3])), 2, window)

        # Return and the keypad's Enter press the focused key once per press,
        # as a click does; Space too.
        expected = {n: calculator.typed("7" * n) for n in range(2, 6)}
        calculator.typed("7")
        for key, sevens in (("key return", 2), ("key enter", 3)):
            calculator.probe.ask(key)
            self.assertEqual(calculator.steady_display(lambda shown, n=sevens: shown == expected[n]),
                             expected[sevens], key)
        # A held key repeats its press; the repeats press nothing.
        for half in ("down", "down", "up"):
            calculator.probe.ask(f"key return {half}")
        calculator.steady_display(lambda shown: shown == expected[4])
        calculator.probe.ask("key space")
        calculator.steady_display(lambda shown: shown == expected[5])

        # The size lock, its frame as Windows sees it, and back; the client
        # area stays where it is.
        before = self.probe.state()["client"]
        calculator.choose(1)
        eventually(lambda: self.assert_frame(locked=True))
        self.assertEqual(self.probe.state()["client"], before)
        calculator.choose(1)
        eventually(lambda: self.assert_frame(locked=False))
        self.assertEqual(self.probe.state()["client"], before)

        # Picture mode, twice; then the lock gives a frame back and the
        # window stays maximized.
        calculator.choose(2)
        self.assert_picture_mode(calculator)
        calculator.choose(2)
        self.assert_picture_mode(calculator)
        calculator.choose(1)
        self.assert_picture_mode(calculator, framed=True)
        eventually(lambda: self.assert_frame(locked=True))
        calculator.choose(1)
        self.assert_picture_mode(calculator, framed=True)
        eventually(lambda: self.assert_frame(locked=False))

        self.assertEqual(calculator.close(), 0)

    def test_picture_mode_after_lock(self):
        calculator = self.start()
        calculator.choose(1)
        eventually(lambda: self.assert_frame(locked=True))
        calculator.choose(2)
        self.assert_picture_mode(calculator)
        self.assertEqual(calculator.close(), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The real calculator.exe as Windows' own window manager shows it: in a wine
virtual desktop, where wine places, frames and maximizes windows itself as
Windows does (under an X window manager, the X one would). A Win32 probe in
the same desktop reads the window back (rectangles, maximized state, style
bits, DPI, pixels) and presses keys; the mouse is the X server's, whose
screen the desktop covers.

Run once per DPI (DESKTOP_DPI: 96, 120, 144, 168 or 192): the program is
per-monitor DPI aware through its manifest, so its sizes grow with the DPI,
by a quarter at 120 DPI, by three quarters at 168 and twice at 192."""

import json
import os
import shutil
import subprocess
import sys
import unittest

from PIL import Image

import calcfacts
import xharness
from calcfacts import CAPTION, LOCK_ITEM, PICTURE_ITEM, key_position
from xharness import eventually, wait_for

CALCULATOR_EXE = os.environ["CALCULATOR_EXE"]
PROBE_EXE = os.environ["PROBE_EXE"]
WINE_RUN = os.environ["WINE_RUN"]
PICTURE = os.environ["PICTURE"]
DPI = int(os.environ["DESKTOP_DPI"])
SCALE = DPI / 96

DESKTOP = (1280, 800)
# The client area's size and the display's height at this DPI.
CLIENT = tuple(round(n * SCALE) for n in calcfacts.CLIENT)
DISPLAY_HEIGHT = round(calcfacts.DISPLAY_HEIGHT * SCALE)
BORDER = calcfacts.COLOURS["border"]
KEY_COLOURS = [calcfacts.COLOURS[name] for name in ("buttonNormal", "buttonHot", "buttonFocused")]

WS_MAXIMIZEBOX = 0x00010000
WS_MINIMIZEBOX = 0x00020000
WS_THICKFRAME = 0x00040000
WS_SYSMENU = 0x00080000
WS_CAPTION = 0x00C00000


def wineserver():
    return shutil.which("wineserver64", path="/usr/lib/wine:" + os.environ.get("PATH", "")) or "wineserver"


def runs(pixels):
    """Runs of one colour along a line of pixels: [(colour, length)]."""
    found = []
    for pixel in pixels:
        if found and found[-1][0] == pixel:
            found[-1][1] += 1
        else:
            found.append([pixel, 1])
    return [tuple(run) for run in found]


def framed_line_fault(line_runs, line, controls, fills):
    """What is wrong with a line of device pixels across framed controls that
    lie side by side and fill it from end to end: a frame of one line's width
    at both ends and of two (one of each control) between neighbours, and
    between the frames only one of the fills. None if nothing is."""
    if len(line_runs) != 2 * controls + 1:
        return f"{2 * controls + 1} frames and fills expected: {line_runs}"
    for i, (colour, length) in enumerate(line_runs):
        if i % 2:
            if colour not in fills:
                return f"a colour that is no fill in run {i}: {line_runs}"
            continue
        width = line if i in (0, len(line_runs) - 1) else 2 * line
        if (colour, length) != (BORDER, width):
            return f"a frame of {width} pixels expected in run {i}: {line_runs}"
    return None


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
        # Its window log goes with a failure (VirtualDesktopTest.run).
        self.program, self.log = session.launch_logging(
            [WINE_RUN, CALCULATOR_EXE], "calculator.window.debug=true", QT_FORCE_STDERR_LOGGING="1", **env)
        # The first start in a prefix takes a while.
        wait_for(lambda: probe.ask(f"find {CAPTION}")["found"], "the calculator window", timeout=120)
        self.state = probe.state()
        left, top, right, bottom = self.state["client"]
        self.left, self.width = left, right - left
        # Qt's menu bar lies inside the client area, above the display.
        self.menu_bar = bottom - top - CLIENT[1]
        self.top = top + self.menu_bar
        wait_for(lambda: self.pixel(self.left, self.top + DISPLAY_HEIGHT // 2) == BORDER, "the first paint", timeout=30)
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
            # A further change (the rest of a repaint) would come within this
            # deadline; the display is settled if none does.
            try:
                wait_for(lambda: self.display() != first, "a further change", timeout=0.3)
            except AssertionError:
                return first
            return None
        return wait_for(look, "the display to settle", timeout=15)

    def click_key(self, key):
        row, column = key_position(key)
        cell_w, cell_h = self.width / 4, (CLIENT[1] - DISPLAY_HEIGHT) / 4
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
        self.click(left + round(20 * SCALE), top + self.menu_bar // 2)
        wait_for(lambda: self.probe.ask("popups")["popups"], "the menu to open")
        for _ in range(item):
            self.probe.ask("key down")
        self.probe.ask("key return")
        wait_for(lambda: not self.probe.ask("popups")["popups"], "the menu to close")

    def close(self):
        self.probe.ask("close")
        return self.program.wait(timeout=60)


def use_desktop(session, env, desktop, taskbar=False):
    """Makes every program of the prefix join one virtual desktop of the
    screen's size, with wine's taskbar along its bottom edge or without."""
    settings = [
        (r"HKCU\Software\Wine\Explorer", "Desktop", "REG_SZ", desktop),
        (r"HKCU\Software\Wine\Explorer\Desktops", desktop, "REG_SZ", f"{DESKTOP[0]}x{DESKTOP[1]}"),
        (r"HKCU\Software\Wine\Explorer\Desktops" + "\\" + desktop, "EnableShell", "REG_DWORD", str(int(taskbar))),
        (r"HKCU\Control Panel\Desktop", "LogPixels", "REG_DWORD", str(DPI)),
    ]
    for key, name, kind, value in settings:
        subprocess.run([WINE_RUN, "reg", "add", key, "/v", name, "/t", kind, "/d", value, "/f"],
                       env=session.env(**env), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The settings are read by a fresh wine server.
    subprocess.run([wineserver(), "-k"], env=session.env(**env), check=False)
    subprocess.run([wineserver(), "-w"], env=session.env(**env), check=False)


class VirtualDesktopTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = xharness.Session(window_manager=False, screen=DESKTOP)
        cls.env = dict(WINEPREFIX=os.environ["WINEPREFIX"], QT_QPA_PLATFORM="windows")
        use_desktop(cls.session, cls.env, "Default")

    @classmethod
    def tearDownClass(cls):
        subprocess.run([wineserver(), "-k"], env=cls.session.env(**cls.env), check=False)
        cls.session.close()

    def setUp(self):
        self.probe = Probe(self.session, self.session.env(**self.env))
        self.addCleanup(self.probe.process.kill)
        self.calculators = []

    def run(self, result=None):
        """The test; where it fails, the window logs of the programs it started
        follow the failure."""
        failed = (lambda: len(result.failures) + len(result.errors)) if result is not None else (lambda: 0)
        before = failed()
        outcome = super().run(result)
        if failed() > before:
            for calculator in self.calculators:
                print(f"{self.id()}: the program's window log:", *calculator.log.lines(), sep="\n", file=sys.stderr)
        return outcome

    def start(self):
        calculator = Calculator(self.session, self.env, self.probe)
        self.calculators.append(calculator)
        self.addCleanup(lambda: calculator.program.poll() is None and calculator.program.kill())
        return calculator

    def assert_picture_mode(self, calculator, framed=False):
        # The probe reads the window from another process: while the frame
        # changes, it may see the new style before the new rectangle.
        def maximized():
            state = self.probe.state()
            self.assertTrue(state["zoomed"], "the window is not maximized")
            self.assertEqual(bool(state["style"] & WS_CAPTION), framed)
            monitor, work, window, client = state["monitor"], state["work"], state["window"], state["client"]
            if not framed:
                # Maximized without a caption, as Windows maximizes such a window:
                # the client area is the whole monitor, with no frame around it.
                self.assertFalse(state["style"] & WS_THICKFRAME)
                self.assertEqual(client, monitor)
                self.assertEqual(window, monitor)
            else:
                # A captioned maximized window fills the work area; its frame lies outside.
                self.assertEqual([client[0], client[2], client[3]], [work[0], work[2], work[3]])
                self.assertGreater(client[1], work[1])
            return state
        state = eventually(maximized, timeout=10)
        client = state["client"]
        # The menu bar's top row is on the screen, and the picture starts right
        # below it, at its natural size from its top-left corner.
        eventually(lambda: self.assertEqual(calculator.pixel(client[0] + round(200 * SCALE), client[1]), calcfacts.COLOURS["window"]))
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
        self.assertEqual(calculator.width, CLIENT[0])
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
        calculator.choose(LOCK_ITEM)
        eventually(lambda: self.assert_frame(locked=True))
        self.assertEqual(self.probe.state()["client"], before)
        calculator.choose(LOCK_ITEM)
        eventually(lambda: self.assert_frame(locked=False))
        self.assertEqual(self.probe.state()["client"], before)

        # Picture mode, twice; then the lock gives a frame back and the
        # window stays maximized.
        calculator.choose(PICTURE_ITEM)
        self.assert_picture_mode(calculator)
        calculator.choose(PICTURE_ITEM)
        self.assert_picture_mode(calculator)
        calculator.choose(LOCK_ITEM)
        self.assert_picture_mode(calculator, framed=True)
        eventually(lambda: self.assert_frame(locked=True))
        calculator.choose(LOCK_ITEM)
        self.assert_picture_mode(calculator, framed=True)
        eventually(lambda: self.assert_frame(locked=False))

        self.assertEqual(calculator.close(), 0)

    def double_click_caption(self):
        """Double-clicks the middle of the title bar, as a user maximizes or
        restores a window."""
        state = self.probe.state()
        window, client = state["window"], state["client"]
        x, y = (window[0] + window[2]) // 2, (window[1] + client[1]) // 2
        self.session.click(x, y)
        self.session.click(x, y)

    def test_lock_holds_after_a_restore_from_outside(self):
        """Maximized, locked, then restored from outside (as the taskbar or
        another program restores a window): the frame stays locked, and the
        window is fixed at the size the restore gave it."""
        ways = {
            # The user's own way, which works while the window is unlocked.
            "caption double-click": lambda calculator: self.double_click_caption(),
            "picture mode": lambda calculator: calculator.choose(PICTURE_ITEM),
        }
        for way, maximize in ways.items():
            with self.subTest(maximized_by=way):
                calculator = self.start()
                try:
                    maximize(calculator)
                    eventually(lambda: self.assertTrue(self.probe.state()["zoomed"]), timeout=10)
                    calculator.choose(LOCK_ITEM)
                    # Both at once: the frame changes in two steps, the style
                    # and the buttons, each taking the window out of the
                    # maximized state and back for a moment.
                    def locked_and_maximized():
                        self.assert_frame(locked=True)
                        self.assertTrue(self.probe.state()["zoomed"])
                    eventually(locked_and_maximized)

                    self.probe.ask("show restore")
                    eventually(lambda: self.assertFalse(self.probe.state()["zoomed"]), timeout=10)
                    eventually(lambda: self.assert_frame(locked=True))

                    # It tells the system its size is fixed, at the size the
                    # restore gave it, and the user cannot maximize it again.
                    def fixed_where_restored():
                        restored = self.probe.state()["window"]
                        size = [restored[2] - restored[0], restored[3] - restored[1]]
                        self.assertEqual(self.probe.ask("minmax"), {"min": size, "max": size})
                        return restored
                    restored = eventually(fixed_where_restored)
                    self.double_click_caption()
                    # A maximize would come within this deadline; none must.
                    with self.assertRaises(AssertionError, msg="maximized by a double-click on the caption"):
                        wait_for(lambda: self.probe.state()["zoomed"], "a maximize", timeout=1)
                    state = self.probe.state()
                    self.assertEqual(state["window"], restored)
                    self.assert_frame(locked=True)
                    self.assertEqual(calculator.close(), 0)
                finally:
                    if calculator.program.poll() is None:
                        calculator.program.kill()
                        calculator.program.wait()

    def test_borders_on_device_pixels(self):
        """The style's lines lie on whole device pixels at any DPI: across
        each row of keys and down each column of keys through the display,
        only the style's colours, and frames of one line at the ends and of
        two between neighbours. A line is the scale factor rounded wide."""
        calculator = self.start()
        line = max(1, round(SCALE))
        left, top, right, bottom = calculator.state["client"]
        shot = self.probe.capture(left, top, right - left, bottom - top)
        cell_w, cell_h = calcfacts.KEY_SIZE
        for row in range(4):
            y = calculator.menu_bar + int((calcfacts.DISPLAY_HEIGHT + (row + 0.25) * cell_h) * SCALE)
            found = runs(shot.getpixel((x, y)) for x in range(shot.width))
            fault = framed_line_fault(found, line, 4, KEY_COLOURS)
            self.assertIsNone(fault, f"across the keys of row {row}")
        for column in range(4):
            # Three quarters of the way in: clear of the display's text.
            x = int((column + 0.75) * cell_w * SCALE)
            found = runs(shot.getpixel((x, y)) for y in range(shot.height))
            # The menu bar above the display is not checked here.
            while found and found[0][0] != BORDER:
                found.pop(0)
            fault = framed_line_fault(found, line, 5, [calcfacts.COLOURS["edit"]] + KEY_COLOURS)
            self.assertIsNone(fault, f"down the keys of column {column}")
        self.assertEqual(calculator.close(), 0)

    def test_picture_mode_after_lock(self):
        calculator = self.start()
        calculator.choose(LOCK_ITEM)
        eventually(lambda: self.assert_frame(locked=True))
        calculator.choose(PICTURE_ITEM)
        self.assert_picture_mode(calculator)
        self.assertEqual(calculator.close(), 0)


class TaskbarDesktopTest(unittest.TestCase):
    """A desktop with a taskbar, as Windows has: its work area is smaller
    than the monitor. (The desktop above has none: with it, wine maximizes
    a window without a caption over the work area only, where Windows
    covers the monitor.)"""

    @classmethod
    def setUpClass(cls):
        cls.session = xharness.Session(window_manager=False, screen=DESKTOP)
        cls.env = dict(WINEPREFIX=os.environ["WINEPREFIX"], QT_QPA_PLATFORM="windows")
        use_desktop(cls.session, cls.env, "Taskbar", taskbar=True)

    @classmethod
    def tearDownClass(cls):
        subprocess.run([wineserver(), "-k"], env=cls.session.env(**cls.env), check=False)
        cls.session.close()

    def test_centred_on_the_monitor_not_its_work_area(self):
        probe = Probe(self.session, self.session.env(**self.env))
        self.addCleanup(probe.process.kill)
        calculator = Calculator(self.session, self.env, probe)
        self.addCleanup(lambda: calculator.program.poll() is None and calculator.program.kill())
        monitor, work, window = calculator.state["monitor"], calculator.state["work"], calculator.state["window"]
        self.assertNotEqual(work, monitor, "the taskbar takes its room")
        self.assertLessEqual(abs((window[0] + window[2]) - (monitor[0] + monitor[2])), 2, window)
        self.assertLessEqual(abs((window[1] + window[3]) - (monitor[1] + monitor[3])), 2, window)
        self.assertEqual(calculator.close(), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""A soak of the look: many sessions of the real program, each as a user
meets it, on a machine kept busy the way CI keeps it, with GNOME's and
Plasma's compositors coming and going beside it as the desktops tests start
them. Each session starts the calculator on its own Xvfb with openbox and an
accessibility bus, enters a few hundred digits with the mouse, presses "+"
so that the error box opens, and reads the keys, the menu bar and the box
from the screen: every session must show the style's colours. A session
that does not is told with what the screen showed, which program the
window belongs to and whether that program is a client of the session's
server (the harness checks that its own connection reached that server),
and what the program reported of its look (calculator.style); a screenshot
of it is kept. Any session whose program told of a theme, palette or style
change is listed, whatever its colours.

SOAK_SESSIONS sets the number of sessions (50); SOAK_OUTPUT a folder for
the screenshots of failed sessions."""

import os
import subprocess
import sys
import threading
import unittest

from Xlib.ext import res

import processes
import xharness
from calcfacts import CAPTION, CLIENT, COLOURS, DISPLAY_HEIGHT, KEY_SIZE, KEYPAD, key_position
from xharness import wait_for

CALCULATOR = os.environ["CALCULATOR"]
CALCULATOR_NOSTYLE = os.environ["CALCULATOR_NOSTYLE"]
SESSIONS = int(os.environ.get("SOAK_SESSIONS", "50"))
OUTPUT = os.environ.get("SOAK_OUTPUT")
DIGITS = "1234567890" * 36
# Under this load a session's steps take seconds; these are deadlines only.
TIMEOUT = 120
# A busy loop that ends once the process named by its argument, its parent, is gone.
BUSY_LOOP = "import os, sys\nwhile os.getppid() == int(sys.argv[1]):\n    pass\n"
BUTTONS = {COLOURS["buttonNormal"], COLOURS["buttonFocused"], COLOURS["buttonHot"], COLOURS["buttonPressed"]}


class Beside:
    """What runs beside the sessions: two busy loops, and mutter and KWin,
    headless, started and closed in turn with a program in each, as the
    desktops tests start them (the program without its style among them)."""

    def __init__(self):
        self.stopping = threading.Event()
        # Each ends by itself once this process is gone, killed at a time-out too.
        self.busy = [subprocess.Popen([sys.executable, "-c", BUSY_LOOP, str(os.getpid())]) for _ in range(2)]
        self.cycles = 0
        self.errors = []
        self.thread = threading.Thread(target=self._compositors, daemon=True)
        self.thread.start()

    def _compositors(self):
        while not self.stopping.is_set():
            for desktop in ("mutter", "kwin"):
                if self.stopping.is_set():
                    return
                try:
                    session = xharness.Session(desktop=desktop)
                except (RuntimeError, AssertionError) as error:
                    self.errors.append(f"{desktop}: {error}")
                    continue
                try:
                    for program in (CALCULATOR_NOSTYLE, CALCULATOR):
                        session.launch([program])
                    session.wait_client(lambda w, t: t == CAPTION, "a window of the calculators", timeout=60)
                    self.cycles += 1
                except AssertionError as error:
                    self.errors.append(f"{desktop}: {error}")
                finally:
                    session.close()

    def close(self):
        self.stopping.set()
        self.thread.join(timeout=300)
        for process in self.busy:
            processes.stop(process)


def window_pid(session, window):
    value = session.prop(window, "_NET_WM_PID")
    return value[0] if value else None


def clients_of(session):
    """The process ids of the clients of the session's X server."""
    reply = session.d.res_query_client_ids([{"client": 0, "mask": res.LocalClientPIDMask}])
    return {pid for client in reply.ids for pid in client.value}


class StyleSoakTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.beside = Beside()

    @classmethod
    def tearDownClass(cls):
        cls.beside.close()

    def test_every_session_shows_the_style(self):
        failed = []
        self.told = []  # the sessions whose program told of a change to its look
        for index in range(SESSIONS):
            wrong = self.session(index)
            status = "ok" if not wrong else "NOT THE STYLE: " + "; ".join(wrong)
            print(f"session {index + 1}/{SESSIONS}: {status}", flush=True)
            if wrong:
                failed.append(index + 1)
        print(f"{len(failed)} of {SESSIONS} sessions failed {failed}; the program told of changes to its look "
              f"in sessions {self.told}; beside them {self.beside.cycles} compositor sessions ran"
              + (f", with errors: {self.beside.errors}" if self.beside.errors else ""), flush=True)
        self.assertEqual(failed, [], "sessions that did not show the style's colours")

    def session(self, index):
        """Runs one session; returns what was wrong with it, if anything."""
        s = xharness.Session()
        bus = None
        program = None
        wrong = []
        try:
            bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                   env=s.env(GSETTINGS_BACKEND="memory"),
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            address = bus.stdout.readline().decode().strip()
            # A screen reader listening: Qt's accessibility bridge comes on.
            subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                            "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status",
                            "ScreenReaderEnabled", "<true>"],
                           env=s.env(DBUS_SESSION_BUS_ADDRESS=address), check=True, stdout=subprocess.DEVNULL,
                           timeout=TIMEOUT)
            program = s.launch([CALCULATOR], DBUS_SESSION_BUS_ADDRESS=address, AT_SPI_BUS_ADDRESS="",
                               QT_LOGGING_RULES="calculator.style.debug=true")
            window = s.wait_client(lambda w, t: t == CAPTION, "the calculator window", timeout=TIMEOUT)
            x, y, width, height = s.geometry(window)
            top = y + height - CLIENT[1]

            def key(caption, dx=6, dy=6):
                row, column = key_position(caption)
                return x + int(column * KEY_SIZE[0]) + dx, top + DISPLAY_HEIGHT + int(row * KEY_SIZE[1]) + dy

            # The first paint: the keypad's lines drawn.
            wait_for(lambda: len(set(s.capture(x, top, width, CLIENT[1])[CLIENT[1] - 10])) > 1,
                     "the window to paint", timeout=TIMEOUT)
            for caption in DIGITS + "+":
                s.click(*key(caption, int(KEY_SIZE[0]) // 2, int(KEY_SIZE[1]) // 2))
            box = s.wait_client(lambda w, t: t == CAPTION and w.id != window.id, "the error box", timeout=TIMEOUT)
            bx, by, bw, bh = s.geometry(box)
            fx, fy, fw, fh = s.frame_rect(box)

            def covered(px, py):
                return fx <= px < fx + fw and fy <= py < fy + fh

            # The keys the box leaves in sight, but "+", which has the focus
            # and the mouse over it.
            shown_keys = [c for c in "".join(KEYPAD).replace("+", "")
                          if not any(covered(*key(c, dx, dy)) for dx in (0, int(KEY_SIZE[0]) - 1)
                                     for dy in (0, int(KEY_SIZE[1]) - 1))]
            if len(shown_keys) < 4:
                return [f"the box covers the keypad: keys in sight {shown_keys}"]

            def looks():
                """What of the screen is not the style's, once the box has painted."""
                client = s.capture(x, y, width, height)
                shot = s.capture(bx, by, bw, bh)
                wrong = []
                for caption in shown_keys:
                    kx, ky = key(caption)
                    if client[ky - y][kx - x] != COLOURS["buttonNormal"]:
                        wrong.append(f"key {caption} {client[ky - y][kx - x]}")
                bar = client[(height - CLIENT[1]) // 2][width - 20]
                if bar != COLOURS["window"] and not covered(x + width - 20, y + (height - CLIENT[1]) // 2):
                    wrong.append(f"menu bar {bar}")
                if shot[4][4] != COLOURS["window"]:
                    wrong.append(f"box {shot[4][4]}")
                # The OK button in a button colour of the style, in the
                # box's lower half.
                if not {p for row in shot[bh // 2:] for p in row} & BUTTONS:
                    wrong.append("no button of the style's colours in the box")
                return wrong, (client, shot)

            try:
                wait_for(lambda: not looks()[0], "the style's colours", timeout=20)
            except AssertionError:
                wrong, shots = looks()
                wrong += self.evidence(s, program, window)
                self.keep(index, shots)
        except AssertionError as error:
            wrong = [f"the session did not get so far: {error}"] + (self.evidence(s, program, None) if program else [])
        finally:
            if program is not None:
                program.terminate()
                log = program.communicate(timeout=TIMEOUT)[0].decode(errors="replace")
                if wrong:
                    wrong.append(f"the program reported:\n{log.rstrip()}")
                # Beyond its own choice of style, at the start.
                changes = [line for line in log.splitlines()
                           if line.startswith("calculator.style") and "chose its style" not in line]
                if changes:
                    self.told.append(index + 1)
                    print(f"session {index + 1}: the program told:\n" + "\n".join(changes), flush=True)
            if bus is not None:
                processes.stop(bus)
            s.close()
        return wrong

    @staticmethod
    def evidence(s, program, window):
        """Which program the window belongs to, and whether the program is a client of the session's server."""
        told = []
        if window is not None:
            told.append(f"window of pid {window_pid(s, window)} class {window.get_wm_class()}")
        told.append(f"program pid {program.pid} " + ("is" if program.pid in clients_of(s) else "is NOT")
                    + f" a client of the session's server {s.name}")
        return told

    @staticmethod
    def keep(index, shots):
        """Keeps the window's and the box's pixels as pictures."""
        if not OUTPUT:
            return
        from PIL import Image
        os.makedirs(OUTPUT, exist_ok=True)
        for name, shot in zip(("window", "box"), shots):
            image = Image.new("RGB", (len(shot[0]), len(shot)))
            image.putdata([p for row in shot for p in row])
            image.save(os.path.join(OUTPUT, f"session-{index + 1}-{name}.png"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The calculator as a screen reader meets it: the real program on a private X
server and a private session bus, found, read and driven only through the
accessibility bus (AT-SPI), with accessibility switched on the way a screen
reader switches it on when it starts."""

import os
import subprocess
import time
import unittest
import warnings

import processes
import xharness
from calcfacts import CAPTION, DISPLAY_NAME, KEYPAD, WINDOW_MENU, WINDOW_MENU_ITEMS

CALCULATOR = os.environ["CALCULATOR"]
# A button's accessible press is an animated click that lands about 100 ms
# after it is asked for; an operator changes nothing to wait for, so give it this.
CLICK_DELAY = 0.3
TIMEOUT = 10

session = None
bus_env = {}
# Bound once the private buses exist: the accessibility library connects to
# its bus when first used and keeps that connection for the whole process.
GLib = None
pyatspi = None


def setUpModule():
    global session, GLib, pyatspi
    session = xharness.Session()
    unittest.addModuleCleanup(session.close)

    # The services this bus starts on demand (the accessibility bus launcher,
    # and the registry behind it) inherit its environment: the private display,
    # and settings kept in memory so the screen-reader flag set below never
    # reaches the user's stored settings.
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                              env=session.env(GSETTINGS_BACKEND="memory"),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    unittest.addModuleCleanup(processes.stop, daemon)
    address = daemon.stdout.readline().decode().strip()
    if not address:
        raise RuntimeError("dbus-daemon did not start")

    # gi's importer and pyatspi's calls into the library it wraps raise
    # warnings about their own internals.
    warnings.filterwarnings("ignore", category=ImportWarning, message="DynamicImporter")
    warnings.filterwarnings("ignore", category=DeprecationWarning, module="pyatspi")
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio
    from gi.repository import GLib as glib
    GLib = glib
    connection = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
        | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
    unittest.addModuleCleanup(connection.close_sync, None)

    # What a screen reader does when it starts: it tells the desktop that it
    # listens, and toolkits that ask switch their accessibility bridge on.
    connection.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                         GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled",
                                                GLib.Variant("b", True))),
                         None, Gio.DBusCallFlags.NONE, TIMEOUT * 1000, None)

    # Both this process and the calculator find the accessibility bus through
    # this session bus (and the private display). An inherited AT_SPI_BUS_ADDRESS
    # would point elsewhere, and even this bus's own address given that way
    # leaves the calculator off the registry, so it is cleared for both.
    bus_env.update(DBUS_SESSION_BUS_ADDRESS=address, AT_SPI_BUS_ADDRESS="")
    os.environ.update(DBUS_SESSION_BUS_ADDRESS=address, DISPLAY=session.name)
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)
    import pyatspi as atspi
    pyatspi = atspi


def pump_until(probe, what, timeout=TIMEOUT):
    """Runs the accessibility library's event loop until probe() is true;
    what (text, or a function giving it at the time) names it on failure."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + timeout
    while True:
        while context.iteration(False):
            pass
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for "
                                 f"{what() if callable(what) else what}")
        time.sleep(0.02)


def pump_for(seconds):
    end = time.monotonic() + seconds
    pump_until(lambda: time.monotonic() >= end, f"{seconds} s to pass", seconds + TIMEOUT)


def descendants(node):
    for child in node:
        if child is not None:
            yield child
            yield from descendants(child)


def action_index(accessible, name):
    actions = accessible.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    return names.index(name) if name in names else None


class ScreenReaderTest(unittest.TestCase):
    def setUp(self):
        self.start()

    def start(self, **env):
        """Starts the calculator and finds it, its window and its display on
        the accessibility bus."""
        self.program = session.launch([CALCULATOR], **bus_env, **env)
        self.addCleanup(processes.stop, self.program)
        self.app = pump_until(self.application, "the calculator on the accessibility bus")
        self.frame = pump_until(self.window, f'the frame "{CAPTION}" on the accessibility bus')
        self.display = self.named(DISPLAY_NAME)

    def application(self):
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == self.program.pid:
                    return app
            except GLib.GError:
                pass  # an application leaving the bus
        return None

    def window(self):
        for child in self.app:
            if child is not None and child.name == CAPTION:
                return child
        return None

    def named(self, name):
        found = [a for a in descendants(self.frame) if a.name == name]
        self.assertEqual(len(found), 1, f'accessibles named "{name}"')
        return found[0]

    def text(self):
        return self.display.queryText().getText(0, -1)

    def press(self, caption):
        button = self.named(caption)
        index = action_index(button, "Press")
        self.assertIsNotNone(index, f'"{caption}" offers no Press action')
        self.assertTrue(button.queryAction().doAction(index), f'pressing "{caption}" was refused')

    def test_application_and_window(self):
        self.assertEqual(self.app.getRole(), pyatspi.ROLE_APPLICATION)
        self.assertEqual(self.frame.getRole(), pyatspi.ROLE_FRAME)
        menu = self.named(WINDOW_MENU)
        self.assertEqual(menu.getRole(), pyatspi.ROLE_MENU_ITEM)
        self.assertEqual(menu.parent.getRole(), pyatspi.ROLE_MENU_BAR)
        items = [a.name for a in descendants(menu) if a.getRole() == pyatspi.ROLE_MENU_ITEM]
        self.assertEqual(items, WINDOW_MENU_ITEMS)

    def test_keypad_buttons_offer_press(self):
        buttons = [a for a in descendants(self.frame) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        self.assertCountEqual([b.name for b in buttons], list("".join(KEYPAD)))
        for button in buttons:
            with self.subTest(button=button.name):
                self.assertIsNotNone(action_index(button, "Press"))

    # Qt 6.4 reports a read-only line edit as editable too; read-only is what
    # tells a screen reader not to offer typing.
    def test_display_is_read_only_text(self):
        self.assertIn(self.display.getRole(), (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY))
        self.assertTrue(self.display.getState().contains(pyatspi.STATE_READ_ONLY))
        self.assertEqual(self.text(), "0")

    def test_sum_through_actions_is_shown_and_announced(self):
        announced = []  # (kind, offset, length, text) of the display's text changes

        def listen(event):
            if event.source == self.display:
                announced.append((event.type.split(":")[-1], event.detail1, event.detail2,
                                  event.any_data))

        def replayed(text):
            """The text a screen reader keeps, given what it was told since."""
            for kind, start, length, piece in announced:
                if kind == "delete":
                    text = text[:start] + text[start + length:]
                elif kind == "insert":
                    text = text[:start] + piece + text[start:]
            return text

        pyatspi.Registry.registerEventListener(listen, "object:text-changed")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, listen, "object:text-changed")

        for caption, shown in [("1", "1"), ("2", "12"), ("+", "12"), ("3", "3"), ("=", "15")]:
            before = self.text()
            del announced[:]
            self.press(caption)
            if shown == before:
                pump_for(CLICK_DELAY)
                self.assertEqual(self.text(), shown, f'after pressing "{caption}"')
                self.assertEqual(announced, [], f'after pressing "{caption}"')
            else:
                pump_until(lambda: self.text() == shown,
                           lambda: f'"{shown}" on the display after pressing "{caption}" '
                                   f'(it shows "{self.text()}")')
                pump_until(lambda: replayed(before) == shown,
                           lambda: f'the change from "{before}" to "{shown}" announced '
                                   f'(heard {announced})')

    # The program takes the decimal separator from the user's locale when it
    # starts; nothing else sets it.
    def test_decimal_separator_follows_the_locale(self):
        for locale, shown in [("ru_RU.UTF-8", "3,5"), ("C", "3.5")]:
            with self.subTest(locale=locale):
                processes.stop(self.program)
                self.start(LC_ALL=locale)
                for caption in "7/2=":
                    self.press(caption)
                    pump_for(CLICK_DELAY)
                pump_until(lambda: self.text() == shown,
                           lambda: f'"{shown}" on the display (it shows "{self.text()}")')

    # The error box shows its message in a text view of its own; Qt's label,
    # which holds it too, stays hidden in the box.
    def test_error_box_holds_its_message_once(self):
        # Division by zero shows "Error", which "+" cannot read as a number.
        for caption, shown in [("1", "1"), ("/", None), ("0", "0"), ("=", "Error")]:
            self.press(caption)
            if shown is None:
                pump_for(CLICK_DELAY)
            else:
                pump_until(lambda: self.text() == shown, f'"{shown}" on the display after pressing "{caption}"')
        self.press("+")
        box = pump_until(lambda: next((child for child in self.app if child is not None and child != self.frame
                                       and child.getRole() == pyatspi.ROLE_ALERT), None),
                         "the error box on the accessibility bus")
        self.assertEqual(box.name, CAPTION)
        message = "'Error' is not a valid floating point value."

        def texts(accessible):
            found = [accessible.name, accessible.description]
            try:
                found.append(accessible.queryText().getText(0, -1))
            except NotImplementedError:
                pass
            return found

        holding = [(a.getRoleName(), text) for a in [box, *descendants(box)] for text in texts(a) if message in text]
        self.assertEqual(len(holding), 1, f"the message in the box's accessibles: {holding}")

    # Qt 6.4 hands assistive tools an editable-text interface on a read-only
    # line edit; the display must not take their writes.
    def test_display_refuses_writes_from_assistive_tools(self):
        self.display.queryEditableText().setTextContents("777")
        pump_for(CLICK_DELAY)
        self.assertEqual(self.text(), "0")


if __name__ == "__main__":
    unittest.main(verbosity=2)

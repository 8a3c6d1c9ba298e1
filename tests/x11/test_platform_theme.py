# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The platform theme on a GNOME desktop: the calculator draws its own look, so
it must not load Qt's GTK 3 theme (and GTK with it) just because the desktop is
GNOME; a theme the user names in the environment is still loaded. Qt's own
-platformtheme option names none: the program takes no command line. Read from
the running program's memory map. Needs Qt's GTK theme installed (Debian
package qt6-gtk-platformtheme), or the named theme cannot load."""

import os
import sys
import unittest

import xharness
from calcfacts import CAPTION

CALCULATOR = os.environ["CALCULATOR"]


class PlatformThemeTest(unittest.TestCase):
    def gtk_mapped(self, args, **env):
        """Starts the calculator as on a GNOME desktop and tells whether GTK 3
        is in its memory once its window is up."""
        s = xharness.Session()
        try:
            # No session bus: nothing may start one for the program.
            program = s.launch([CALCULATOR, *args], XDG_CURRENT_DESKTOP="GNOME",
                               DBUS_SESSION_BUS_ADDRESS=f"unix:path={s.tmp}/no-bus", **env)
            s.wait_client(lambda w, t: t == CAPTION, "the calculator window")
            self.assertIsNone(program.poll())
            with open(f"/proc/{program.pid}/maps", encoding="utf-8") as maps:
                return any("libgtk-3.so" in line for line in maps)
        finally:
            s.close()

    def test_gtk_loads_only_when_the_user_names_a_theme(self):
        cases = [
            ([], {}, False),
            ([], {"QT_QPA_PLATFORMTHEME": "gtk3"}, True),
            # Qt would load the theme named here, were it given the option.
            (["-platformtheme", "gtk3"], {}, False),
        ]
        for args, env, expected in cases:
            with self.subTest(args=args, env=env):
                self.assertEqual(self.gtk_mapped(args, **env), expected,
                                 "libgtk-3 mapped" if not expected else
                                 "libgtk-3 not mapped: is qt6-gtk-platformtheme installed?")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

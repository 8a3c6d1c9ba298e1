# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""What the Python tests and the start-up bench know of the calculator, each
fact once: its keypad, its window's geometry, its menu, and the colours of the
style it starts in, read from the style's own JSON (res/style/CyanNight.json).

The names the build gives the program come from CMake, which sets them in each
test's environment: PRODUCT_NAME (CALC_PRODUCT_NAME), which is also CAPTION,
the window's caption, APP_ID (CALC_APP_ID) and ICON_SIZES (CALC_ICON_SIZES, comma-separated). They
are read when first used, so that the bench, which needs none of them, runs
without them."""

import json
import os

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
STYLE_FILE = os.path.join(REPO, "res", "style", "CyanNight.json")

# The keypad, row by row: four rows of four keys below the display.
KEYPAD = ["789+", "456-", "123*", "0C=/"]
# The client area below the menu bar, in pixels at 96 dpi, and the display
# at its top; the keypad fills the rest.
CLIENT = (300, 300)
DISPLAY_HEIGHT = 38
# A key's width and height: the keypad's four columns and rows share it.
KEY_SIZE = (CLIENT[0] / 4, (CLIENT[1] - DISPLAY_HEIGHT) / 4)
# The display's name for a screen reader.
DISPLAY_NAME = "Дисплей"
# The menu bar's one menu and its items; choose(item) counts them from 1.
WINDOW_MENU = "окно"
WINDOW_MENU_ITEMS = ["Блокировать изменение размера", "Вацапки"]
LOCK_ITEM, PICTURE_ITEM = 1, 2


def key_position(key):
    """The (row, column) of the key captioned key."""
    row = next(r for r, line in enumerate(KEYPAD) if key in line)
    return row, KEYPAD[row].index(key)


def _style_colours():
    with open(STYLE_FILE, encoding="utf-8") as f:
        return {name: tuple(rgb) for name, rgb in json.load(f)["colors"].items()}


# The style's colours by the JSON's names, as (red, green, blue).
COLOURS = _style_colours()

_FROM_BUILD = {
    "PRODUCT_NAME": ("CALC_PRODUCT_NAME", str),
    "CAPTION": ("CALC_PRODUCT_NAME", str),
    "APP_ID": ("CALC_APP_ID", str),
    "ICON_SIZES": ("CALC_ICON_SIZES", lambda text: [int(size) for size in text.split(",")]),
}


def __getattr__(name):
    if name not in _FROM_BUILD:
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
    variable, parse = _FROM_BUILD[name]
    if variable not in os.environ:
        raise RuntimeError(f"{variable} is not set: the build sets it for each test (run the tests with ctest)")
    return parse(os.environ[variable])

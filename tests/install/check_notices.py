#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Checks THIRD-PARTY-NOTICES.txt of the Windows build against the static Qt
it describes: every library that Qt's build bundled has its notice with its
licence text, what the build left out has none, and Qt's own licence and
the translation's are there.

And the toolchain's runtime that the linker map shows taken into the
program has its notice: mingw-w64's C runtime and winpthreads, each with its
licence.

  check_notices.py --notices FILE --qt-prefix DIR --link-map FILE"""

import argparse
import glob
import os
import re
import sys
import unittest

import checkmain

ARGS = None

# The static libraries of bundled code that Qt installs, and the name that
# the library's own attribution gives it.
BUNDLED_LIBRARIES = {
    "libQt6BundledFreetype.a": "Freetype 2",
    "libQt6BundledHarfbuzz.a": "HarfBuzz-NG",
    "libQt6BundledLibpng.a": "LibPNG",
    "libQt6BundledLibjpeg.a": "LibJPEG-turbo",
    "libQt6BundledPcre2.a": "PCRE2",
    "libQt6BundledZLIB.a": "Data Compression Library (zlib)",
}

# Code of Qt's source that this configuration does not build (another
# platform, a feature turned off): it must not be in the notices.
NOT_BUILT = [
    "MD4C",  # Markdown, turned off
    "Pixman",  # ARM drawing code
    "XCB",  # X11 platform
    "Vulkan",
    "Public Suffix List",  # network, turned off
    "forkfd",  # Unix processes
]


# What a library of the toolchain's runtime, taken into the link, needs in
# the notices: the files of mingw-w64's source it is built from, and its
# licence (by a line of the licence's own text).
RUNTIME = {
    "libpthread.a": ("Files: mingw-w64-libraries/winpthreads/*", "Permission is hereby granted"),
    "libmingwex.a": ("Files: *", "License: ZPL-2.1"),
}


def contents(text):
    """The numbered names of the table of contents."""
    block = text.split("Contents:\n", 1)[1].split("\n\n", 1)[0]
    return [re.sub(r"^\s*\d+\.\s*", "", line) for line in block.splitlines()]


class Notices(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(ARGS.notices, encoding="utf-8") as f:
            cls.text = f.read()
        cls.names = contents(cls.text)

    def test_each_bundled_library_has_its_notice(self):
        libraries = sorted(os.path.basename(p) for p in glob.glob(os.path.join(ARGS.qt_prefix, "lib", "libQt6Bundled*.a")))
        self.assertTrue(libraries, "no bundled libraries in " + ARGS.qt_prefix)
        for library in libraries:
            with self.subTest(library=library):
                self.assertIn(library, BUNDLED_LIBRARIES, "a bundled library this test does not know")
                name = BUNDLED_LIBRARIES[library]
                self.assertTrue(any(n.startswith(name + " ") or n == name for n in self.names),
                                "%s not in %s" % (name, self.names))

    def test_code_not_built_has_no_notice(self):
        for name in NOT_BUILT:
            with self.subTest(name=name):
                self.assertFalse([n for n in self.names if name.lower() in n.lower()])

    def test_each_component_has_a_section_with_its_licence(self):
        sections = re.split(r"\n\n(?=\d+\. .*\n=+\n)", self.text)
        titles = {s.split("\n", 1)[0]: s for s in sections if re.match(r"\d+\. ", s)}
        for number, name in enumerate(self.names, 1):
            with self.subTest(name=name):
                section = titles.get("%d. %s" % (number, name))
                self.assertIsNotNone(section, "no section %d. %s" % (number, name))
                self.assertRegex(section, r"\nLicense: \S")

    def test_each_runtime_library_linked_has_its_notice(self):
        with open(ARGS.link_map, encoding="utf-8", errors="replace") as f:
            linked = f.read()
        runtime = self.text.split("The toolchain's runtime (mingw-w64 and GCC)\n=", 1)
        self.assertEqual(len(runtime), 2, "no section for the toolchain's runtime")
        runtime = runtime[1].split("\nLicence texts\n", 1)[0]
        found = 0
        for library, (files, licence) in RUNTIME.items():
            if "/%s(" % library not in linked:
                continue
            found += 1
            with self.subTest(library=library):
                self.assertRegex(runtime, r"\n  %s \(" % re.escape(library))
                self.assertIn(files, runtime)
                self.assertIn(licence, runtime)
        self.assertTrue(found, "the map names none of the runtime's libraries")

    def test_qt_licence_and_full_texts(self):
        self.assertEqual(self.names[0].split(" ")[0], "Qt")
        self.assertTrue([n for n in self.names if "Qt's Russian translation" in n], self.names)
        for heading in ("GNU LESSER GENERAL PUBLIC LICENSE", "GNU GENERAL PUBLIC LICENSE"):
            self.assertIn(heading, self.text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--notices", required=True)
    parser.add_argument("--qt-prefix", required=True)
    parser.add_argument("--link-map", required=True)
    return checkmain.run_checks(parser)


if __name__ == "__main__":
    sys.exit(main())

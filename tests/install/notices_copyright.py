#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""How the Windows notices read a machine-readable debian/copyright file
(scripts/windows/notices.py): which Files paragraph covers a path, and the
licence texts and copyright holders it gives."""

import os
import tempfile
import unittest

import notices

# Paragraphs that overlap as Qt's do: a later paragraph narrows an earlier one.
COPYRIGHT = """\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Example
# A comment, which the format allows.

Files: *
Copyright: 2020 The Whole Tree
License: LGPL-3 or GPL-2

Files: src/gui/*.qdoc src/3rdparty/*
Copyright: 2019 Third Party
           2018   Another  Party
License: MIT
 Permission is hereby granted.
 .
 Second paragraph.

Files: src/3rdparty/zlib/*
Copyright: 1995 Zlib Authors
License: Zlib

Files: *.qdoc
Copyright: 2021 Docs
License: GFDL-NIV-1.3

License: LGPL-3
 The LGPL's text.

License: GPL-2
 The GPL's text,
 .
 in two paragraphs.
"""


class DebianCopyrightTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.NamedTemporaryFile("w", suffix="copyright", encoding="utf-8", delete=False) as f:
            f.write(COPYRIGHT)
        cls.addClassCleanup(os.unlink, f.name)
        cls.copyright = notices.DebianCopyright(f.name)

    def test_the_last_paragraph_that_matches_decides(self):
        for path, licence in (
                ("src/corelib/qstring.cpp", "LGPL-3 or GPL-2"),
                ("src/3rdparty/md4c/md4c.c", "MIT"),
                ("src/3rdparty/zlib/adler32.c", "Zlib"),
                ("src/gui/doc/painting.qdoc", "GFDL-NIV-1.3"),
                ("src/gui/painting.qdoc", "GFDL-NIV-1.3"),
                # A glob covers the whole path, also when it is not a
                # paragraph's last.
                ("src/gui/qtgui.qdocconf", "LGPL-3 or GPL-2"),
                ("src/gui/doc/qtgui.qdocconf", "LGPL-3 or GPL-2")):
            with self.subTest(path=path):
                self.assertEqual(self.copyright.paragraph_for(path).license.synopsis, licence)

    def test_licence_texts_and_holders(self):
        self.assertEqual(self.copyright.licence_text("LGPL-3"), "The LGPL's text.")
        self.assertEqual(self.copyright.licence_text("GPL-2"), "The GPL's text,\n\nin two paragraphs.")
        self.assertEqual(self.copyright.licence_text("Zlib"), "")
        mit = self.copyright.paragraph_for("src/3rdparty/md4c/md4c.c")
        self.assertEqual(mit.license.text, "Permission is hereby granted.\n\nSecond paragraph.")
        self.assertEqual([" ".join(line.split()) for line in mit.copyright.split("\n")],
                         ["2019 Third Party", "2018 Another Party"])
        self.assertEqual(self.copyright.header.upstream_name, "Example")


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Writes a zip made the same way every time: members in the order given,
each with the one time given (in the zip's local-time format, taken as
UTC), fixed modes and no extra fields. release.sh packs the portable
Windows program with it.

  release-zip.py OUT.zip EPOCH NAME=PATH...
"""

import sys
import time
import zipfile


def main():
    out, epoch, members = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    when = time.gmtime(max(epoch, 315532800))[:6]  # zip times start in 1980
    with zipfile.ZipFile(out, "w") as archive:
        for member in members:
            name, path = member.split("=", 1)
            info = zipfile.ZipInfo(name, date_time=when)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3
            info.external_attr = (0o100755 if name.endswith(".exe") else 0o100644) << 16
            with open(path, "rb") as f:
                archive.writestr(info, f.read(), compresslevel=9)


if __name__ == "__main__":
    sys.exit(main())

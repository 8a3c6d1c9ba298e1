# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""The main() of the Python checkers (tests/install, tests/resources,
tests/windows): their own options first, then unittest's, which name the
group or test to run."""

import sys
import unittest


def run_checks(parser, prepare=lambda: None):
    """Parses the checker's options into the ARGS of the checker's script,
    where its tests read them, and calls prepare(), which may return an exit
    code that ends the run there (a skip); then runs the tests that the rest
    of the command line names. Returns the exit code: 0 when every test
    passed, 1 when not."""
    script = sys.modules["__main__"]
    script.ARGS, rest = parser.parse_known_args()
    code = prepare()
    if code is not None:
        return code
    program = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Waiting for an event up to a deadline, never for a fixed time: the X
server, the window manager and the program each answer when they do."""

import time


def wait_for(probe, what, timeout=15, interval=0.05):
    """Returns probe()'s first true value; AssertionError naming what when
    there is none within timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


def eventually(check, timeout=15, interval=0.05):
    """Runs check() until it raises no AssertionError; re-raises the last one
    when the time is up. For state that the window manager updates later."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return check()
        except AssertionError:
            if time.monotonic() > deadline:
                raise
        time.sleep(interval)

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Extension tables of their own for each python-xlib connection.

python-xlib (0.33, Debian 12's) keeps the extensions' event types and major
request codes in two class attributes of Xlib.protocol.display.Display,
shared by every connection of the process. A process that talks to two X
servers, such as the soak beside its compositors, a test with a session under
Xvfb and one under Xwayland, or a test that starts a second session, then
mixes them up: after a connection to Xvfb, one to Xwayland, whose RandR events
have other codes, fails, and a request of an extension then goes to the first
server with the second one's code (XTEST's fake input as some other
extension's request). Each connection is given tables of its own before it
reads the server's extensions. The patch goes once python-xlib keeps them
per connection."""

from Xlib import protocol
from Xlib.protocol import display as protocol_display

_shared_init = protocol_display.Display.__init__


def _init_with_own_tables(self, *args, **kwargs):
    self.event_classes = protocol.event.event_class.copy()
    self.extension_major_opcodes = {}
    _shared_init(self, *args, **kwargs)


def give_each_connection_its_own():
    protocol_display.Display.__init__ = _init_with_own_tables

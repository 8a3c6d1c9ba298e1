#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Start-up benchmark: first paint, memory, first click, picture mode and instructions to the first
# frame of the calculator beside a one-label and an empty window, on private X servers.
#   bench/startup/run.sh [N]        N runs of each, default 30; COUNT_RUNS counted runs, default 5
# run.py builds the programs in BUILD_DIR (default build/bench) unless SKIP_BUILD=1, then measures.
# What it measures, how, the targets and the overrides: bench/startup/README.md.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The build's parallelism.
# shellcheck source=../../scripts/lib.sh
. "$here/../../scripts/lib.sh"
# The Python the tests share (the harness, the calculator's facts), as CMake gives it to the tests.
export PYTHONPATH="$here/../../tests/pylib${PYTHONPATH:+:$PYTHONPATH}"

# The driver runs on the X11 tests' harness, which needs python3-xlib and python3-psutil: Debian's python3 has them.
if ! /usr/bin/python3 -c 'import Xlib, psutil' 2>/dev/null; then
    echo "run.sh: /usr/bin/python3 cannot import Xlib or psutil (Debian packages python3-xlib, python3-psutil: scripts/deps.sh bench)" >&2
    exit 1
fi
exec /usr/bin/python3 "$here/run.py" "$@"

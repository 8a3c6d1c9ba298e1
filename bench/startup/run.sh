#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Start-up benchmark: first paint, memory, first click, picture mode and instructions to the first
# frame of the calculator beside a one-label and an empty window, on private X servers.
#   bench/startup/run.sh [N]        N runs of each, default 30; COUNT_RUNS counted runs, default 5
# What it measures, how, the targets and the overrides: bench/startup/README.md.
set -euo pipefail

runs=${1:-30}
count_runs=${COUNT_RUNS:-5}
if ! [[ $runs =~ ^[1-9][0-9]*$ && $count_runs =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [N]   (N runs of each, default 30; COUNT_RUNS=M runs under callgrind, default 5)" >&2
    exit 2
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$repo/build/bench}

if [ "${SKIP_BUILD:-0}" != 1 ]; then
    if [ ! -f "$build/CMakeCache.txt" ]; then
        (cd "$repo" && cmake --preset bench -B "$build")
    fi
    cmake --build "$build" -j2 --target calculator labelwindow emptywindow firstpaint picturemode firstinstructions \
        >/dev/null || {
        echo "run.sh: the Release build in $build failed; see: cmake --build $build" >&2
        exit 1
    }
fi

# The driver runs on the X11 tests' harness, which needs python3-xlib: Debian's python3 has it.
if ! /usr/bin/python3 -c 'import Xlib' 2>/dev/null; then
    echo "run.sh: /usr/bin/python3 cannot import Xlib (Debian package python3-xlib: scripts/deps.sh bench)" >&2
    exit 1
fi
exec /usr/bin/python3 "$here/run.py" "$@"

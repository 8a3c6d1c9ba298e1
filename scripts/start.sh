#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs what is missing, builds the Release calculator and starts it.
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
build="$root/build/release"

"$root/scripts/deps.sh" run
cd "$root"
cmake --workflow --preset release

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$build/src/calculator"
fi
# No desktop session: run on a virtual X server so that the program still starts.
echo "No display found: starting the calculator on a virtual X server (Xvfb)." >&2
exec xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" "$build/src/calculator"

#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs what is missing, then builds with warnings as errors and runs every
# test through CTest twice: a normal build, and one under AddressSanitizer and
# UndefinedBehaviorSanitizer that halts on the first report. Then it
# cross-builds the calculator and the test suites for 64-bit Windows and runs
# them under wine (scripts/windows.sh; the first run builds Qt for Windows,
# once). Last comes a bounded run of the number text's fuzzer
# (FUZZ_SECONDS, 60 by default).
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
cd "$root"

"$root/scripts/deps.sh" test

# The builds are CMakePresets.json's, each in build/<preset>.
echo "=== ci ==="
cmake --workflow --preset ci
echo "=== sanitize ==="
cmake --workflow --preset sanitize

echo "=== windows ==="
"$root/scripts/windows.sh" test

echo "=== fuzz ==="
"$root/tests/fuzz/run.sh" "${FUZZ_SECONDS:-60}"

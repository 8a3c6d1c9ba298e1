#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the StrToFloat fuzzer with clang and runs it for SECONDS seconds
# (default 60) through CTest, in build/fuzz (the fuzz preset). Exits non-zero on any finding; the crashing input is left
# in <build>/tests/fuzz/fuzz-findings/.
set -euo pipefail

seconds=${1:-60}
# shellcheck source=../../scripts/lib.sh
. "$(dirname "$0")/../../scripts/lib.sh"
cd "$root"

cmake --preset fuzz -DFUZZ_SECONDS="$seconds"
cmake --build --preset fuzz
ctest --preset fuzz

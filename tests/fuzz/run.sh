#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the StrToFloat fuzzer with clang and runs it for SECONDS seconds
# (default 60) through CTest. Build folder: $BUILD_DIR, or build-fuzz at the top
# of the repository. Exits non-zero on any finding; the crashing input is left
# in <build>/tests/fuzz/fuzz-findings/.
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCALC_FUZZ=ON -DCALC_WERROR=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ_SECONDS="$seconds" >/dev/null
cmake --build "$build" -j "$(nproc)" --target strtofloat_fuzz
ctest --test-dir "$build" --output-on-failure

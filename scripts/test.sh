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
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/deps.sh" test

suite() {
    local name=$1
    shift
    local build="$root/build/$name"
    echo "=== $name ==="
    cmake -S "$root" -B "$build" -DCALC_WERROR=ON "$@" >/dev/null
    cmake --build "$build" -j "$jobs"
    ctest --test-dir "$build" --output-on-failure -j "$jobs"
}

suite ci -DCMAKE_BUILD_TYPE=RelWithDebInfo

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
suite sanitize -DCMAKE_BUILD_TYPE=Debug -DCALC_SANITIZE=ON -DCALC_BENCH=OFF
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

echo "=== windows ==="
"$root/scripts/windows.sh" test

echo "=== fuzz ==="
BUILD_DIR="$root/build/fuzz" "$root/tests/fuzz/run.sh" "${FUZZ_SECONDS:-60}"

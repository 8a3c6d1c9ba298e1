# shellcheck shell=bash

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

# What every script of the repository shares; sourced by scripts/*.sh,
# tools/*/generate.sh, tests/fuzz/run.sh and bench/startup/run.sh:
#   root   the repository's top folder
#   log    prints its arguments as a line tagged with the script's name
# and the one place that sets how many jobs the builds and test runs take:
# CMake's and CTest's own variables, so that every cmake --build, cmake
# --workflow and ctest of the scripts follows them (the presets name no
# number). Every core, unless the caller has set them.
# shellcheck disable=SC2034  # root is for the script that sources this
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

log() { printf '[%s] %s\n' "$(basename "$0" .sh)" "$*"; }

CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL

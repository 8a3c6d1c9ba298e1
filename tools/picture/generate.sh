#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the picture generator and writes the calculator's stored picture.
#   tools/picture/generate.sh [OUTPUT.jpg]     (default: res/picture.jpg)
# The build goes to $BUILD_DIR, or build-picture at the top of the repository.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build-picture}
output=${1:-$root/res/picture.jpg}

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel 2
"$build/picture_generator" "$output"

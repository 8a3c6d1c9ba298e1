#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the picture generator and writes the calculator's stored picture.
#   tools/picture/generate.sh [OUTPUT.jpg]     (default: res/picture.jpg)
# The generator is built in the tools preset (build/tools).
set -euo pipefail
# shellcheck source=../../scripts/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"
output=${1:-$root/res/picture.jpg}

(cd "$root" && cmake --preset tools >/dev/null && cmake --build --preset tools --target picture_generator)
"$root/build/tools/tools/picture/picture_generator" "$output"

#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the icon generator, writes the icon from it, and packs the .ico
# from the generator's images with icotool (Debian's icoutils).
#   generate.sh [FOLDER]   (default: res/icon)
# The generator is built in the tools preset (build/tools); $ICONGEN names
# one already built instead (the CTest check, which compares a scratch folder
# with res/icon, passes its own).
set -euo pipefail
# shellcheck source=../../scripts/lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"
icotool=icotool
out=${1:-$root/res/icon}

if ! command -v "$icotool" >/dev/null; then
    echo "generate.sh: no $icotool: it comes with Debian's icoutils (scripts/deps.sh test)" >&2
    exit 1
fi

icongen=${ICONGEN:-}
if [ -z "$icongen" ]; then
    (cd "$root" && cmake --preset tools >/dev/null && cmake --build --preset tools --target icongen >/dev/null)
    icongen=$root/build/tools/tools/icon/icongen
fi

# What icotool must list: five images of 8 bits per pixel for old displays,
# then seven of 32, the 256 px one stored as PNG.
expected_listing() {
    local index=0 size
    for size in 64 48 32 24 16; do
        index=$((index + 1))
        echo "--icon --index=$index --width=$size --height=$size --bit-depth=8 --palette-size=256"
    done
    for size in 256 128 64 48 32 24 16; do
        index=$((index + 1))
        echo "--icon --index=$index --width=$size --height=$size --bit-depth=32 --palette-size=0"
    done
}

# Writes the icon into $1: the hicolor PNGs, and the .ico packed from the
# generator's images in the order of expected_listing. Pixels of alpha up to
# 127 go under the AND mask, the generator's limit for its 8-bit images, so
# the masks of both depths agree.
make_icon() {
    local images=$work/images
    rm -rf "$images"
    "$icongen" "$1" "$images"
    "$icotool" --create --alpha-threshold=127 --output="$1/calculator.ico" \
        --bit-depth=8 "$images"/calculator_8bit_{64,48,32,24,16}.png \
        --bit-depth=32 --raw="$images/calculator_32bit_256.png" \
        "$images"/calculator_32bit_{128,64,48,32,24,16}.png
    if ! diff -u --label expected --label "icotool -l" <(expected_listing) <("$icotool" -l "$1/calculator.ico") >&2; then
        echo "generate.sh: $1/calculator.ico does not hold the images expected (- lines)" >&2
        exit 1
    fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_icon "$out"
echo "wrote $out"

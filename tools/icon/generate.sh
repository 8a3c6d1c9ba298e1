#!/usr/bin/env bash
# Builds the icon generator and rewrites res/icon/ from it.
#   generate.sh          regenerate res/icon/
#   generate.sh --check  regenerate into a scratch directory and fail if it
#                        differs from what res/icon/ holds
# ICONGEN_BUILD_DIR chooses where the generator is built (default under /tmp).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${ICONGEN_BUILD_DIR:-${TMPDIR:-/tmp}/calculator-icongen}

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 >/dev/null

case "${1:-}" in
    "")
        "$build/icongen" "$repo/res/icon"
        echo "wrote $repo/res/icon"
        ;;
    --check)
        scratch=$(mktemp -d)
        trap 'rm -rf "$scratch"' EXIT
        "$build/icongen" "$scratch"
        diff -r "$scratch" "$repo/res/icon"
        echo "res/icon is up to date"
        ;;
    *)
        echo "usage: $0 [--check]" >&2
        exit 2
        ;;
esac

#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs one checker over the files git tracks that it checks, so that a new
# file is checked without being listed anywhere:
#   lint.sh format|shell|python SOURCE_DIR CHECKER
set -euo pipefail
kind=$1
cd "$2"
checker=$3

files=()
case "$kind" in
    format) mapfile -t files < <(git ls-files -- '*.cpp' '*.h') ;;
    python) mapfile -t files < <(git ls-files -- '*.py') ;;
    # Scripts by their ending or by their first line (.ci/run has no ending).
    shell) mapfile -t files < <({ git ls-files -- '*.sh'; git grep -IlE '^#!.*[/ ](ba)?sh$'; } | sort -u) ;;
    *) echo "usage: $0 format|shell|python SOURCE_DIR CHECKER" >&2; exit 2 ;;
esac
[ ${#files[@]} -gt 0 ] || { echo "no files to check" >&2; exit 1; }

case "$kind" in
    format) "$checker" --dry-run -Werror "${files[@]}" ;;
    python) "$checker" "${files[@]}" ;;
    shell) "$checker" "${files[@]}" ;;
esac
echo "$kind: ${#files[@]} files clean"

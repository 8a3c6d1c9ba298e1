#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Adds the SPDX header to each file that reuse lint finds without licensing
# information (new files), in the comment style of its format. Files that
# cannot hold a comment go into .reuse/dep5 by hand instead.
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
cd "$root"
common=(--copyright "Kalkulyator contributors" --year "$(date +%Y)" --no-replace)
unlicensed() { reuse lint | sed -n '/^The following files have no/,/^$/s/^\* //p' | sort -u; }
mapfile -t files < <(unlicensed)
# annotate PATTERN... -- OPTION...: the files that match a pattern.
annotate() {
    local patterns=() chosen=() f p
    while [ "$1" != -- ]; do patterns+=("$1"); shift; done
    shift
    for f in "${files[@]}"; do
        for p in "${patterns[@]}"; do
            # shellcheck disable=SC2053  # the pattern is a glob on purpose
            if [[ $f == $p ]]; then chosen+=("$f"); break; fi
        done
    done
    [ ${#chosen[@]} -eq 0 ] || reuse annotate "${common[@]}" "$@" "${chosen[@]}"
}
# AppStream metadata is CC0, as its format asks.
annotate '*.metainfo.xml' '*.metainfo.xml.in' -- --license CC0-1.0
# Formats whose comment style reuse 1.1 does not know by the file's name.
annotate '*.nsi' -- --license GPL-3.0-or-later --style lisp
annotate '*.rc' '*.h.in' -- --license GPL-3.0-or-later --style c --single-line
annotate '*.manifest.in' -- --license GPL-3.0-or-later --style html
annotate '*.supp' '*.desktop' '*.desktop.in' '.clang-format' '.ci/run' -- --license GPL-3.0-or-later --style python
# The rest: C++, CMake, Python, shell, Markdown, XML and the like.
mapfile -t files < <(unlicensed)
annotate '*' -- --license GPL-3.0-or-later --skip-unrecognised
reuse lint | sed -n '/^The following files have no/,/^$/p'

#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Runs a Windows program of the cross build under wine64: CTest's emulator
# for every test of the Windows build.
#   wine-run.sh PROGRAM.exe [ARGS...]
# The wine prefix (WINEPREFIX, by default build/wine beside the build tree)
# is made once; parallel tests wait for the first to make it.
set -euo pipefail

wine=${CALC_WINE:-/usr/lib/wine/wine64}
export WINEPREFIX=${WINEPREFIX:-$(cd "$(dirname "$0")" && pwd)/wine}
export WINELOADER=$wine
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installers (there is no network), no desktop menu entries.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=d}

# Wine keeps QT_* variables from the program; WINEQT_X reaches it as QT_X.
while IFS='=' read -r name _; do
    case $name in QT_*) export "WINE$name=${!name}" ;; esac
done < <(env)
# QtTest writes to the debugger output when there is no console.
export WINEQT_FORCE_STDERR_LOGGING=1

if [ ! -e "$WINEPREFIX/.made" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -e "$WINEPREFIX/.made" ]; then
            DISPLAY='' "$wine" wineboot --init >/dev/null 2>&1
            "${wine%64}server64" -w 2>/dev/null || true
            touch "$WINEPREFIX/.made"
        fi
    ) 9>"$WINEPREFIX.lock"
fi

exec "$wine" "$@"

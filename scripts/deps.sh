#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs the Debian packages that are missing for one purpose:
#   deps.sh run    build the calculator and start it
#   deps.sh test   build and run every test, the Windows build's too
#   deps.sh windows  cross-build the calculator for Windows and its installer
#   deps.sh release  build the release: Windows and Debian packages
#   deps.sh bench  build and run the benchmarks (bench/startup/run.sh)
# Quick when everything is there: it only asks dpkg.
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

purpose=${1:-run}

# libxcb: the EWMH requests and news Qt leaves out (src/platform/WindowSystem_unix.cpp).
run_packages=(g++ cmake make pkgconf qt6-base-dev qt6-translations-l10n libxcb1-dev)
# Headless start needs an X server of its own.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    run_packages+=(xvfb xauth)
fi

# Cross-building for Windows: mingw-w64, Debian's Qt for its host tools
# (moc, rcc, uic), and what fetching and building Qt's source takes.
windows_packages=(
    g++ cmake make ninja-build pkgconf qt6-base-dev qt6-translations-l10n libxcb1-dev
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    dpkg-dev xz-utils
    # The installer, and the notices of what the program bundles (which
    # read Debian's copyright files with python3-debian).
    nsis python3 python3-debian
)

# The release: both builds, and git for the commit's time.
release_packages=("${windows_packages[@]}" git)

# Everything the Windows build needs, and more.
test_packages=(
    "${windows_packages[@]}" wine64
    libgtest-dev libbenchmark-dev locales
    # Qt's platform interface, through which the window tests send theme
    # changes as a desktop sends them.
    qt6-base-private-dev
    clang libclang-rt-14-dev
    xvfb openbox qt6-gtk-platformtheme
    # GNOME's and Plasma's window managers, run headless with their Xwayland
    # (tests/desktops): KWin's title bars, gdbus for its scripts, Mesa's
    # software renderer for both, and Qt's Wayland plugin that the program
    # leaves aside in a Wayland session (and through which the packaged
    # program's application id is read, under weston).
    mutter kwin-wayland kwin-style-breeze xwayland libglib2.0-bin libgl1-mesa-dri qt6-wayland
    python3 python3-xlib python3-psutil python3-pil python3-pyatspi at-spi2-core dbus
    libx11-dev libxdamage-dev
    desktop-file-utils appstream file
    # The packaged program's application id, read as a Wayland compositor gets it.
    weston
    # The icon's generator packs and lists the .ico with icotool; the
    # installer's checks read its icon group with wrestool and icotool, its
    # PE resources and the program's with pefile, and its Start-menu
    # shortcut with liblnk and libfwsi.
    icoutils python3-pefile python3-liblnk python3-libfwsi
    # Lint: every file's copyright and licence (REUSE), the C++ layout, the
    # shell scripts and the Python, and the Debian package's own checker.
    reuse clang-format shellcheck pyflakes3 lintian
)

# The start-up benchmark: its X servers and window manager (driven through the X11 tests' harness,
# in Python with python3-xlib and python3-psutil), and valgrind to count instructions.
bench_packages=(
    g++ cmake make pkgconf qt6-base-dev qt6-translations-l10n libxcb1-dev qt6-gtk-platformtheme
    libbenchmark-dev libx11-dev libxdamage-dev xvfb openbox valgrind python3 python3-xlib python3-psutil
)

case "$purpose" in
    run) wanted=("${run_packages[@]}") ;;
    bench) wanted=("${bench_packages[@]}") ;;
    test) wanted=("${test_packages[@]}") ;;
    windows) wanted=("${windows_packages[@]}") ;;
    release) wanted=("${release_packages[@]}") ;;
    *) echo "usage: $0 run|test|windows|release|bench" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

log "installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Cross-builds the calculator for 64-bit Windows as one self-contained
# executable, calculator.exe.
#   windows.sh          build build/windows-release/calculator.exe
#   windows.sh test     build it with the test suites in build/windows and
#                       run them under wine through CTest
#   windows.sh release  build calculator.exe, its notices and its installer
#                       in build/windows-release, and list there the source
#                       packages a release publishes (scripts/release.sh)
#
# Debian has no Qt for Windows, so the first run builds a static Qt from
# Debian's own qt6-base source with mingw-w64 and keeps the installed result
# in a cache outside the checkout (CALC_QT_CACHE, ~/.cache/calculator by
# default); later runs reuse it. The machine's apt configuration is left as
# it is: the source comes through a private source list.
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
purpose=${1:-build}
case "$purpose" in
    build | test | release) ;;
    *) echo "usage: $0 [test|release]" >&2; exit 2 ;;
esac

"$root/scripts/deps.sh" windows

toolchain_src="$root/scripts/windows/mingw-w64-x86_64.cmake"
qt_deb_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)   # e.g. 6.4.2+dfsg-10
qt_version=${qt_deb_version%%+*}

# Only what the calculator and its tests use. Size first: the program is
# one file that users download.
qt_options=(
    -release -static -static-runtime -optimize-size -gc-binaries
    -xplatform win32-g++
    -nomake examples -nomake tests
    -no-opengl -no-feature-vulkan -no-dbus -no-icu -no-fontconfig
    -no-feature-network -no-feature-sql -no-feature-printsupport
    -no-feature-concurrent -no-feature-xml
    # Not in Debian's repacked source.
    -no-feature-tabletevent
    # Turned on by Debian's patches for any cross build.
    -no-feature-androiddeployqt
    # Direct2D itself stays: the DirectWrite font database depends on it.
    -no-feature-direct2d1_1
    -no-feature-graphicsview -no-feature-pdf
    -no-feature-textodfwriter -no-feature-textmarkdownreader -no-feature-textmarkdownwriter
    -no-gif -no-feature-ico
    # Its copy of the MIME database is generated from a file whose licence
    # nothing in the source records, and the calculator looks up no types.
    -no-feature-mimetype-database
    # Bundled third-party code; freetype also gives the offscreen platform
    # that the window tests run on.
    -qt-freetype -qt-zlib -qt-libpng -qt-libjpeg -qt-harfbuzz -qt-pcre -qt-doubleconversion
)
# What the cache keeps beside the installed Qt; raised when that changes.
#   2: attribution/ (for the notices) and source/ (the Debian source package)
qt_cache_layout=2
qt_key=$(printf '%s\n' "$qt_deb_version" "${qt_options[@]}" "layout $qt_cache_layout" | cat - "$toolchain_src" | sha256sum | cut -c1-12)
cache=${CALC_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/calculator}
qt_prefix="$cache/qt-$qt_version-mingw-static-$qt_key"

# A deb-src entry for the archive that the machine's PACKAGE VERSION comes
# from, e.g. "http://deb.debian.org/debian bookworm main".
debian_archive() {
    apt-cache policy "$1" | awk -v v="$2" '
        $1 == "***" || $1 == v { inv = ($1 == "***" ? $2 : $1) == v; next }
        inv && $2 ~ /^[a-z]+:\/\// { split($3, s, "/"); print $2, s[1], s[2]; exit }'
}

# fetch_source WORK BINARY SOURCE VERSION: the Debian source package SOURCE
# of the installed package BINARY, fetched and unpacked into WORK.
fetch_source() {
    local work=$1 binary=$2 package=$3 version=$4 archive uri suite component keyring
    archive=$(debian_archive "$binary" "$version")
    [ -n "$archive" ] || { echo "No Debian archive offers $binary $version" >&2; exit 1; }
    read -r uri suite component <<<"$archive"
    mkdir -p "$work/apt/sources.list.d" "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
    keyring=""
    [ -r /usr/share/keyrings/debian-archive-keyring.gpg ] && keyring="[signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] "
    echo "deb-src $keyring$uri $suite $component" >"$work/apt/sources.list"
    local apt_options=(
        -o Dir::Etc::SourceList="$work/apt/sources.list"
        -o Dir::Etc::SourceParts="$work/apt/sources.list.d"
        -o Dir::State::Lists="$work/apt/lists"
        -o Dir::Cache="$work/apt/cache"
        -o APT::Sandbox::User="$(id -un)"
    )
    log "fetching $package $version source from $uri $suite"
    apt-get -q "${apt_options[@]}" update
    (cd "$work" && apt-get -q "${apt_options[@]}" source "$package=$version")
}

build_qt() {
    local work="$cache/work-$qt_key" started=$SECONDS
    log "Qt $qt_version for Windows is not built yet: building it once now"
    log "it goes to $qt_prefix"
    rm -rf "$work" "$qt_prefix"
    mkdir -p "$work" "$qt_prefix"
    fetch_source "$work" qt6-base-dev qt6-base "$qt_deb_version"
    local src
    src=$(find "$work" -maxdepth 1 -type d -name "qt6-base-*" | head -n1)
    # Qt records the toolchain file's path; keep it beside the installed Qt.
    cp "$toolchain_src" "$qt_prefix/mingw-w64-x86_64.cmake"
    mkdir -p "$work/build"
    log "configuring Qt"
    (cd "$work/build" && "$src/configure" -prefix "$qt_prefix" "${qt_options[@]}" \
        -qt-host-path /usr -- -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/mingw-w64-x86_64.cmake" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake) >"$work/configure.log" 2>&1 \
        || { tail -n 60 "$work/configure.log" >&2; exit 1; }
    log "compiling Qt; every 100th of about 1,000 steps is shown"
    # Qt's own warnings stay in the log; only progress reaches the screen.
    if ! cmake --build "$work/build" 2>&1 | tee "$work/build.log" |
        awk '/^\[[0-9]+\/[0-9]+\]/ && ++n % 100 == 0 { print "[windows]   " $1; fflush() }'; then
        grep -B2 -A12 -m5 -E "error|FAILED" "$work/build.log" >&2 || tail -n 60 "$work/build.log" >&2
        exit 1
    fi
    cmake --install "$work/build" >/dev/null
    # What the JPEG plugin encodes with: the picture's bytes depend on it.
    sed -n 's/^#define LIBJPEG_TURBO_VERSION[[:space:]]\+\([0-9.]\+\)[[:space:]]*$/\1/p' "$src/src/3rdparty/libjpeg/src/jconfig.h" >"$qt_prefix/libjpeg-turbo-version"
    # What the notices and a release's corresponding source need, kept
    # here as the source and build tree go: the source package as Debian
    # publishes it, and Qt's attribution and licence files with the list
    # of the source files the build compiled in.
    mkdir -p "$qt_prefix/source"
    find "$work" -maxdepth 1 -type f -name "qt6-base_*" -exec cp {} "$qt_prefix/source/" \;
    /usr/bin/python3 "$root/scripts/windows/notices.py" collect --source "$src" --build "$work/build" \
        --out "$qt_prefix/attribution" \
        --package qt6-base --version "$qt_deb_version" --qt-version "$qt_version"
    rm -rf "$work"
    touch "$qt_prefix/.complete"
    log "Qt built in $(( (SECONDS - started) / 60 )) min"
}

[ -e "$qt_prefix/.complete" ] || build_qt
log "Qt $qt_version for Windows: $qt_prefix"

# The builds are CMakePresets.json's: windows (with the tests) and
# windows-release, each in build/<preset>, told where this Qt is; their
# workflows configure, build and, with the tests, run them under wine.
CALC_QT_PREFIX=$qt_prefix
CALC_LIBJPEG_TURBO_VERSION=$(cat "$qt_prefix/libjpeg-turbo-version")
export CALC_QT_PREFIX CALC_LIBJPEG_TURBO_VERSION
preset=windows-release
[ "$purpose" = test ] && preset=windows
build="$root/build/$preset"
cd "$root"
if [ "$purpose" = build ]; then
    cmake --preset "$preset"
    cmake --build --preset "$preset" --target calculator
else
    [ "$purpose" = release ] || log "building, then running the tests under wine"
    cmake --workflow --preset "$preset"
fi
# Qt puts a Windows build's programs at the top of the build tree.
log "$build/calculator.exe: $(stat -c %s "$build/calculator.exe") bytes"

# A release publishes the source of the Qt the program links, kept beside
# that Qt; listed for scripts/release.sh.
if [ "$purpose" = release ]; then
    find "$qt_prefix/source" -maxdepth 1 -type f | LC_ALL=C sort >"$build/corresponding-source"
fi

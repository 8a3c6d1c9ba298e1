#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 Kalkulyator contributors
#
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the release of the current commit into dist/:
#   calculator-VERSION-x64-setup.exe  Windows installer
#   calculator-VERSION-x64.zip        the portable Windows program:
#                                     calculator.exe (the file the installer
#                                     installs), LICENSE and
#                                     THIRD-PARTY-NOTICES.txt
#   calculator_VERSION_amd64.deb      Debian package
#   calculator-VERSION.tar.gz         the commit's source (git archive)
#   qt6-base_*.dsc, *.orig.tar.xz, *.debian.tar.xz
#                                     the Debian source package of the Qt
#                                     that calculator.exe links, as fetched
#                                     for its build
#   SHA256SUMS                        over all of them
# VERSION is the CMake project's. Every timestamp comes from the commit
# (SOURCE_DATE_EPOCH), so two builds of one commit, in any folders, give
# the same bytes. Both builds start from empty trees: rcc writes
# SOURCE_DATE_EPOCH into the resources it compiles, and a tree left by an
# earlier build would keep the resources, and times, it compiled then.
set -euo pipefail
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
cd "$root"

# A release is a commit: changes not committed would make it something
# that no commit holds.
if ! git diff --quiet HEAD --; then
    echo "release.sh: the work tree has changes that are not committed; commit or stash them first" >&2
    exit 1
fi
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
# Folders that the packaging makes get the same modes everywhere.
umask 022

"$root/scripts/deps.sh" release
log "commit $(git rev-parse --short HEAD), SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"

# Windows: calculator.exe, its notices and its installer.
windows="$root/build/windows-release"
rm -rf "$windows"
"$root/scripts/windows.sh" release

# Debian: the Release build, packed by cpack.
linux="$root/build/release"
rm -rf "$linux"
cmake --workflow --preset release
cpack -G DEB --config "$linux/CPackConfig.cmake" -B "$linux/package" >/dev/null

# The version the configure step wrote, as the packages carry it.
version=$(cat "$linux/release-version")
setup="calculator-$version-x64-setup.exe"
portable="calculator-$version-x64.zip"
deb="calculator_${version}_amd64.deb"
source="calculator-$version.tar.gz"

dist="$root/dist"
rm -rf "$dist"
mkdir -p "$dist"
cp "$windows/$setup" "$dist/$setup"
cp "$linux/package/$deb" "$dist/$deb"

# The portable program, with the licence and the notices that must travel
# with it, in a zip made the same way every time, with the commit's time.
/usr/bin/python3 "$root/scripts/release-zip.py" "$dist/$portable" "$SOURCE_DATE_EPOCH" \
    "calculator.exe=$windows/calculator.exe" "LICENSE=$root/LICENSE" \
    "THIRD-PARTY-NOTICES.txt=$windows/THIRD-PARTY-NOTICES.txt"

# The corresponding source: ours, as the commit holds it, and the Qt
# source package the Windows build was made from.
git archive --format=tar.gz --prefix="calculator-$version/" -o "$dist/$source" HEAD
qt_source=()
while IFS= read -r file; do
    cp "$file" "$dist/"
    qt_source+=("$(basename "$file")")
done <"$windows/corresponding-source"

files=("$setup" "$portable" "$deb" "$source" "${qt_source[@]}")
(cd "$dist" && sha256sum "${files[@]}" >SHA256SUMS)
touch -d "@$SOURCE_DATE_EPOCH" "$dist"/*

log "dist/:"
(cd "$dist" && stat -c '%s %n' "${files[@]}" SHA256SUMS | awk '{ printf "[release]   %10d  %s\n", $1, $2 }')

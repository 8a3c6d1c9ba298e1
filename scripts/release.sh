#!/usr/bin/env bash
# Builds the release of the current commit into dist/:
#   calculator-VERSION-x64-setup.exe  Windows installer
#   calculator-VERSION-x64.exe        portable Windows executable (the file
#                                     the installer installs)
#   calculator_VERSION_amd64.deb      Debian package
#   SHA256SUMS                        over the three
# VERSION is the CMake project's. Every timestamp comes from the commit
# (SOURCE_DATE_EPOCH), so two builds of one commit, in any folders, give
# the same bytes. Both builds start from empty trees: rcc writes
# SOURCE_DATE_EPOCH into the resources it compiles, and a tree left by an
# earlier build would keep the resources, and times, it compiled then.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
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
jobs=$(nproc)
log() { printf '[release] %s\n' "$*"; }

log "commit $(git rev-parse --short HEAD), SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"

# Windows: calculator.exe and its installer.
windows="$root/build/windows-release"
rm -rf "$windows"
"$root/scripts/windows.sh" release

# Debian: the Release build, packed by cpack.
linux="$root/build/debian-release"
rm -rf "$linux"
cmake -S "$root" -B "$linux" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCALC_BENCH=OFF >/dev/null
cmake --build "$linux" -j "$jobs"
cpack -G DEB --config "$linux/CPackConfig.cmake" -B "$linux/package" >/dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=\([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' "$linux/CMakeCache.txt")
setup="calculator-$version-x64-setup.exe"
portable="calculator-$version-x64.exe"
deb="calculator_${version}_amd64.deb"

dist="$root/dist"
rm -rf "$dist"
mkdir -p "$dist"
cp "$windows/$setup" "$dist/$setup"
cp "$windows/calculator.exe" "$dist/$portable"
cp "$linux/package/$deb" "$dist/$deb"
(cd "$dist" && sha256sum "$setup" "$portable" "$deb" >SHA256SUMS)
touch -d "@$SOURCE_DATE_EPOCH" "$dist"/*

log "dist/:"
(cd "$dist" && ls -l --time-style=+ "$setup" "$portable" "$deb" SHA256SUMS | awk '{ printf "[release]   %10d  %s\n", $5, $NF }')

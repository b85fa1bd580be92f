#!/usr/bin/env bash
# Builds the Debian package from a fresh Release build in build/package,
# checks it with lintian (any error or warning fails) and prints the package's
# path, alone on standard output (the build and lintian talk on standard error).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
marvolt_install_missing "${MARVOLT_BUILD_PACKAGES[@]}" "${MARVOLT_PACKAGE_PACKAGES[@]}" >&2

build="$root/build/package"
rm -rf "$build"
# Debian keeps a game's program in /usr/games.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DMARVOLT_INSTALL_BINDIR=games >/dev/null
cmake --build "$build" >&2
(cd "$build" && cpack -G DEB >&2)
deb=$(ls "$build"/marvolt_*.deb)
lintian --fail-on error,warning "$deb" >&2
echo "$deb"

#!/usr/bin/env bash
# The Windows build: cross-compiles Marvolt for 64-bit Windows with MinGW-w64
# against Qt for Windows (scripts/qt-windows.sh), runs its tests under Wine,
# headless, packages marvolt-<version>-win64.zip and the installer, and tries
# the installer under Wine and Xvfb (install silently, open the installed
# program, take its picture, uninstall). Everything goes into build/win64.
# Exits non-zero when anything fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
marvolt_install_missing "${MARVOLT_BUILD_PACKAGES[@]}" "${MARVOLT_WINDOWS_PACKAGES[@]}"

sdk=$(bash "$root/scripts/qt-windows.sh")
dosbox=$(bash "$root/scripts/dosbox-windows.sh")
# libarchive for Windows, static (its BUILD.md says how it was made): from
# $MARVOLT_LIBARCHIVE_WIN_DIR, else ../shared/libarchive-win64 beside the source tree.
libarchive=${MARVOLT_LIBARCHIVE_WIN_DIR:-$root/../shared/libarchive-win64}
[ -d "$libarchive/lib/cmake/LibArchive" ] || {
  echo "No libarchive for Windows in $libarchive (set MARVOLT_LIBARCHIVE_WIN_DIR)" >&2
  exit 1
}
# SQLite for Windows, static with FTS5 (its BUILD.md says how it was made).
sqlite=${MARVOLT_SQLITE_WIN_DIR:-$root/../shared/sqlite-win64}
[ -d "$sqlite/lib/cmake/SQLite3" ] || {
  echo "No SQLite for Windows in $sqlite (set MARVOLT_SQLITE_WIN_DIR)" >&2
  exit 1
}
host="$root/build/win64-host"
build="$root/build/win64"

# The icons are drawn while building, by a program of this machine.
cmake -S "$root" -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$host" --target iconpng

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw64.cmake" -DMARVOLT_QT_WINDOWS="$sdk" \
  -DMARVOLT_HOST_TOOLS="$host" -DMARVOLT_DOSBOX_WIN="$dosbox" \
  -DLibArchive_DIR="$(cd "$libarchive" && pwd)/lib/cmake/LibArchive" \
  -DSQLite3_DIR="$(cd "$sqlite" && pwd)/lib/cmake/SQLite3" >/dev/null
cmake --build "$build"

# The tests, each under Wine (see tests/windows); the prefix is made first,
# once, so that the tests do not race to make it.
# Wine's first processes keep the environment they start with, and its
# Recycle Bin is the Unix user's trash: they get a private home.
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
winehome=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$winehome"' EXIT
[ -f "$WINEPREFIX/system.reg" ] || HOME="$winehome" XDG_DATA_HOME="$winehome" wine wineboot --init
wineserver -k || true
# One Wine server and its services for the whole run, started here with
# their output elsewhere: started by the first test, they would keep that
# test's output open to the end, and ctest would count the whole run (and
# the test's time limit) against it.
wineserver -p
HOME="$winehome" XDG_DATA_HOME="$winehome" wine cmd /c exit >/dev/null 2>&1 </dev/null
(cd "$build" && ctest --output-on-failure -j "$(nproc)")
wineserver -k || true

mapfile -t packages < <(bash "$root/dist/windows/package.sh" "$build" "$sdk")
bash "$root/tests/windows/installer.sh" "$build" "${packages[1]}" "$dosbox" \
  "$build/tests/windows/dosprobe.exe" "$build/tests/windows/netprobe.exe"
printf '%s\n' "${packages[@]}"

#!/usr/bin/env bash
# Puts Qt 6.4.2 for 64-bit Windows (MinGW-w64) into build/qt6-mingw and
# prints its path. It comes from the prepared archive qt6-mingw-6.4.2.tar.xz,
# looked for in $MARVOLT_QT_MINGW_DIR when that is set (and only there), else
# in ../shared/qt6-mingw beside the checkout (found from this script's place,
# not from the current directory); without one it is built from Debian's own
# qt6-base source (about 40 minutes on two cores; needs a deb-src line).
# Either way it happens once: an SDK already in place is used as it is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sdk="$root/build/qt6-mingw"
archive=qt6-mingw-6.4.2.tar.xz

if [ -f "$sdk/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
  echo "$sdk"
  exit 0
fi
mkdir -p "$root/build"

shared=$(cd "$root/.." && pwd)/shared/qt6-mingw
if [ -n "${MARVOLT_QT_MINGW_DIR:-}" ]; then
  dir=$MARVOLT_QT_MINGW_DIR
  if [ ! -f "$dir/$archive" ]; then
    echo "MARVOLT_QT_MINGW_DIR is $dir, which holds no $archive." >&2
    echo "Name the folder that holds it, or unset the variable to use $shared." >&2
    exit 1
  fi
else
  dir=$shared
fi
if [ -f "$dir/$archive" ]; then
  echo "Unpacking $dir/$archive" >&2
  rm -rf "$sdk.part" && mkdir -p "$sdk.part"
  tar -xJf "$dir/$archive" -C "$sdk.part"
  mv "$sdk.part/qt6-mingw" "$sdk" && rmdir "$sdk.part"
  echo "$sdk"
  exit 0
fi

# No archive: build the same SDK from Debian's source.
echo "No $archive in $shared, and MARVOLT_QT_MINGW_DIR is not set." >&2
echo "Put the prepared archive there, or name its folder in MARVOLT_QT_MINGW_DIR;" >&2
echo "building Qt for Windows from Debian's qt6-base source instead (about 40 minutes)" >&2
. "$root/scripts/deps.sh"
marvolt_install_missing dpkg-dev g++-mingw-w64-x86-64-posix qt6-base-dev
work="$root/build/qt6-mingw-source"
rm -rf "$work" && mkdir -p "$work/build"
(cd "$work" && apt-get source qt6-base=6.4.2+dfsg-10 >&2)
src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-6.4.2*' | head -n 1)
patch -d "$src" -p1 < "$root/dist/windows/qwindows-directwrite3-needs-direct2d.patch" >&2
cd "$work/build"
nice -n 19 "$src/configure" \
  -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32- \
  -qt-host-path /usr -prefix "$sdk.part" \
  -release -shared -nomake examples -nomake tests \
  -no-opengl -no-feature-vulkan -no-dbus -no-icu -no-zstd \
  -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent \
  -no-feature-xml -no-feature-tabletevent -no-feature-direct2d -no-feature-androiddeployqt \
  -qt-zlib -qt-pcre -qt-libpng -qt-harfbuzz -qt-freetype -qt-doubleconversion -no-libjpeg \
  -- -DCMAKE_TOOLCHAIN_FILE="$root/dist/windows/mingw64-posix.cmake" \
     -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >&2
cmake --build . --parallel "$(nproc)" >&2
cmake --install . >&2
# The SDK may move: Qt's toolchain file chains the compiler's from beside it.
cp "$root/dist/windows/mingw64-posix.cmake" "$sdk.part/lib/cmake/"
sed -i 's|^set(__qt_initially_configured_toolchain_file .*|set(__qt_initially_configured_toolchain_file "${CMAKE_CURRENT_LIST_DIR}/../mingw64-posix.cmake")|' \
  "$sdk.part/lib/cmake/Qt6/qt.toolchain.cmake"
# Fonts for the offscreen platform, which has no system fonts to ask.
mkdir -p "$sdk.part/lib/fonts"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf "$sdk.part/lib/fonts/" 2>/dev/null || true
mv "$sdk.part" "$sdk"
rm -rf "$work"
echo "$sdk"

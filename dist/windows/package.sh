#!/usr/bin/env bash
# Packages the Windows build: marvolt.exe with the DLLs it needs beside it
# (found by reading the import tables, as on Windows the loader would), the
# platform and style plugins, the licence; then marvolt-<version>-win64.zip
# and the installer marvolt-<version>-win64-setup.exe (NSIS). Prints both paths.
# usage: package.sh BUILD_DIR QT_SDK
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$1
sdk=$2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
stage="$build/stage/Marvolt"
rm -rf "$build/stage" && mkdir -p "$stage"

search=("$sdk/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
# Copies the DLLs `file` imports that are not the system's, and theirs in turn.
copy_imports() {
  local dll dir
  for dll in $(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'); do
    [ -e "$stage/$dll" ] && continue
    for dir in "${search[@]}"; do
      if [ -f "$dir/$dll" ]; then
        cp "$dir/$dll" "$stage/"
        copy_imports "$stage/$dll"
        break
      fi
    done
  done
}

cp "$build/marvolt.exe" "$stage/"
x86_64-w64-mingw32-strip "$stage/marvolt.exe"
for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll; do
  mkdir -p "$stage/$(dirname "$plugin")"
  cp "$sdk/plugins/$plugin" "$stage/$plugin"
done
copy_imports "$stage/marvolt.exe"
for plugin in "$stage"/*/*.dll; do copy_imports "$plugin"; done
# Without their symbols: what a user downloads is the program.
x86_64-w64-mingw32-strip --strip-unneeded "$stage"/*.dll "$stage"/*/*.dll
# Line ends as Windows' own editor shows them.
sed 's/$/\r/' "$root/LICENSE" > "$stage/LICENSE.txt"

# What the uninstaller removes: exactly these files and their folders.
{
  (cd "$stage" && find . -type f | sed 's|^\./||' | sort) | while read -r f; do
    printf 'Delete "$INSTDIR\\%s"\n' "${f//\//\\}"
  done
  (cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r) | while read -r d; do
    printf 'RMDir "$INSTDIR\\%s"\n' "${d//\//\\}"
  done
} > "$stage.uninstall.nsh"

zip="$build/marvolt-$version-win64.zip"
rm -f "$zip"
(cd "$build/stage" && zip -qr "$zip" Marvolt)
setup="$build/marvolt-$version-win64-setup.exe"
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" "$here/marvolt.nsi" >&2
echo "$zip"
echo "$setup"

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

# What Explorer shows of the file: the program's icon at every drawn size
# with its alpha channel, and the version information.
check_resources() {
  local exe=$1 ico sizes strings
  ico=$(mktemp)
  wrestool -x --type=group_icon --name=IDI_ICON1 "$exe" > "$ico"
  sizes=$(icotool -l "$ico" | sed -n 's/.*--width=\([0-9]*\) .*--bit-depth=32 .*/\1/p' | tr '\n' ' ')
  rm -f "$ico"
  if [ "$sizes" != "16 32 48 64 128 256 " ]; then
    echo "package.sh: $exe: icon sizes '$sizes', not 16 to 256 in 32 bits" >&2
    return 1
  fi
  strings=$(wrestool -x --raw --type=version "$exe" | iconv -f UTF-16LE -t UTF-8 2>/dev/null |
    tr -c '[:print:]' '\n' | grep -v '^$' | tr '\n' '|')
  for want in "|FileDescription|Marvolt|" "|ProductVersion|$version|" "|FileVersion|$version|"; do
    if [[ "$strings" != *"$want"* ]]; then
      echo "package.sh: $exe: no ${want//|/ } in its version information" >&2
      return 1
    fi
  done
}
check_resources "$stage/marvolt.exe"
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

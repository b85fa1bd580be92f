#!/usr/bin/env bash
# Puts the real DOSBox 0.74-3 for 64-bit Windows into build/dosbox-win64 and
# prints its path (the Windows tests run it under Wine). It is the prepared
# DOSBox.exe from $MARVOLT_DOSBOX_WIN_DIR when that is set (and only there),
# else from ../shared/dosbox-win64 beside the checkout (found from this
# script's place, not from the current directory); without one it is built
# from Debian's dosbox, libsdl1.2 and SDL_net sources
# (dist/windows/dosbox-build.sh, about 11 minutes on two cores). Either way it
# happens once: a DOSBox.exe already in place is used.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target="$root/build/dosbox-win64"

if [ -f "$target/DOSBox.exe" ]; then
  echo "$target/DOSBox.exe"
  exit 0
fi
mkdir -p "$target"

shared=$(cd "$root/.." && pwd)/shared/dosbox-win64
if [ -n "${MARVOLT_DOSBOX_WIN_DIR:-}" ]; then
  dir=$MARVOLT_DOSBOX_WIN_DIR
  if [ ! -f "$dir/DOSBox.exe" ]; then
    echo "MARVOLT_DOSBOX_WIN_DIR is $dir, which holds no DOSBox.exe." >&2
    echo "Name the folder that holds it, or unset the variable to use $shared." >&2
    exit 1
  fi
else
  dir=$shared
fi
if [ -f "$dir/DOSBox.exe" ]; then
  cp "$dir/DOSBox.exe" "$target/DOSBox.exe.part"
  mv "$target/DOSBox.exe.part" "$target/DOSBox.exe"
  echo "$target/DOSBox.exe"
  exit 0
fi

echo "No DOSBox.exe in $shared, and MARVOLT_DOSBOX_WIN_DIR is not set." >&2
echo "Put the prepared DOSBox.exe there, or name its folder in MARVOLT_DOSBOX_WIN_DIR;" >&2
echo "building DOSBox for Windows from Debian's source instead (about 11 minutes)" >&2
work="$root/build/dosbox-win64-source"
D="$work" nice -n 19 bash "$root/dist/windows/dosbox-build.sh" >&2
cp "$work/DOSBox.exe" "$target/DOSBox.exe.part"
mv "$target/DOSBox.exe.part" "$target/DOSBox.exe"
rm -rf "$work"
echo "$target/DOSBox.exe"

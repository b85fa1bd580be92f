#!/usr/bin/env bash
# Puts the real DOSBox 0.74-3 for 64-bit Windows into build/dosbox-win64 and
# prints its path (the Windows tests run it under Wine). It is the prepared
# DOSBox.exe from $MARVOLT_DOSBOX_WIN_DIR, then ../shared/dosbox-win64 beside
# the source tree, then /work/shared/dosbox-win64; without one it is built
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

for dir in "${MARVOLT_DOSBOX_WIN_DIR:-}" "$root/../shared/dosbox-win64" /work/shared/dosbox-win64; do
  [ -n "$dir" ] && [ -f "$dir/DOSBox.exe" ] || continue
  cp "$dir/DOSBox.exe" "$target/DOSBox.exe.part"
  mv "$target/DOSBox.exe.part" "$target/DOSBox.exe"
  echo "$target/DOSBox.exe"
  exit 0
done

echo "No prepared DOSBox.exe found: building DOSBox for Windows from Debian's source" >&2
work="$root/build/dosbox-win64-source"
D="$work" nice -n 19 bash "$root/dist/windows/dosbox-build.sh" >&2
cp "$work/DOSBox.exe" "$target/DOSBox.exe.part"
mv "$target/DOSBox.exe.part" "$target/DOSBox.exe"
rm -rf "$work"
echo "$target/DOSBox.exe"

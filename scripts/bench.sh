#!/usr/bin/env bash
# Builds the measuring programs (Release) and runs each of them; every one runs
# its own reference side by side and prints a ratio.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
marvolt_install_missing "${MARVOLT_BUILD_PACKAGES[@]}"
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
cd "$build/bench"
for bench in ./bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  echo "== ${bench#./}"
  "$bench"
done

#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test headless. Exits non-zero when
# anything fails; the last lines are ctest's summary.
# MARVOLT_SANITIZE=0 builds without the sanitizers (quicker, for a local loop).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
marvolt_install_missing "${MARVOLT_BUILD_PACKAGES[@]}"

sanitize=${MARVOLT_SANITIZE:-1}
if [ "$sanitize" = 1 ]; then
  build="$root/build/test-asan"
  flags=(-DCMAKE_BUILD_TYPE=Debug -DMARVOLT_SANITIZE=ON)
else
  build="$root/build/test"
  flags=(-DCMAKE_BUILD_TYPE=Debug -DMARVOLT_SANITIZE=OFF)
fi

cmake -S "$root" -B "$build" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$build"

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
cd "$build"
ctest --output-on-failure -j "$(nproc)"

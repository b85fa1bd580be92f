#!/usr/bin/env bash
# Installs what is missing, builds Marvolt (Release) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
marvolt_install_missing "${MARVOLT_BUILD_PACKAGES[@]}" "${MARVOLT_RUN_PACKAGES[@]}"

cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build/release" --target marvolt
exec "$root/build/release/marvolt" "$@"

#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test headless; then runs each fuzz
# target for 20 s (scripts/fuzz.sh; MARVOLT_FUZZ_SECONDS=0 skips them), builds
# the Debian package and checks it unpacked. Exits non-zero when anything fails.
# MARVOLT_SANITIZE=0 builds without the sanitizers (quicker, for a local loop);
# MARVOLT_PACKAGE=0 leaves the package out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
marvolt_install_missing "${MARVOLT_BUILD_PACKAGES[@]}" "${MARVOLT_RUN_PACKAGES[@]}" \
  "${MARVOLT_TEST_PACKAGES[@]}" "${MARVOLT_DOSBOX_VARIANT_PACKAGES[@]}" \
  "${MARVOLT_PACKAGE_PACKAGES[@]}" "${MARVOLT_FUZZ_PACKAGES[@]}"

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

# Then every fuzz target for a short while (MARVOLT_FUZZ_SECONDS, 0 skips).
fuzz_seconds=${MARVOLT_FUZZ_SECONDS:-20}
if [ "$fuzz_seconds" != 0 ]; then
  bash "$root/scripts/fuzz.sh" "$fuzz_seconds"
fi

# The Debian package, from its own Release build, unpacked and started.
if [ "${MARVOLT_PACKAGE:-1}" = 1 ]; then
  deb=$(bash "$root/scripts/package.sh")
  bash "$root/tests/dist/check_installed.sh" deb "$deb"
fi

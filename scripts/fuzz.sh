#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UBSan) into build/fuzz
# and runs each tests/fuzz/fuzz_<name> for SECONDS seconds (default 60), from
# its seeds in tests/fuzz/corpus/<name>/. New inputs go to build/fuzz/corpus/,
# a crashing input to build/fuzz/artifacts/. Exits non-zero when a target fails.
# Usage: scripts/fuzz.sh [SECONDS] [NAME...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
marvolt_install_missing "${MARVOLT_BUILD_PACKAGES[@]}" "${MARVOLT_FUZZ_PACKAGES[@]}"

seconds=${1:-60}
shift || true
build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARVOLT_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build"

if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for source in "$root"/tests/fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    names+=("${name#fuzz_}")
  done
fi

status=0
mkdir -p "$build/artifacts"
for name in "${names[@]}"; do
  seeds="$root/tests/fuzz/corpus/$name"
  work="$build/corpus/$name"
  mkdir -p "$work" "$seeds"
  echo "== fuzz_$name for ${seconds}s"
  if ! "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$name-" "$work" "$seeds" 2>"$build/fuzz_$name.log"; then
    status=1
    tail -n 40 "$build/fuzz_$name.log"
  fi
  grep -E '^stat::number_of_executed_units|^Done ' "$build/fuzz_$name.log" || true
done
exit $status

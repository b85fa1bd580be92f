#!/usr/bin/env bash
# Builds the measuring programs (Release) and runs each of them; every one runs
# its own reference side by side and prints a ratio. bench_lists runs with an
# Xvfb display of its own, so that its start-up is measured under X as well.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
marvolt_install_missing "${MARVOLT_BUILD_PACKAGES[@]}" xvfb xauth
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

# A display of our own: Xvfb picks a free number and writes it to the file.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
display_number=$(head -n1 "$display_file")

cd "$build/bench"
for bench in ./bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  echo "== ${bench#./}"
  if [ "${bench#./}" = bench_lists ]; then
    DISPLAY=":$display_number" "$bench"
  else
    env -u DISPLAY "$bench"
  fi
done

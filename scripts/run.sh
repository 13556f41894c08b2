#!/usr/bin/env bash
# Installs what is needed, builds optimised and starts the game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORB_BUILD_TESTS=OFF -DORB_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"

game="$build/apps/space/space"
if [ -x "$game" ]; then
  cd "$(dirname "$game")"
  exec "$game" "$@"
fi
echo "run.sh: the libraries are built in $build; the game program 'space' does not exist yet."
echo "run.sh: nothing else to start. Run scripts/test.sh to exercise what exists."

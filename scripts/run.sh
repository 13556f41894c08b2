#!/usr/bin/env bash
# Installs what is needed, builds the game optimised and starts it. The game
# folder is the program's folder in the build tree (build/release/apps/space),
# where the build also writes the generated game data. Arguments are passed
# to the program (for example --window 1280x720).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORB_BUILD_TESTS=OFF -DORB_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs" --target space

game="$build/apps/space/space"
cd "$(dirname "$game")"
exec "$game" "$@"

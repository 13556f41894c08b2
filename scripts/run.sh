#!/usr/bin/env bash
# Installs what is needed, builds the game optimised and starts it in its own
# folder (build/release/apps/space), whose "ombry/" is the game folder where
# the build writes the game data. Arguments are passed to the program (for
# example --dev; see --help). The window follows the screen settings in
# ~/.config/orbendal/ombry/config/config.cfg.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
jobs=${ORB_JOBS:-$(nproc 2>/dev/null || echo 2)}

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORB_BUILD_TESTS=OFF -DORB_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs" --target space

game="$build/apps/space/space"
cd "$(dirname "$game")"
exec "$game" "$@"

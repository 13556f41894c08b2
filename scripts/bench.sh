#!/usr/bin/env bash
# Installs what is needed, builds the benchmarks optimised (build/release,
# the build of scripts/run.sh, with the benchmarks) and runs them.
#
#   scripts/bench.sh                      every benchmark program
#   scripts/bench.sh math containers      the programs bench_math, bench_containers
#   scripts/bench.sh math -- --benchmark_filter=KDTree --benchmark_repetitions=5
#
# Options after -- go to every program (Google Benchmark's own options). The
# OpenGL benchmarks need a display: without one they run under xvfb-run (Mesa's
# software rasteriser). Pin to cores for steadier figures, e.g.
# `taskset -c 2,3 scripts/bench.sh`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
jobs=${ORB_JOBS:-$(nproc 2>/dev/null || echo 2)}

names=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  names+=("$1"); shift
done
[ "${1:-}" = "--" ] && shift

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORB_BUILD_TESTS=OFF -DORB_BUILD_BENCH=ON
if [ ${#names[@]} -eq 0 ]; then
  for program in "$root"/bench/*.cpp; do
    names+=("$(basename "$program" .cpp)")
  done
fi
targets=()
for name in "${names[@]}"; do targets+=("bench_$name"); done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export ALSOFT_DRIVERS=null
run=()
if [ -z "${DISPLAY:-}" ]; then
  export LIBGL_ALWAYS_SOFTWARE=1
  run=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
fi
status=0
for name in "${names[@]}"; do
  echo "== bench_$name"
  (cd "$build/bench" && "${run[@]}" "./bench_$name" "$@") || status=1
done
exit $status

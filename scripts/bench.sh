#!/usr/bin/env bash
# Installs what is needed, builds the benchmark program optimised
# (build/release, the build of scripts/run.sh, with the benchmarks) and runs
# it.
#
#   scripts/bench.sh                      every benchmark
#   scripts/bench.sh math containers      the areas math and containers (the
#                                         benchmarks of bench/math.cpp and
#                                         bench/containers.cpp)
#   scripts/bench.sh math -- --benchmark_repetitions=5
#   scripts/bench.sh -- --benchmark_filter='^math/.*KDTree'
#
# Every benchmark is named "<area>/<name>"; areas on the command line become
# the filter --benchmark_filter='^(math|containers)/'. Options after -- go to
# the program (Google Benchmark's own options; a --benchmark_filter there
# replaces the areas' filter). The OpenGL benchmarks need a display: without
# one they run under xvfb-run (Mesa's software rasteriser). Pin to cores for
# steadier figures, e.g. `taskset -c 2,3 scripts/bench.sh`.
#
# ORB_BENCH_O2=1 builds and runs the same program at -O2 instead (build/o2:
# CMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"): every aim must hold in both builds,
# with a margin, since a margin that depends on the optimisation level is
# not one.
#
# At the end it prints a table (scripts/bench_table.py): each benchmark's
# ratio and the speed aims with met / not met, from the run's JSON output
# (build/release/bench/bench-results.json, or the file of a
# --benchmark_out=<file> given after --). `scripts/bench_table.py a.json
# b.json c.json` gives the medians of several runs. The table is appended to
# bench/results-log.md, the measurement history (ORB_BENCH_LOG=0: not).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
flags=()
if [ "${ORB_BENCH_O2:-0}" = 1 ]; then
  build="$root/build/o2"
  flags=("-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG")
fi
jobs=${ORB_JOBS:-$(nproc 2>/dev/null || echo 2)}

names=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  names+=("$1"); shift
done
[ "${1:-}" = "--" ] && shift

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORB_BUILD_TESTS=OFF -DORB_BUILD_BENCH=ON "${flags[@]}"
for name in "${names[@]}"; do
  if [ ! -f "$root/bench/$name.cpp" ]; then
    echo "bench.sh: no benchmark area $name (bench/$name.cpp)" >&2
    exit 2
  fi
done
cmake --build "$build" -j "$jobs" --target orb_bench

filter=()
if [ ${#names[@]} -gt 0 ]; then
  areas=$(IFS='|'; echo "${names[*]}")
  filter=("--benchmark_filter=^($areas)/")
fi

export ALSOFT_DRIVERS=null
run=()
if [ -z "${DISPLAY:-}" ]; then
  export LIBGL_ALWAYS_SOFTWARE=1
  run=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
fi
out="$build/bench/bench-results.json"
output=("--benchmark_out=$out" --benchmark_out_format=json)
for arg in "$@"; do
  case "$arg" in
    --benchmark_out=*) out=${arg#--benchmark_out=}; output=() ;;
  esac
done
cd "$build/bench"
rm -f "$out"
rc=0
"${run[@]}" ./orb_bench "${filter[@]}" "${output[@]}" "$@" || rc=$?
if [ -s "$out" ]; then
  echo
  table=$(/usr/bin/env python3 "$root/scripts/bench_table.py" "$out") || rc=1
  echo "$table"
  # The run's closing table joins the history (ORB_BENCH_LOG=0: not).
  if [ "${ORB_BENCH_LOG:-1}" = 1 ]; then
    {
      echo
      echo "## Run of $(date -u '+%Y-%m-%d %H:%M') UTC, $(git -C "$root" rev-parse --short HEAD 2> /dev/null || echo "no commit"), ${build#"$root"/}"
      echo
      echo "Areas: ${names[*]:-all}; load $(cut -d' ' -f1-3 /proc/loadavg)."
      echo
      echo '```'
      echo "$table"
      echo '```'
    } >> "$root/bench/results-log.md"
  fi
fi
exit "$rc"

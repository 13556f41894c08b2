#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test label: the unit tests, the
# replays of the fuzz corpora, one short run of every benchmark, and the tests
# that need a display (under xvfb-run with Mesa's software rasteriser).
#
#   scripts/test.sh          the sanitizer build in build/test (what CI runs)
#   scripts/test.sh --plain  the same tests in an optimised build without
#                            sanitizers, every test file compiled on its own
#                            (build/plain); run it before closing work that
#                            touches allocators, threads or timing
#
# Both check that the terrain generators give the recorded world
# (libs/scenemanager/tests/data/generation_hashes.txt) in their build.
#
# ORB_JOBS sets the number of parallel jobs (default: the processors this
# process may use, so `taskset -c 0,1 scripts/test.sh` uses two). The GL
# suites run twice: each suite in a process of its own, then all of a
# program's in one process in shuffled order with a fixed seed (configure
# with -DORB_GL_SHUFFLE_SEED=<n> for another). At the end
# it prints the wall and CPU time of each phase, the slowest tests and cases,
# and the cache hits of ccache.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=sanitize
case "${1:-}" in
  "") ;;
  --plain) mode=plain ;;
  *) echo "usage: scripts/test.sh [--plain]" >&2; exit 2 ;;
esac
jobs=${ORB_JOBS:-$(nproc 2>/dev/null || echo 2)}
if [ "$mode" = plain ]; then
  build="$root/build/plain"
  options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORB_SANITIZE=OFF -DORB_BUILD_BENCH=OFF -DORB_UNITY=OFF)
else
  build="$root/build/test"
  options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORB_SANITIZE=ON -DORB_BUILD_BENCH=ON)
fi
results="$build/Testing/results"

# ---- phases: wall and CPU time of each, printed at the end ----------------
phase_lines=()
failed=()
start_wall=$(date +%s.%N)
# CPU seconds (user + system) of the finished children of this shell, from
# the kernel's account of the shell itself (a subshell's `times` would not
# see them).
ticks=$(getconf CLK_TCK 2>/dev/null || echo 100)
children_cpu() {
  sed 's/^.*) //' "/proc/$$/stat" | awk -v hz="$ticks" '{ printf "%.1f", ($14 + $15) / hz }'
}
# phase <name> <command>...: runs the command and records its times.
phase() {
  local name=$1; shift
  local w0 c0 rc=0
  w0=$(date +%s.%N); c0=$(children_cpu)
  echo "== test.sh: $name"
  "$@" || rc=$?
  local w1 c1
  w1=$(date +%s.%N); c1=$(children_cpu)
  phase_lines+=("$(awk -v n="$name" -v w0="$w0" -v w1="$w1" -v c0="$c0" -v c1="$c1" -v r="$rc" \
    'BEGIN { printf "  %-16s %8.1f s %9.1f s%s", n, w1 - w0, c1 - c0, (r != 0 ? "   FAILED" : "") }')")
  if [ "$rc" -ne 0 ]; then failed+=("$name"); fi
  return "$rc"
}

summary() {
  local end_wall
  end_wall=$(date +%s.%N)
  echo
  echo "== test.sh: time per phase ($mode build, $jobs jobs, $(nproc) processors usable)"
  printf '  %-16s %10s %11s\n' phase wall CPU
  printf '%s\n' "${phase_lines[@]}"
  awk -v w0="$start_wall" -v w1="$end_wall" -v c="$(children_cpu)" \
    'BEGIN { printf "  %-16s %8.1f s %9.1f s\n", "total", w1 - w0, c }'
  if [ -n "${ccache_before:-}" ] && command -v ccache >/dev/null 2>&1; then
    ccache --print-stats 2>/dev/null | awk -v before="$ccache_before" '
      BEGIN { n = split(before, b, " "); for (i = 1; i < n; i += 2) old[b[i]] = b[i + 1] }
      $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hit += $2 - old[$1] }
      $1 == "cache_miss" { miss += $2 - old[$1] }
      END { printf "  ccache: %d hits, %d misses in this run\n", hit, miss }'
  fi
  if [ -d "$results" ] && command -v python3 >/dev/null 2>&1; then
    python3 "$root/scripts/test-summary.py" "$results"/*.xml || true
  fi
  if [ ${#failed[@]} -gt 0 ]; then
    echo "test.sh: FAILED: ${failed[*]}"
  fi
}
trap summary EXIT

ccache_snapshot() {
  if command -v ccache >/dev/null 2>&1; then
    ccache --print-stats 2>/dev/null | awk '$1 ~ /^(direct_cache_hit|preprocessed_cache_hit|cache_miss)$/ { printf "%s %s ", $1, $2 }'
  fi
}

phase install-deps "$root/scripts/install-deps.sh"
ccache_before=$(ccache_snapshot)
phase configure cmake -S "$root" -B "$build" -G Ninja "${options[@]}"
phase build cmake --build "$build" -j "$jobs"

# intercept_tls_get_addr=0: the leak checker then does not walk the dynamic
# thread-local blocks of libraries opened at run time (Mesa's driver); one of
# their entries can be stale, and walking it crashed the checker's tracer at
# exit now and then in processes that drew through OpenGL.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
# X11, Mesa and SDL keep allocations for the life of a process that opened a window.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan-gl.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ALSOFT_DRIVERS=null
export LIBGL_ALWAYS_SOFTWARE=1

cd "$build"
rm -rf "$results"
mkdir -p "$results"
# tests <label> [display] <ctest options>...: one ctest run, on a display if
# asked, its results kept for the summary (passed tests keep their whole
# output there, for the case timings). A display is an Xvfb server; -noreset:
# Xvfb would otherwise reset (and refuse connections) whenever its last client
# leaves, between two test processes.
tests() {
  local label=$1; shift
  local run=()
  if [ "${1:-}" = display ]; then
    shift
    run=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
  fi
  "${run[@]}" ctest --output-on-failure --timeout 900 --output-junit "$results/$label.xml" \
    --test-output-size-passed 4000000 --test-output-size-failed 4000000 "$@"
}
has_tests() {
  ctest -N "$@" | grep -q "Total Tests: [1-9]"
}

rc=0
# The unit tests write the hashes of the areas the terrain generators make
# from one seed (scenemanager_tests); every build, sanitizer or optimised,
# must give the recorded ones.
hashes="$build/generation_hashes.txt"
recorded="$root/libs/scenemanager/tests/data/generation_hashes.txt"
rm -f "$hashes"
generation_identity() {
  if [ ! -f "$hashes" ]; then
    echo "test.sh: the unit tests wrote no generation hashes ($hashes)" >&2
    return 1
  fi
  echo "generated:"; sed 's/^/  /' "$hashes"
  if ! cmp -s "$hashes" "$recorded"; then
    echo "test.sh: this build generates another world than the recorded one:" >&2
    sed 's/^/  /' "$recorded" >&2
    return 1
  fi
  echo "test.sh: the generated areas are the recorded ones ($mode build)"
}
phase "tests unit" tests unit -j "$jobs" -LE '^(gl|gl-shuffled|e2e|fuzz|bench|long)$' || rc=1
phase "generation identity" generation_identity || rc=1
if has_tests -L '^fuzz$'; then
  phase "tests fuzz" tests fuzz -j "$jobs" -L '^fuzz$' || rc=1
fi
# Every benchmark runs once as a smoke test (some draw through OpenGL).
if has_tests -L '^bench$'; then
  phase "tests bench" tests bench display -j "$jobs" -L '^bench$' || rc=1
fi
if has_tests -L '^gl$'; then
  phase "tests gl" tests gl display -j "$jobs" -L '^gl$' || rc=1
fi
# Once more every GL suite of a program in one process, in shuffled order with
# a fixed seed (ORB_GL_SHUFFLE_SEED, part of the test's name): a case that
# relies on what another left in the shared context fails here.
if has_tests -L '^gl-shuffled$'; then
  echo "test.sh: GL suites in shuffled order, seed $(sed -n 's/^ORB_GL_SHUFFLE_SEED:[A-Z]*=//p' CMakeCache.txt)"
  phase "tests gl shuffle" tests gl-shuffled display -j "$jobs" -L '^gl-shuffled$' || rc=1
fi
# End-to-end suites run each on an X server of its own
# (scripts/own-display.sh), ORB_E2E_JOBS at a time (at most the jobs).
# Default 1: two at once on two processors took the stage from 881 s to
# 596 s, but typed console lines and the far view's timing then failed a
# case in each of three runs (docs/testing.md).
e2e_jobs=${ORB_E2E_JOBS:-1}
if [ "$e2e_jobs" -gt "$jobs" ]; then e2e_jobs=$jobs; fi
if has_tests -L '^e2e$'; then
  phase "tests e2e" tests e2e display -j "$e2e_jobs" -L '^e2e$' || rc=1
fi

if [ "$rc" -ne 0 ]; then
  exit 1
fi
echo "test.sh: all tests passed"

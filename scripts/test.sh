#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test label. Tests that need a
# display run under xvfb-run with Mesa's software rasteriser.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/test"
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORB_SANITIZE=ON -DORB_BUILD_BENCH=ON
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
# X11, Mesa and SDL keep allocations for the life of a process that opened a window.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan-gl.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ALSOFT_DRIVERS=null
export LIBGL_ALWAYS_SOFTWARE=1

cd "$build"
ctest --output-on-failure -j "$jobs" -LE '^(gl|e2e)$'
# -noreset: Xvfb would otherwise reset (and refuse connections) whenever its
# last client leaves, between two test processes.
if ctest -N -L '^gl$' | grep -q "Total Tests: [1-9]"; then
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j "$jobs" -L '^gl$'
fi
if ctest -N -L '^e2e$' | grep -q "Total Tests: [1-9]"; then
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -L '^e2e$'
fi

# The libFuzzer targets: a second build with clang, sanitizers on, each fuzz
# test running a bounded number of inputs from its seed corpus.
if command -v clang++ >/dev/null 2>&1; then
  fuzz_build="$root/build/fuzz"
  CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DORB_SANITIZE=ON -DORB_FUZZ=ON -DORB_BUILD_TESTS=OFF -DORB_BUILD_BENCH=OFF
  cmake --build "$fuzz_build" -j "$jobs" --target fuzz_targets
  (cd "$fuzz_build" && ctest --output-on-failure -j "$jobs" -L fuzz)
fi
echo "test.sh: all tests passed"

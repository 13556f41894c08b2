#!/usr/bin/env bash
# Builds the project with ThreadSanitizer in build/tsan and runs the whole
# test suite under it: the unit tests, then the tests that need a display
# (labels gl and e2e) under xvfb-run with Mesa's software rasteriser.
#
#   scripts/tsan.sh            build and run everything
#   ORB_JOBS=4 scripts/tsan.sh limit the parallel build and test jobs
#   scripts/tsan.sh -R Name    extra arguments go to every ctest call
#
# Any report fails the test that produced it (ThreadSanitizer ends the
# process with status 66). The only suppressions are those of
# scripts/tsan-gl.supp: races inside Mesa's software rasteriser and the X11
# client libraries, which are not ours and not instrumented. Project code
# never goes into that file. Expect the run to take several times as long as
# the sanitizer build of scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/tsan"
jobs=${ORB_JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORB_TSAN=ON -DORB_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"

export TSAN_OPTIONS="suppressions=$root/scripts/tsan-gl.supp second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
export ALSOFT_DRIVERS=null
export LIBGL_ALWAYS_SOFTWARE=1

cd "$build"
ctest --output-on-failure -j "$jobs" -LE '^(gl|e2e)$' "$@"
# -noreset: Xvfb would otherwise reset (and refuse connections) whenever its
# last client leaves, between two test processes.
if ctest -N -L '^gl$' "$@" | grep -q "Total Tests: [1-9]"; then
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j "$jobs" -L '^gl$' "$@"
fi
if ctest -N -L '^e2e$' "$@" | grep -q "Total Tests: [1-9]"; then
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -L '^e2e$' "$@"
fi
echo "tsan.sh: all tests passed under ThreadSanitizer"

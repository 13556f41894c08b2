#!/usr/bin/env bash
# Builds the project with ThreadSanitizer in build/tsan and runs the whole
# test suite under it: the unit tests, then the tests that need a display
# (labels gl, gl-shuffled and e2e) under xvfb-run with Mesa's software rasteriser.
#
#   scripts/tsan.sh            build and run everything
#   ORB_JOBS=4 scripts/tsan.sh limit the parallel build and test jobs
#   scripts/tsan.sh -R Name    extra arguments go to every ctest call
#
# Any report fails the test that produced it (ThreadSanitizer ends the
# process with status 66). Every stage runs even when an earlier one failed;
# the failed stages are listed at the end and the script then exits 1. The
# only suppressions are those of scripts/tsan-gl.supp: the libraries that are
# not ours and not instrumented (Mesa's software rasteriser, the X11 client
# libraries, and fontconfig and glib under the uninstaller's wxWidgets
# dialogs, and the Java VM); see that file for what its rules hide. Project code never goes
# into it. Expect the run to take several times as long as the sanitizer
# build of scripts/test.sh.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/tsan"
jobs=${ORB_JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORB_TSAN=ON -DORB_BUILD_BENCH=OFF || exit 1
cmake --build "$build" -j "$jobs" || exit 1

export TSAN_OPTIONS="suppressions=$root/scripts/tsan-gl.supp second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
# The end-to-end drivers stretch their bounded waits and the times they hold
# a key or a button by this factor (libs/testsupport/e2e/TimeScale.h): the
# program runs several times slower here. What they wait for stays the same.
export ORB_E2E_TIME_SCALE=${ORB_E2E_TIME_SCALE:-3}
export ALSOFT_DRIVERS=null
export LIBGL_ALWAYS_SOFTWARE=1

cd "$build" || exit 1
failed=()
# stage <name> <command>...: runs one stage and remembers a failure.
stage() {
  local name=$1; shift
  echo "== tsan.sh: $name"
  "$@" || failed+=("$name")
}
has_tests() {
  ctest -N "$@" | grep -q "Total Tests: [1-9]"
}
# -noreset: Xvfb would otherwise reset (and refuse connections) whenever its
# last client leaves, between two test processes.
display=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")

stage unit ctest --output-on-failure -j "$jobs" -LE '^(gl|gl-shuffled|e2e|long)$' "$@"
if has_tests -L '^gl$' "$@"; then
  stage gl "${display[@]}" ctest --output-on-failure -j "$jobs" -L '^gl$' "$@"
fi
# Every GL suite of a program once more in one process, in shuffled order.
if has_tests -L '^gl-shuffled$' "$@"; then
  stage gl-shuffled "${display[@]}" ctest --output-on-failure -j "$jobs" -L '^gl-shuffled$' "$@"
fi
if has_tests -L '^e2e$' "$@"; then
  stage e2e "${display[@]}" ctest --output-on-failure -L '^e2e$' "$@"
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "tsan.sh: FAILED: ${failed[*]}"
  exit 1
fi
echo "tsan.sh: all tests passed under ThreadSanitizer"

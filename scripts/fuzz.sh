#!/usr/bin/env bash
# Installs what is needed, builds the libFuzzer targets of fuzz/ with clang
# and AddressSanitizer + UndefinedBehaviorSanitizer (build/fuzz) and fuzzes.
#
#   scripts/fuzz.sh                     each target runs its bounded CTest run
#                                       (ORB_FUZZ_RUNS inputs from its seeds)
#   scripts/fuzz.sh 600                 each target fuzzes for 600 seconds
#   scripts/fuzz.sh 600 zip_stream ...  only the named targets
#
# Targets fuzz in parallel (ORB_JOBS at a time, default: the usable
# processors), each growing its working corpus build/fuzz/corpus/<target>
# (a copy of fuzz/corpus/<target>, renewed when the target is linked again),
# with the dictionary that fuzz/dict/targets names for it. An input
# that runs longer than 10 seconds is reported as a hang (libFuzzer's
# "timeout-" artefact), one that takes more than 2 GB as a fault.
# A crash leaves its input in build/fuzz/artifacts/<target>/; once the fault
# is mended, keep that input in fuzz/crashes/<target>/, where every test run
# replays it (CTest label fuzz of scripts/test.sh).
#
# ORB_FUZZ_HEAP_CHECK=1 builds the targets without the sanitizers
# (build/fuzzplain) and fuzzes under glibc's heap check instead: the system
# libraries (image, font, sound, XML) are not instrumented, so a write of
# theirs past a buffer goes unseen by the address sanitizer until some later
# input trips over it, while the heap check stops at the damaged block. A
# fault then hangs in libFuzzer's report (it allocates under the heap's
# lock) before the input is written, so each target is stopped a minute
# after its time and its log ends with glibc's message. The input it was
# reading is left in the target's scratch folder (/dev/shm/orb_fuzz_*/,
# which a killed run does not remove), or is found by replaying the grown
# corpus under valgrind.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
sanitize=ON
if [ "${ORB_FUZZ_HEAP_CHECK:-0}" = 1 ]; then
  build="$root/build/fuzzplain"
  sanitize=OFF
fi
jobs=${ORB_JOBS:-$(nproc 2>/dev/null || echo 2)}
seconds=${1:-}
[ $# -gt 0 ] && shift
if [ -n "$seconds" ] && ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh [seconds [target...]]" >&2
  exit 2
fi

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DORB_SANITIZE=$sanitize -DORB_FUZZ=ON -DORB_BUILD_TESTS=OFF -DORB_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs" --target fuzz_targets

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
if [ "$sanitize" = OFF ]; then
  checker=$(ldconfig -p | awk '/libc_malloc_debug\.so\.0/ { print $NF; exit }')
  if [ -z "$checker" ]; then
    echo "fuzz.sh: glibc's libc_malloc_debug.so.0 is missing" >&2
    exit 2
  fi
  export ORB_FUZZ_PRELOAD="$checker"
  export GLIBC_TUNABLES=glibc.malloc.check=3:glibc.malloc.perturb=165
fi
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if [ -z "$seconds" ]; then
  cd "$build" && exec ctest --output-on-failure -j "$jobs" -L '^fuzz$'
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$root"/fuzz/*.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi
fuzz_one() {
  local target=$1 seconds=$2 root=$3 build=$4
  local artifacts="$build/artifacts/$target/" crashes=()
  mkdir -p "$artifacts" "$build/logs"
  [ -d "$root/fuzz/crashes/$target" ] && crashes=("$root/fuzz/crashes/$target")
  local dictionary=() name
  name=$(awk -v t="$target" '$1 == t { print $2 }' "$root/fuzz/dict/targets")
  [ -n "$name" ] && dictionary=(-dict="$root/fuzz/dict/$name")
  local run=()
  [ -n "${ORB_FUZZ_PRELOAD:-}" ] && run=(timeout -s KILL $((seconds + 60)) env LD_PRELOAD="$ORB_FUZZ_PRELOAD")
  if "${run[@]}" "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=100000 \
       -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 "${dictionary[@]}" \
       -artifact_prefix="$artifacts" -print_final_stats=1 \
       "$build/fuzz/corpus/$target" "${crashes[@]}" > "$build/logs/$target.log" 2>&1; then
    echo "fuzz_$target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$target.log" | awk '{print $2}') inputs, no fault"
  else
    echo "fuzz_$target: FAULT, see $build/logs/$target.log and $artifacts"
    return 1
  fi
}
export -f fuzz_one
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$@"' _ {} "$seconds" "$root" "$build"

# The CTest test bench.areas: every benchmark of the program belongs to one of
# the areas (a benchmark source's name), so each runs in the smoke test of
# its area.
#   cmake -D PROGRAM=<orb_bench> -D AREAS=<area|area|...> -P CheckAreas.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ListBenchmarks.cmake)
orb_list_benchmarks(${PROGRAM} names)
string(REPLACE "|" ";" areas "${AREAS}")
set(lost)
foreach(name IN LISTS names)
  string(REGEX REPLACE "/.*" "" area "${name}")
  if(NOT area IN_LIST areas)
    list(APPEND lost "${name}")
  endif()
endforeach()
if(lost)
  list(JOIN lost "\n  " lost)
  message(FATAL_ERROR "benchmarks outside every area (register them with BENCHMARK(...) "
    "or benchmark::RegisterBenchmark(...) in a source of bench/, see bench/support/BenchArea.h):\n  ${lost}")
endif()
list(LENGTH names count)
message(STATUS "${count} benchmarks, each in its area")

# The CTest test bench.areas-in-one-process: runs benchmarks of several areas
# in one process, as scripts/bench.sh runs them all, so that an area that
# leaves the process otherwise than it found it fails the area after it.
#   cmake -D PROGRAM=<orb_bench> -D AREAS=<area|area|...> -D FILTER=<filter>
#         -P AreasInOneProcess.cmake
# AREAS lists the areas in the order in which they must run (the program runs
# them in the order they are registered); FILTER chooses the benchmarks.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ListBenchmarks.cmake)
orb_list_benchmarks(${PROGRAM} names)
string(REPLACE "|" ";" wanted "${AREAS}")
set(order)
foreach(name IN LISTS names)
  string(REGEX REPLACE "/.*" "" area "${name}")
  if(area IN_LIST wanted AND NOT area IN_LIST order)
    list(APPEND order ${area})
  endif()
endforeach()
if(NOT order STREQUAL wanted)
  message(FATAL_ERROR "the areas run in the order ${order}, not ${wanted}: the test no longer "
    "runs each area after the one it follows here; name areas that do")
endif()
execute_process(COMMAND ${PROGRAM} "--benchmark_filter=${FILTER}" --benchmark_min_time=0.000001
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the areas failed in one process (${status})")
endif()

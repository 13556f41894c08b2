# Included by the CTest scripts of bench/support: the benchmarks of the
# program, in the order it runs them.
#   orb_list_benchmarks(<program> <out-var>)
function(orb_list_benchmarks program out)
  execute_process(COMMAND ${program} --benchmark_list_tests=true
    OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} --benchmark_list_tests failed (${status})")
  endif()
  string(REGEX REPLACE "\n$" "" listing "${listing}")
  string(REPLACE "\n" ";" names "${listing}")
  set(${out} ${names} PARENT_SCOPE)
endfunction()

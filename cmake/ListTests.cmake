# Run after each link of a test program: lists its test cases into OUTPUT, a
# CMake file setting ORB_TESTS to "Suite.Case" names in the program's order.
#   cmake -D PROGRAM=<test program> -D OUTPUT=<file> -P ListTests.cmake
# Listing starts no test; leak checks are off for this one run.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()

# Suite lines are "Suite." (typed and value-parametrised ones end in a
# "# ..." comment); case lines are indented. Comments may hold anything, so
# they go before the text is split into lines.
string(REPLACE ";" "" listing "${listing}")
string(REGEX REPLACE "[ ]*#[^\n]*" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(content "set(ORB_TESTS\n")
set(suite)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite ${CMAKE_MATCH_1})
  elseif(line MATCHES "^  ([^ ]+)$" AND suite)
    string(APPEND content "  \"${suite}.${CMAKE_MATCH_1}\"\n")
  endif()
endforeach()
string(APPEND content ")\n")

set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL content)
  file(WRITE ${OUTPUT} "${content}")
endif()

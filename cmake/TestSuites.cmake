# Read by CTest (through <program>_include.cmake) each time it runs: registers
# one test for each suite of a GoogleTest program, running the suite's cases in
# one process, and one test for each case of the suites that need a fresh
# process. The include file sets
#   ORB_TEST_PROGRAM       the program
#   ORB_TEST_NAME          its name, the first part of every test name
#   ORB_TEST_LISTING       the list of its cases, written after each link
#   ORB_TEST_LABELS        labels of the plain suites
#   ORB_TEST_GL_SUITES     TRUE: suites GL... are labelled gl, E2E... e2e (each
#                          on an X server of its own, ORB_TEST_OWN_DISPLAY),
#                          Long... long (serial; runs of many minutes that no
#                          stage of scripts/test.sh runs)
#   ORB_TEST_GL_SHUFFLE_SEED the seed of the one run of all GL suites in one
#                          process in shuffled order (label gl-shuffled)
#   ORB_TEST_FRESH_PROCESS suites whose cases each run in a process of their own
#   ORB_TEST_COSTS         suite, seconds, suite, seconds...: the COST of the
#                          suites that run for minutes (started first)
#   ORB_TEST_ENVIRONMENT   environment of every test
#   ORB_TEST_LEAK_SUPPRESSIONS the leak checker's rules for what X11, Mesa and
#                          SDL keep (scripts/lsan-gl.supp), added to the
#                          sanitizer options of the tests that open a window
#   ORB_TEST_OWN_DISPLAY   scripts/own-display.sh, which runs an e2e suite on a
#                          fresh Xvfb of its own
if(NOT EXISTS "${ORB_TEST_LISTING}")
  # Not built yet: a test that fails and says so.
  add_test(${ORB_TEST_NAME}_NOT_BUILT ${ORB_TEST_NAME}_NOT_BUILT)
  return()
endif()
include("${ORB_TEST_LISTING}")

function(orb_register test_name filter suite)
  set(labels "${ORB_TEST_LABELS}")
  set(serial FALSE)
  set(launcher)
  if(ORB_TEST_GL_SUITES AND suite MATCHES "^GL")
    set(labels gl)
  elseif(ORB_TEST_GL_SUITES AND suite MATCHES "^E2E")
    # Each on a screen of its own: e2e suites may run side by side.
    set(labels e2e)
    set(launcher "${ORB_TEST_OWN_DISPLAY}")
  elseif(ORB_TEST_GL_SUITES AND suite MATCHES "^Long")
    set(labels long)
    set(serial TRUE)
  endif()
  add_test("${test_name}" ${launcher} "${ORB_TEST_PROGRAM}" "--gtest_filter=${filter}")
  set_tests_properties("${test_name}" PROPERTIES LABELS "${labels}" RUN_SERIAL ${serial}
                       ENVIRONMENT "${ORB_TEST_ENVIRONMENT}")
  list(FIND ORB_TEST_COSTS "${suite}" at)
  if(at GREATER -1)
    math(EXPR at "${at} + 1")
    list(GET ORB_TEST_COSTS ${at} cost)
    set_tests_properties("${test_name}" PROPERTIES COST ${cost})
  endif()
  if(labels MATCHES "^(gl|e2e|long)$")
    orb_window_environment("${test_name}")
  endif()
endfunction()

# A process that opens a window needs, under the sanitizers, the leak rules
# for what the X11 client library, Mesa and SDL keep for the life of the
# process, and the leak checker must not walk the thread-local blocks of the
# driver Mesa loads (see scripts/test.sh): added to whatever options the
# caller set, so that a plain ctest run under xvfb-run passes as well.
function(orb_window_environment test_name)
  set_tests_properties("${test_name}" PROPERTIES ENVIRONMENT_MODIFICATION
    "LSAN_OPTIONS=string_append::suppressions=${ORB_TEST_LEAK_SUPPRESSIONS};ASAN_OPTIONS=string_append::intercept_tls_get_addr=0")
endfunction()

set(previous)
foreach(test IN LISTS ORB_TESTS)
  string(FIND "${test}" "." dot)
  string(SUBSTRING "${test}" 0 ${dot} suite)
  list(FIND ORB_TEST_FRESH_PROCESS "${suite}" fresh)
  if(fresh GREATER -1)
    orb_register("${ORB_TEST_NAME}.${test}" "${test}" "${suite}")
  elseif(NOT suite STREQUAL previous)
    orb_register("${ORB_TEST_NAME}.${suite}" "${suite}.*" "${suite}")
  endif()
  set(previous "${suite}")
endforeach()

# The GL suites share one OpenGL context per process; one run of them all in
# shuffled order with a fixed seed shows a case that relies on what another
# left behind (each suite in a process of its own would hide it).
set(gl_suites)
if(ORB_TEST_GL_SUITES)
  foreach(test IN LISTS ORB_TESTS)
    if(test MATCHES "^GL")
      set(gl_suites TRUE)
      break()
    endif()
  endforeach()
endif()
if(gl_suites)
  set(test_name "${ORB_TEST_NAME}.GL-shuffled-seed-${ORB_TEST_GL_SHUFFLE_SEED}")
  # Suites that need a fresh process per case stay out.
  set(filter "GL*")
  set(separator ":-")
  foreach(suite IN LISTS ORB_TEST_FRESH_PROCESS)
    if(suite MATCHES "^GL")
      string(APPEND filter "${separator}${suite}.*")
      set(separator ":")
    endif()
  endforeach()
  add_test("${test_name}" "${ORB_TEST_PROGRAM}" "--gtest_filter=${filter}" "--gtest_shuffle"
           "--gtest_random_seed=${ORB_TEST_GL_SHUFFLE_SEED}")
  set_tests_properties("${test_name}" PROPERTIES LABELS gl-shuffled ENVIRONMENT "${ORB_TEST_ENVIRONMENT}")
  orb_window_environment("${test_name}")
endif()

# Compiler settings shared by every target of the project.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER "${CMAKE_COMMAND};-E;env;CCACHE_BASEDIR=${CMAKE_SOURCE_DIR};CCACHE_NOHASHDIR=1;${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_C_COMPILER_LAUNCHER}")
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Generation must stay deterministic for a seed: never relax floating point.
add_compile_options(-fno-fast-math)

if(ORB_SANITIZE AND ORB_TSAN)
  message(FATAL_ERROR "ORB_SANITIZE and ORB_TSAN cannot be combined")
endif()
if(ORB_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ORB_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# orb_add_test_executable(<name> <library> <label>... SOURCES <files>)
# One GoogleTest executable per library; every test case is registered with CTest.
# With GL_SUITES, test suites whose names begin with "GL" need a display and
# are labelled gl (scripts/test.sh runs them under xvfb-run, in parallel);
# suites beginning with "E2E" drive a whole window with real input or
# screenshots, are labelled e2e and run one at a time, because windows of
# parallel tests would overlap on the one screen. The others keep LABELS.
function(orb_add_tests name lib)
  cmake_parse_arguments(T "GL_SUITES" "" "LABELS;SOURCES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${lib} GTest::gtest GTest::gtest_main)
  set(env "ORB_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  if(T_GL_SUITES)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-GL*:E2E*"
      PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "GL*"
      PROPERTIES LABELS "gl" ENVIRONMENT "${env}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "E2E*"
      PROPERTIES LABELS "e2e" RUN_SERIAL TRUE ENVIRONMENT "${env}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}")
  endif()
endfunction()

# orb_add_library(<name> SOURCES <files>)
# Builds <name>_static and an interface target <name> that links it whole-archive,
# so that classes registering themselves from static initialisers are never
# dropped by the linker. Consumers link <name>.
function(orb_add_library name)
  cmake_parse_arguments(L "" "" "SOURCES" ${ARGN})
  add_library(${name}_static STATIC ${L_SOURCES})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_static>")
endfunction()

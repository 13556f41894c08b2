# Compiler settings shared by every target of the project.

set(ORB_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# ccache, when installed and no other launcher was chosen. The base directory
# makes the paths on the command line relative and the folder is left out of
# the hash, so a fresh clone in another folder reuses the objects of the first
# (sources are named relative to the build folder, and no definition carries a
# path of the clone: see orb_test_path below).
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER "${CMAKE_COMMAND};-E;env;CCACHE_BASEDIR=${CMAKE_SOURCE_DIR};CCACHE_NOHASHDIR=1;${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_C_COMPILER_LAUNCHER}")
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Generation must stay deterministic for a seed with any build on any
# processor: never relax floating point, and never fuse a multiply and an add
# into one instruction (clang contracts inside expressions by default, and a
# build for a processor with fused multiply-add would give another world).
add_compile_options(-fno-fast-math -ffp-contract=off)

if(ORB_SANITIZE AND ORB_TSAN)
  message(FATAL_ERROR "ORB_SANITIZE and ORB_TSAN cannot be combined")
endif()
if(ORB_SANITIZE)
  # Without the undefined-behaviour sanitizer's null and alignment checks:
  # together they keep about half of its records (the check sites' source
  # locations, each padded by the address sanitizer), which every test
  # process touches when it starts and the leak checker scans when it ends,
  # and cost about a sixth of a sanitizer build's compile time. A null
  # pointer read or written still stops the program with the address
  # sanitizer's report and stack, and x86-64 reads unaligned data.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=null,alignment -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Sanitizer programs are linked at a fixed address (-no-pie): every check of
  # the undefined-behaviour sanitizer keeps a pointer to its source location,
  # which a position-independent program relocates when it starts (2.2 million
  # relocations in the scene manager's test program: 26,000 page faults and
  # 0.14 s of system time per process, before any test runs; half of it
  # without). The test command starts about 900 such processes.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
if(ORB_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# A sanitizer build keeps line tables only (-g1): all a sanitizer's stack
# needs; full debug information makes a library file 15-45 % dearer to compile
# and every link slower. ORB_FULL_DEBUG_INFO=ON keeps the build type's -g for a
# debugger.
option(ORB_FULL_DEBUG_INFO "Full debug information in sanitizer builds" OFF)
if((ORB_SANITIZE OR ORB_TSAN) AND NOT ORB_FULL_DEBUG_INFO)
  add_compile_options(-g1)
endif()

# Library code in a sanitizer build is optimised with -Og: the sanitizers'
# checks are the same at every level (none is left out at -Og, object-size
# included), it is a third cheaper to compile than -O1 and half as dear as
# the build type's -O2, and the tests run about as fast. ORB_LIBRARY_CODE_FLAGS
# (a list, may be empty) chooses otherwise; other builds keep the build
# type's flags (the optimised build, scripts/test.sh --plain, compiles the
# libraries at -O2 and shows what optimisation finds).
if(NOT DEFINED ORB_LIBRARY_CODE_FLAGS)
  if(ORB_SANITIZE OR ORB_TSAN)
    set(ORB_LIBRARY_CODE_FLAGS -Og)
  else()
    set(ORB_LIBRARY_CODE_FLAGS)
  endif()
endif()

# Linking: lld, else gold, when the compiler can use them. A test build links
# some thirty programs against whole libraries; GNU ld takes about twice as
# long. ORB_LINKER chooses another (or "default").
if(NOT DEFINED ORB_LINKER)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld ORB_LINKER_LLD)
  check_linker_flag(CXX -fuse-ld=gold ORB_LINKER_GOLD)
  if(ORB_LINKER_LLD)
    set(ORB_LINKER lld)
  elseif(ORB_LINKER_GOLD)
    set(ORB_LINKER gold)
  else()
    set(ORB_LINKER default)
  endif()
endif()
if(NOT ORB_LINKER STREQUAL "default")
  add_link_options(-fuse-ld=${ORB_LINKER})
endif()

# Code whose own speed does not matter: the test programs, the fuzz replays
# and the benchmarks when they only run as a smoke test. In the sanitizer
# build it is compiled without optimisation (-O0 -g1): with the sanitizers'
# checks, GCC's optimising passes (even -Og's) are most of a test group's
# cost, and the checks are the same (see docs/testing.md, "Build and test
# budget"); the libraries keep ORB_LIBRARY_CODE_FLAGS above, so the tests
# run about a fifth to a quarter slower, not more. The ThreadSanitizer build
# keeps -Og. Other builds use the build type's flags everywhere.
# Set ORB_CHEAP_CODE_FLAGS (a list, may be empty) to choose otherwise.
# In the AddressSanitizer build with GCC the cheap code also makes each of
# ASan's checks a call into the runtime instead of inline code
# (asan-instrumentation-with-call-threshold=0): the same checks, a smaller
# function for the register allocator; a test group of the game compiles
# 4-8 % cheaper, and test code is seldom hot.
if(NOT DEFINED ORB_CHEAP_CODE_FLAGS)
  if(ORB_SANITIZE)
    set(ORB_CHEAP_CODE_FLAGS -O0 -g1)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      list(APPEND ORB_CHEAP_CODE_FLAGS --param=asan-instrumentation-with-call-threshold=0)
    endif()
  elseif(ORB_TSAN)
    set(ORB_CHEAP_CODE_FLAGS -Og -g1)
  else()
    set(ORB_CHEAP_CODE_FLAGS)
  endif()
endif()
function(orb_cheap_code target)
  target_compile_options(${target} PRIVATE ${ORB_CHEAP_CODE_FLAGS})
endfunction()

# Sources are compiled in groups (one translation unit for up to a batch of
# files), so the headers, GoogleTest and their inline code are parsed and
# generated once per group instead of once per file. ORB_UNITY=OFF compiles
# every file on its own (scripts/test.sh --plain: that build shows a missing
# include). A file leaves its group with the source property
# SKIP_UNITY_BUILD_INCLUSION (set before the target is made); files with their
# own definitions or options and files that include X11 headers (their macros
# None, Bool, Status) are always compiled alone.
#
# Test sources (orb_unity_sources) are grouped by program (in sorted order,
# so a group holds neighbouring folders), in groups of up to ORB_UNITY_BATCH;
# the users of the hash containers form groups of their own
# (orb_group_hash_users). Each file of a group is wrapped in a namespace of its own,
# so its file-local names stay its own; what still crosses from one file to
# the next are macros. The files of support/ folders (which define what a
# header declares for the other files) are compiled alone. A test file that
# declares a C global itself writes `extern "C"` (extern "C" char** environ;),
# so the declaration names the same object inside the group's namespace.
#
# Library sources (orb_add_library) are grouped by area, the first folder
# below the library (all of shader/ together), in groups of up to
# ORB_UNITY_LIBRARY_BATCH, and are included as they are: they define the
# library's names, so no namespace can wrap them. Their file-local names
# (anonymous namespaces, static functions and constants) therefore share the
# group: two files of an area must not give a file-local helper the same
# name, or one of them leaves the group (SKIP_UNITY_BUILD_INCLUSION). The
# macros a file defines are undefined after it. A new file joins its area's
# groups by its sorted place; only that area's groups change.
option(ORB_UNITY "Compile test and library sources in groups" ON)
set(ORB_UNITY_BATCH 32 CACHE STRING "Test sources in one group")
set(ORB_UNITY_LIBRARY_BATCH 16 CACHE STRING "Library sources in one group")

# orb_unity_sources(<out-var> <target> <sources>...)
# The test sources of a program are split into groups of near-equal size. A
# group file (written by UnityGroup.cmake whenever a member changes) includes
# each member inside a namespace of its own, by a path relative to itself, so
# it reads the same in every clone (ccache hits from another folder).
function(orb_unity_sources out target)
  orb_group_sources(result ${target} TESTS ${ARGN})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# orb_group_sources(<out-var> <target> TESTS|LIBRARY|BENCH|FUZZ <sources>...)
# BENCH and FUZZ: the sources of the one benchmark program and of the one
# fuzz replay program, grouped as test sources (ORB_UNITY_BATCH), each in a
# namespace named after it; a benchmark source with ORB_BENCH_AREA set to its
# name, a fuzz target with its entry points renamed after it (see
# UnityGroup.cmake). Every one of them is in a group file, alone ones (and
# all with ORB_UNITY=OFF) in a group of their own.
function(orb_group_sources out target kind)
  set(sources)
  foreach(src IN LISTS ARGN)
    get_filename_component(src ${src} ABSOLUTE)
    list(APPEND sources ${src})
  endforeach()
  list(SORT sources)
  # Benchmark and fuzz sources are always wrapped (their names and namespace
  # come from the group file); without grouping, each in a group of its own.
  set(wrapped OFF)
  if(kind STREQUAL "BENCH" OR kind STREQUAL "FUZZ")
    set(wrapped ON)
  endif()
  if(wrapped)
    if(ORB_UNITY)
      set(batch ${ORB_UNITY_BATCH})
    else()
      set(batch 1)
    endif()
  elseif(NOT ORB_UNITY)
    set(${out} ${sources} PARENT_SCOPE)
    return()
  elseif(kind STREQUAL "LIBRARY")
    set(batch ${ORB_UNITY_LIBRARY_BATCH})
  else()
    set(batch ${ORB_UNITY_BATCH})
  endif()
  set(group_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_groups)
  set(result)
  set(folders)
  foreach(src IN LISTS sources)
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(defs ${src} COMPILE_DEFINITIONS)
    get_source_file_property(opts ${src} COMPILE_OPTIONS)
    # The X11 headers define macros such as None, Bool and Status that would
    # reach the files after them.
    file(STRINGS ${src} x11 REGEX "^[ \t]*#[ \t]*include[ \t]*<(X11/|SDL_syswm)")
    set(alone OFF)
    if(skip OR defs OR opts OR x11 OR NOT src MATCHES "\\.(cpp|cc|cxx)$"
       OR (kind STREQUAL "TESTS" AND src MATCHES "/support/[^/]*$"))
      set(alone ON)
    endif()
    file(RELATIVE_PATH key ${CMAKE_CURRENT_SOURCE_DIR} ${src})
    get_source_file_property(own_key ${src} ORB_UNITY_GROUP)
    if(alone AND wrapped)
      # A group of its own.
      get_filename_component(key ${src} NAME_WE)
      set(key alone_${key})
    elseif(alone)
      list(APPEND result ${src})
      continue()
    elseif(kind STREQUAL "LIBRARY")
      # The area: the first folder below the library.
      if(key MATCHES "^([^/]+)/")
        set(key ${CMAKE_MATCH_1})
      else()
        set(key top)
      endif()
    elseif(kind STREQUAL "TESTS")
      # The whole program's tests in one run of groups (sorted by path, so a
      # group holds neighbouring folders): small folders share a group.
      if(key MATCHES "^([^/]+)/")
        set(key ${CMAKE_MATCH_1})
      else()
        set(key top)
      endif()
    else()
      get_filename_component(key ${key} DIRECTORY)
    endif()
    if(own_key)
      set(key ${own_key})
    endif()
    string(REGEX REPLACE "[^A-Za-z0-9]+" "_" key "${key}")
    if(key STREQUAL "")
      set(key top)
    endif()
    if(NOT key IN_LIST folders)
      list(APPEND folders ${key})
      set(members_${key})
    endif()
    list(APPEND members_${key} ${src})
  endforeach()
  foreach(key IN LISTS folders)
    list(LENGTH members_${key} n)
    # groups = ceil(n / batch), then each takes ceil(rest / groups left).
    math(EXPR groups "(${n} + ${batch} - 1) / ${batch}")
    set(index 0)
    set(rest ${members_${key}})
    while(groups GREATER 0)
      list(LENGTH rest left)
      math(EXPR take "(${left} + ${groups} - 1) / ${groups}")
      list(SUBLIST rest 0 ${take} members)
      if(take LESS left)
        list(SUBLIST rest ${take} -1 rest)
      else()
        set(rest)
      endif()
      math(EXPR index "${index} + 1")
      math(EXPR groups "${groups} - 1")
      if(take EQUAL 1 AND NOT wrapped)
        list(APPEND result ${members})
        continue()
      endif()
      set(group ${group_dir}/${key}_${index}.cpp)
      string(REPLACE ";" "|" joined "${members}")
      add_custom_command(OUTPUT ${group}
        COMMAND ${CMAKE_COMMAND} -D GROUP=${group} -D KIND=${kind} -D MEMBERS=${joined}
                -P ${ORB_CMAKE_DIR}/UnityGroup.cmake
        DEPENDS ${members} ${ORB_CMAKE_DIR}/UnityGroup.cmake
        COMMENT "Grouping ${key}_${index} of ${target}"
        VERBATIM)
      list(APPEND result ${group})
    endwhile()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# orb_group_hash_users(<sources>...)
# The test, benchmark and fuzz sources that include the containers' hash headers
# (directly, through the voxel headers or fuzz/FuzzVoxelStorage.h) form groups of their own (source
# property ORB_UNITY_GROUP, which names the groups a source joins): the class
# template CCheckHash of containers/Hash.h has the name of the viewer's class
# (viewer/CheckHash.h) that most other sources include.
function(orb_group_hash_users)
  foreach(src IN LISTS ARGN)
    file(STRINGS ${src} uses REGEX
      "^[ \t]*#[ \t]*include[ \t]*\"(voxel/|FuzzVoxelStorage\\.h|containers/(Hash|PropertyElement|MultiLevelHashTable)\\.h)")
    if(uses)
      set_source_files_properties(${src} PROPERTIES ORB_UNITY_GROUP hash_users)
    endif()
  endforeach()
endfunction()

# The seed of the one shuffled run of all GL suites of a program (see
# orb_add_tests); its CTest test is named after it.
set(ORB_GL_SHUFFLE_SEED 2 CACHE STRING "Seed of the shuffled run of the GL suites of each test program")

# orb_add_tests(<name> <library> [GL_SUITES] [TEST_SUPPORT base]
#               [LABELS <labels>] [FRESH_PROCESS <suites>]
#               [COSTS <suite> <seconds>...] SOURCES <files>)
# One GoogleTest executable per library. Each test suite is a CTest test that
# runs the suite's cases in one process (--gtest_filter=Suite.*); the suites
# named in FRESH_PROCESS run every case in a process of its own. The list of
# suites is read from the program after each link (see TestSuites.cmake).
# With GL_SUITES, test suites whose names begin with "GL" need a display and
# are labelled gl (scripts/test.sh runs them under xvfb-run, in parallel),
# and all of them run once more in one process in shuffled order with the
# fixed seed ORB_GL_SHUFFLE_SEED (the test <name>.GL-shuffled-seed-<seed>,
# label gl-shuffled), so that a case relying on what another left in the
# one OpenGL context shows;
# suites beginning with "E2E" drive a whole window with real input or
# screenshots, are labelled e2e and run each on an X server of its own
# (scripts/own-display.sh), so that two of them may run at once without
# their windows meeting on one screen. The others keep LABELS.
# COSTS gives the suites that run for minutes their CTest COST (about their
# seconds on two cores), so that a parallel run with no timings of its own
# yet (a fresh clone) starts them first instead of last, where one of them
# alone would decide the end of the run; CTest's own timings take over
# after the first run.
# Every test program links the shared test support orb_test_support
# (libs/testsupport). TEST_SUPPORT base links only its part on orb_base,
# orb_test_support_base (temporary folders, log and box capture, processes,
# the hand clock): for the programs of the libraries below orb_app, into
# whose every test process the whole support would load the graphics and
# application libraries with their shared libraries (60 ms more per process
# under the sanitizers). Every test program is told ORB_SOURCE_ROOT and, with
# tools/, ORB_GAME_DIR (see orb_test_path).
function(orb_add_tests name lib)
  cmake_parse_arguments(T "GL_SUITES" "TEST_SUPPORT" "LABELS;SOURCES;FRESH_PROCESS;COSTS" ${ARGN})
  if(DEFINED T_TEST_SUPPORT AND NOT T_TEST_SUPPORT STREQUAL "base")
    message(FATAL_ERROR "orb_add_tests(${name}): TEST_SUPPORT takes only \"base\"")
  endif()
  # A program's tests are grouped across its folders: the users of the hash
  # containers apart (see orb_group_hash_users).
  orb_group_hash_users(${T_SOURCES})
  orb_unity_sources(sources ${name} ${T_SOURCES})
  set(paths ${CMAKE_CURRENT_BINARY_DIR}/${name}_paths.cpp)
  set_source_files_properties(${paths} PROPERTIES GENERATED TRUE)
  add_executable(${name} ${sources} ${paths})
  target_link_libraries(${name} PRIVATE ${lib} GTest::gtest GTest::gtest_main)
  # Linked by name: libs/testsupport comes after the libraries it links,
  # whose own test programs are made before it (CMake resolves the names when
  # it generates the build).
  if(T_TEST_SUPPORT STREQUAL "base")
    target_link_libraries(${name} PRIVATE orb_test_support_base)
  else()
    target_link_libraries(${name} PRIVATE orb_test_support)
  endif()
  orb_cheap_code(${name})
  if(ORB_UNITY)
    # Fixtures in a member's anonymous namespace are bases of test classes in
    # the member's named namespace: harmless here, where GCC warns.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_compile_options(${name} PRIVATE "SHELL:-include ${ORB_CMAKE_DIR}/TestPaths.h")
  orb_test_path(${name} ORB_SOURCE_ROOT "${PROJECT_SOURCE_DIR}")
  if(DEFINED ORB_GAME_DIR)
    orb_test_path(${name} ORB_GAME_DIR "${ORB_GAME_DIR}")
  endif()
  # Written once every folder has added its paths (the arguments of a deferred
  # call are read when it runs, hence the values written into the call).
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL orb_write_test_paths [[${name}]] [[${paths}]])")

  # After each link the program lists its tests into <name>.tests; CTest reads
  # that list through <name>_include.cmake whenever it runs.
  set(listing ${CMAKE_CURRENT_BINARY_DIR}/${name}.tests)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${name}> -D OUTPUT=${listing}
            -P ${ORB_CMAKE_DIR}/ListTests.cmake
    VERBATIM)
  string(REPLACE ";" "\\;" labels "${T_LABELS}")
  string(REPLACE ";" "\\;" fresh "${T_FRESH_PROCESS}")
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(GENERATE OUTPUT ${include} CONTENT
"set(ORB_TEST_PROGRAM [==[$<TARGET_FILE:${name}>]==])
set(ORB_TEST_NAME ${name})
set(ORB_TEST_LISTING [==[${listing}]==])
set(ORB_TEST_LABELS \"${labels}\")
set(ORB_TEST_GL_SUITES ${T_GL_SUITES})
set(ORB_TEST_GL_SHUFFLE_SEED ${ORB_GL_SHUFFLE_SEED})
set(ORB_TEST_FRESH_PROCESS \"${fresh}\")
set(ORB_TEST_COSTS \"${T_COSTS}\")
set(ORB_TEST_ENVIRONMENT [==[ORB_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data]==])
set(ORB_TEST_LEAK_SUPPRESSIONS [==[${CMAKE_SOURCE_DIR}/scripts/lsan-gl.supp]==])
set(ORB_TEST_OWN_DISPLAY [==[${CMAKE_SOURCE_DIR}/scripts/own-display.sh]==])
include([==[${ORB_CMAKE_DIR}/TestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# orb_test_path(<test target> <NAME> <path>)
# Tells the tests of a program a folder or file of the build or the source
# tree: the macro NAME (tests may ask #ifdef NAME) stands for the path as a
# const char*. Its value lives only in <program>_paths.cpp, which the build
# writes; every other test source reads the same in every clone, so ccache
# serves a fresh clone in another folder. Callable from any folder; the path
# may be a generator expression ($<TARGET_FILE:...>).
function(orb_test_path target name path)
  target_compile_definitions(${target} PRIVATE "${name}=orbTestPath(\"${name}\")")
  set_property(TARGET ${target} APPEND PROPERTY ORB_TEST_PATHS "${name}" "${path}")
endfunction()

function(orb_write_test_paths target file)
  get_target_property(paths ${target} ORB_TEST_PATHS)
  set(code "")
  while(paths)
    list(POP_FRONT paths name path)
    string(APPEND code "    if (std::strcmp(name, \"${name}\") == 0)\n        return R\"orbpath(${path})orbpath\";\n")
  endwhile()
  file(GENERATE OUTPUT ${file} CONTENT
"// Generated by CMake: the paths the tests of ${target} are told (cmake/TestPaths.h).
#include <cstring>

const char* orbTestPath(const char* name)
{
${code}    return \"\";
}
")
endfunction()

# orb_add_library(<name> SOURCES <files> [COMPILE_ALONE <files>])
# Builds <name>_static and an interface target <name> that links it whole-archive,
# so that classes registering themselves from static initialisers are never
# dropped by the linker. Consumers link <name>. The sources are compiled in
# groups by area (see orb_group_sources); COMPILE_ALONE names the files (paths
# relative to the library's folder) that are compiled on their own, because a
# file-local name of theirs is also a file-local name of another file of
# their area; a name ending in "/" names every file below that folder.
function(orb_add_library name)
  cmake_parse_arguments(L "" "" "SOURCES;COMPILE_ALONE" ${ARGN})
  foreach(alone IN LISTS L_COMPILE_ALONE)
    if(alone MATCHES "/$")
      foreach(src IN LISTS L_SOURCES)
        get_filename_component(src ${src} ABSOLUTE)
        if(src MATCHES "^${CMAKE_CURRENT_SOURCE_DIR}/${alone}")
          set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
    else()
      set_source_files_properties(${alone} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  orb_group_sources(sources ${name} LIBRARY ${L_SOURCES})
  add_library(${name}_static STATIC ${sources})
  target_compile_options(${name}_static PRIVATE ${ORB_LIBRARY_CODE_FLAGS})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_static>")
endfunction()

# The CTest test bench.copied-program: the benchmark program copied out of
# its build tree (as the "before" program of a comparison is kept) still
# finds the game folder of the tree it was built in, so the new world's
# start-up and the teleport copy the seed world as they do in the tree.
#   cmake -D PROGRAM=<orb_bench> -D FOLDER=<scratch folder> -D FILTER=<filter>
#         -P CopiedProgram.cmake
# FOLDER is emptied and gets the copy two folders down, where no game folder
# lies beside it.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${FOLDER})
set(copy ${FOLDER}/kept/before)
file(MAKE_DIRECTORY ${copy})
get_filename_component(name ${PROGRAM} NAME)
# A hard link is a copy as far as the program can tell (its path is the
# link's); a plain copy where the file system has none.
file(CREATE_LINK ${PROGRAM} ${copy}/${name} RESULT linked)
if(NOT linked EQUAL 0)
  file(COPY ${PROGRAM} DESTINATION ${copy})
endif()
execute_process(COMMAND ${copy}/${name} "--benchmark_filter=${FILTER}" --benchmark_min_time=0.000001
  WORKING_DIRECTORY ${copy} RESULT_VARIABLE status)
file(REMOVE_RECURSE ${FOLDER})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the copied program failed (${status})")
endif()

// Included first in every test source (by cmake/Toolchain.cmake): the paths
// of the build and the source tree that tests are told by name. A name such as
// ORB_GAME_DIR is a macro standing for orbTestPath("ORB_GAME_DIR"); the values
// live in one source file the build writes for each test program, so no other
// test source depends on the folder of the clone.
#pragma once

const char* orbTestPath(const char* name);

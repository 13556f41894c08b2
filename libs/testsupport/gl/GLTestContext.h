// The base fixture of tests that draw through a real OpenGL context (the
// window of gl/GLTestWindow.h). Suites that use it are named GL... so CTest
// labels them gl and runs them on a display. Without a display they fail;
// they never skip.
#pragma once

#include <gtest/gtest.h>

#include "gl/GLTestWindow.h"

namespace testsupport {

// Opens the context, clears pending errors, puts the context into one known
// state (resetGLTestState) and clears the seam's call counts before each
// test, and fails the test on any OpenGL error after it.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Fails the current test with every pending OpenGL error.
    void expectNoGLError(const char* where = "");
};

} // namespace testsupport

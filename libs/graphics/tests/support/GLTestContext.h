// A real OpenGL context for the tests of the OpenGL back end: one SDL window
// per test process (Mesa's software rasteriser under Xvfb in CI). Suites that
// use it are named GL... so CTest labels them gl. Without a display they
// fail; they never skip.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace gtest_support {

// The drawable size of the test window (the canvas's default drawable size).
constexpr int kGLTestWidth = 960;
constexpr int kGLTestHeight = 720;

// Opens the window and its compatibility context on the first call and
// initialises GLEW; later calls return at once. Returns an empty string on
// success, else what failed.
std::string openGLTestContext();

// Base fixture: opens the context, clears pending errors and call counts
// before each test, and fails the test on any OpenGL error after it.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Fails the current test with every pending OpenGL error.
    void expectNoGLError(const char* where = "");
};

} // namespace gtest_support

/*
 * Gives each GL test the same starting state and turns leftover OpenGL errors into test failures.
 */
#include "gl/GLTestContext.h"

#include "gl/GLApi.h"

namespace testsupport {

void GLTest::SetUp()
{
    const std::string error = openGLTestContext();
    ASSERT_EQ(error, "") << "no OpenGL context (is a display running?)";
    // Drops older errors, so those taken below come from the reset.
    orb::gl::takeGLErrors();
    resetGLTestState();
    for (const std::string& e : orb::gl::takeGLErrors())
        ADD_FAILURE() << "OpenGL error while resetting the state: " << e;
    orb::gl::resetGLCallCounts();
}

void GLTest::TearDown()
{
    // GoogleTest calls TearDown even after SetUp failed, possibly without a context.
    if (openGLTestContext().empty())
        expectNoGLError("after the test");
}

void GLTest::expectNoGLError(const char* where)
{
    for (const std::string& e : orb::gl::takeGLErrors())
        ADD_FAILURE() << "OpenGL error " << where << ": " << e;
}

} // namespace testsupport

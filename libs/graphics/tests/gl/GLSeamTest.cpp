// The call seam counts per name and per draw call, and the test context is a
// real compatibility context.
#include "gl/GLApi.h"
#include "gl/GLTestContext.h"

using testsupport::GLTest;
using orb::gl::GLCallCounter;

namespace {

class GLSeam : public GLTest {};

TEST_F(GLSeam, CountsCallsByNameAndDrawCalls)
{
    GLCallCounter counter;
    GLint viewport[4] = {};
    ORB_GL(glGetIntegerv)(GL_VIEWPORT, viewport);
    ORB_GL(glGetIntegerv)(GL_VIEWPORT, viewport);
    ORB_GL(glClearColor)(0, 0, 0, 1);
    EXPECT_EQ(counter.calls("glGetIntegerv"), 2u);
    EXPECT_EQ(counter.calls("glClearColor"), 1u);
    EXPECT_EQ(counter.calls(), 3u);
    EXPECT_EQ(counter.drawCalls(), 0u);
    EXPECT_EQ(viewport[2], testsupport::kGLTestWidth);
    EXPECT_EQ(viewport[3], testsupport::kGLTestHeight);

    const float triangle[] = {-1, -1, 1, -1, 0, 1};
    ORB_GL(glEnableClientState)(GL_VERTEX_ARRAY);
    ORB_GL(glVertexPointer)(2, GL_FLOAT, 0, triangle);
    ORB_GL(glDrawArrays)(GL_TRIANGLES, 0, 3);
    ORB_GL(glDisableClientState)(GL_VERTEX_ARRAY);
    EXPECT_EQ(counter.drawCalls(), 1u);
}

// State changes are the calls that set the pipeline's state; queries,
// clears and draws are not.
TEST_F(GLSeam, CountsStateChanges)
{
    const uint64_t before = orb::gl::glStateChangeCount();
    GLint viewport[4] = {};
    ORB_GL(glGetIntegerv)(GL_VIEWPORT, viewport);
    ORB_GL(glEnable)(GL_DEPTH_TEST);
    ORB_GL(glDepthMask)(GL_TRUE);
    ORB_GL(glBindTexture)(GL_TEXTURE_2D, 0);
    ORB_GL(glClear)(GL_COLOR_BUFFER_BIT);
    ORB_GL(glDisable)(GL_DEPTH_TEST);
    EXPECT_EQ(orb::gl::glStateChangeCount() - before, 4u);
    for (const char* name : {"glUniform4fvARB", "glUseProgramObjectARB", "glBindFramebufferEXT", "glLoadMatrixf"})
        EXPECT_TRUE(orb::gl::isStateChangeCall(name)) << name;
    for (const char* name : {"glGetFloatv", "glTexImage2D", "glBufferDataARB", "glDrawArrays", "glFinish"})
        EXPECT_FALSE(orb::gl::isStateChangeCall(name)) << name;
}

TEST_F(GLSeam, ReportsAndClearsErrors)
{
    ORB_GL(glEnable)(0x1234); // not a capability
    const auto errors = orb::gl::takeGLErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "GL_INVALID_ENUM");
    EXPECT_TRUE(orb::gl::takeGLErrors().empty());
}

TEST_F(GLSeam, ContextIsCompatibilityProfile)
{
    // Fixed-function calls are accepted: no core profile.
    ORB_GL(glMatrixMode)(GL_MODELVIEW);
    ORB_GL(glLoadIdentity)();
    EXPECT_TRUE(orb::gl::takeGLErrors().empty());
    EXPECT_TRUE(GLEW_ARB_multitexture);
}

} // namespace

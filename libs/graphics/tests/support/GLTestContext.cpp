/*
 * Opens one shared OpenGL window for the test process and wraps each test in error checks. The
 * fixture's SetUp and TearDown both go through openGLTestContext, whose static result stores
 * success or failure, so a failed opening is reported to later tests without another try.
 */
#include "support/GLTestContext.h"

#include <SDL/SDL.h>

#include <chrono>
#include <thread>

#include "gl/GLApi.h"

namespace gtest_support {

std::string openGLTestContext()
{
    static std::string result = [] {
        // A display that is still starting (or busy accepting other test
        // processes) may refuse the first connection: try a few times.
        int attempt = 0;
        while (SDL_Init(SDL_INIT_VIDEO) != 0) {
            // Four failures wait 200, 400, 600 and 800 ms, 2 seconds in all; the fifth returns the
            // error.
            if (++attempt == 5)
                return std::string("SDL_Init: ") + SDL_GetError();
            std::this_thread::sleep_for(std::chrono::milliseconds(200 * attempt));
        }
        // These attributes must be set before SDL_SetVideoMode, which creates the context from
        // them.
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        if (!SDL_SetVideoMode(kGLTestWidth, kGLTestHeight, 32, SDL_OPENGL))
            return std::string("SDL_SetVideoMode: ") + SDL_GetError();
        const GLenum glew = glewInit();
        if (glew != GLEW_OK)
            return std::string("glewInit: ") + reinterpret_cast<const char*>(glewGetErrorString(glew));
        orb::gl::takeGLErrors(); // GLEW may leave GL_INVALID_ENUM behind
        return std::string();
    }();
    return result;
}

void GLTest::SetUp()
{
    const std::string error = openGLTestContext();
    ASSERT_EQ(error, "") << "no OpenGL context (is a display running?)";
    orb::gl::takeGLErrors();
    orb::gl::resetGLCallCounts();
}

void GLTest::TearDown()
{
    // gtest runs TearDown even after a fatal failure in SetUp, and without a context no OpenGL
    // call may be made.
    if (openGLTestContext().empty())
        expectNoGLError("after the test");
}

void GLTest::expectNoGLError(const char* where)
{
    for (const std::string& e : orb::gl::takeGLErrors())
        ADD_FAILURE() << "OpenGL error " << where << ": " << e;
}

} // namespace gtest_support

#include "gl/GLTestWindow.h"

#include <SDL/SDL.h>

#include <chrono>
#include <thread>

#include "core/QelOB.h"
#include "gl/GLApi.h"

namespace testsupport {

std::string openGLTestContext()
{
    static const std::string result = [] {
        int attempt = 0;
        while (SDL_Init(SDL_INIT_VIDEO) != 0) {
            if (++attempt == 5)
                return std::string("SDL_Init: ") + SDL_GetError();
            std::this_thread::sleep_for(std::chrono::milliseconds(200 * attempt));
        }
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        if (!SDL_SetVideoMode(kGLTestWidth, kGLTestHeight, 32, SDL_OPENGL))
            return std::string("SDL_SetVideoMode: ") + SDL_GetError();
        const GLenum glew = glewInit();
        if (glew != GLEW_OK)
            return std::string("glewInit: ") + reinterpret_cast<const char*>(glewGetErrorString(glew));
        orb::gl::takeGLErrors(); // GLEW may leave GL_INVALID_ENUM behind
        // The thread that owns the context is the one the GL checks expect.
        rememberMainThread();
        return std::string();
    }();
    return result;
}

} // namespace testsupport

#include "gl/GLTestWindow.h"

#include <SDL/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/QelOB.h"
#include "gl/ArrayStateCache.h"
#include "gl/FrameBuffer.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "resource/ResourceController.h"
#include "shader/GLSLProgram.h"

namespace testsupport {

namespace {

// The OpenGL back end's picture maker, registered before main as the game's
// platform registers it before its first picture. The back end's controller
// takes the maker registered when something first asks for it, for the
// whole process, and in a program that runs all its suites in one process a
// suite without a window (a HUD bridge, the client, a sky) may ask before
// the first OpenGL test opens the window: its pictures, software ones then,
// would draw black in every OpenGL test after it. The pictures of the
// suites without a window are then OpenGL pictures too, which keep their
// pixels in memory until first bound.
[[maybe_unused]] const bool kGLPictureMakerRegistered = [] {
    registerGLResourceCreator(qel_refptr<CGLCreator>(new CGLCreator()).get());
    return true;
}();

} // namespace

void keepGLDriverLoaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.ends_with("_dri.so"))
                static_cast<std::vector<std::string>*>(data)->emplace_back(name);
            return 0;
        },
        &drivers);
    // RTLD_NOLOAD: only a module that is loaded already, now marked never to
    // be unloaded. The handle is kept for the life of the process.
    for (const std::string& driver : drivers)
        dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

std::string openGLTestContext()
{
    // The first try's answer is kept: a display that refused it does not
    // come later, and every test asking again would wait for it once more.
    static std::string firstError;
    static bool tried = false;
    if (tried && (!firstError.empty() || SDL_GetVideoSurface()))
        return firstError;
    // Opened before and closed since (SDL_Quit: the game's own start-up and
    // shut-down do it): a new window, whose context starts from OpenGL's
    // defaults, and the back end's records are told so.
    const bool reopen = tried;
    tried = true;
    int attempt = 0;
    while (SDL_Init(SDL_INIT_VIDEO) != 0) {
        if (++attempt == 5 || reopen)
            return firstError = std::string("SDL_Init: ") + SDL_GetError();
        std::this_thread::sleep_for(std::chrono::milliseconds(200 * attempt));
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    if (!SDL_SetVideoMode(kGLTestWidth, kGLTestHeight, 32, SDL_OPENGL))
        return firstError = std::string("SDL_SetVideoMode: ") + SDL_GetError();
    const GLenum glew = glewInit();
    if (glew != GLEW_OK)
        return firstError = std::string("glewInit: ") + reinterpret_cast<const char*>(glewGetErrorString(glew));
    orb::gl::takeGLErrors(); // GLEW may leave GL_INVALID_ENUM behind
    // The thread that owns the context is the one the GL checks expect.
    rememberMainThread();
    // Whoever shuts SDL down later (the game's start-up registers SDL_Quit
    // to run at exit) closes the display, and Mesa would unload its driver
    // before the leak checker names the driver's allocations.
    keepGLDriverLoaded();
    if (reopen)
        resetGLTestState();
    return std::string();
}

namespace {

GLint integer(GLenum name)
{
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

void identity(GLenum mode)
{
    glMatrixMode(mode);
    glLoadIdentity();
}

} // namespace

void resetGLTestState()
{
    // Frame buffer, program and buffers, through the back end where it keeps
    // a record of them.
    CFrameBufferObject::unbind();
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    GLSLProgram::useNone();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);

    // Vertex arrays: the fixed-function ones of every texture-coordinate
    // unit, and the generic ones.
    for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY,
                         GL_FOG_COORDINATE_ARRAY, GL_INDEX_ARRAY, GL_EDGE_FLAG_ARRAY})
        glDisableClientState(array);
    const GLint coordUnits = integer(GL_MAX_TEXTURE_COORDS);
    for (GLint unit = coordUnits - 1; unit >= 0; --unit) {
        glClientActiveTexture(GLenum(GL_TEXTURE0 + unit));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    const GLint attributes = integer(GL_MAX_VERTEX_ATTRIBS);
    for (GLint i = 0; i < attributes; ++i)
        glDisableVertexAttribArray(GLuint(i));
    if (GLArrayStateCache::exists())
        GLArrayStateCache::instance().assumeDefaults();

    // Textures: nothing bound on any unit; on the fixed-function units no
    // target enabled, no coordinate generation, the modulating environment
    // and identity texture matrices.
    const GLint imageUnits = integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    const GLint fixedUnits = integer(GL_MAX_TEXTURE_UNITS);
    const GLint matrixUnits = std::max(fixedUnits, coordUnits);
    for (GLint unit = std::max(imageUnits, matrixUnits) - 1; unit >= 0; --unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        if (unit < imageUnits) {
            for (GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP,
                                  GL_TEXTURE_RECTANGLE_ARB})
                glBindTexture(target, 0);
        }
        if (unit < matrixUnits)
            identity(GL_TEXTURE);
        if (unit < fixedUnits) {
            for (GLenum target : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP,
                                  GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R,
                                  GL_TEXTURE_GEN_Q})
                glDisable(target);
            const GLfloat black[4] = {0, 0, 0, 0};
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, black);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PREVIOUS);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB, GL_CONSTANT);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_PREVIOUS);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_ALPHA, GL_CONSTANT);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_ALPHA, GL_SRC_ALPHA);
            glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 1.0f);
            glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
            glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, 0.0f);
        }
    }

    // Capabilities: all off but dithering.
    for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_SCISSOR_TEST, GL_CULL_FACE,
                       GL_LIGHTING, GL_COLOR_MATERIAL, GL_NORMALIZE, GL_RESCALE_NORMAL, GL_FOG, GL_COLOR_LOGIC_OP,
                       GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT, GL_POLYGON_SMOOTH,
                       GL_LINE_SMOOTH, GL_POINT_SMOOTH, GL_LINE_STIPPLE, GL_POLYGON_STIPPLE, GL_POINT_SPRITE,
                       GL_VERTEX_PROGRAM_POINT_SIZE, GL_VERTEX_PROGRAM_TWO_SIDE, GL_COLOR_SUM, GL_AUTO_NORMAL,
                       GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_ALPHA_TO_ONE, GL_SAMPLE_COVERAGE,
                       GL_TEXTURE_CUBE_MAP_SEAMLESS})
        glDisable(cap);
    glEnable(GL_DITHER);
    glEnable(GL_MULTISAMPLE);
    const GLint lights = integer(GL_MAX_LIGHTS);
    for (GLint i = 0; i < lights; ++i)
        glDisable(GLenum(GL_LIGHT0 + i));
    const GLint planes = integer(GL_MAX_CLIP_PLANES);
    for (GLint i = 0; i < planes; ++i)
        glDisable(GLenum(GL_CLIP_PLANE0 + i));

    // Functions and masks.
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    glBlendColor(0, 0, 0, 0);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDepthRange(0.0, 1.0);
    glClearDepth(1.0);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(~0u);
    glClearStencil(0);
    glAlphaFunc(GL_ALWAYS, 0.0f);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPolygonOffset(0.0f, 0.0f);
    glShadeModel(GL_SMOOTH);
    glPointSize(1.0f);
    glLineWidth(1.0f);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    if (glClampColorARB) {
        glClampColorARB(GL_CLAMP_VERTEX_COLOR_ARB, GL_TRUE);
        glClampColorARB(GL_CLAMP_FRAGMENT_COLOR_ARB, GL_FIXED_ONLY_ARB);
        glClampColorARB(GL_CLAMP_READ_COLOR_ARB, GL_FIXED_ONLY_ARB);
    }

    // Geometry on the whole window.
    glViewport(0, 0, kGLTestWidth, kGLTestHeight);
    glScissor(0, 0, kGLTestWidth, kGLTestHeight);
    identity(GL_PROJECTION);
    identity(GL_MODELVIEW);
    glColor4f(1, 1, 1, 1);
    glSecondaryColor3f(0, 0, 0);
    glNormal3f(0, 0, 1);
    glMultiTexCoord4f(GL_TEXTURE0, 0, 0, 0, 1);

    // Pixel transfer.
    for (GLenum store : {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_PACK_IMAGE_HEIGHT,
                         GL_PACK_SKIP_IMAGES, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS,
                         GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES})
        glPixelStorei(store, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);

    // Unit 0 active for both the server and the client.
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);

    // The window's pixels: a view that paints only where it has geometry
    // (the deferred shading without a sky) would otherwise show the last
    // test's frame around its own.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

std::array<int, 3> readWindowPixel(int x, int y)
{
    uint8_t p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, kGLTestHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

namespace {

bool isThreadCount(std::string_view text)
{
    return !text.empty() && text.size() <= 3 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::optional<std::string> playerRasteriserThreads(const char* benchmarkCount,
                                                   const std::optional<std::string>& callersCount)
{
    if (benchmarkCount && isThreadCount(benchmarkCount))
        return std::string(benchmarkCount);
    if (callersCount && isThreadCount(*callersCount))
        return *callersCount;
    return std::nullopt;
}

} // namespace testsupport

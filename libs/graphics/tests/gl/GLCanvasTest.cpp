// The OpenGL canvas on a real context: the capability probe and its stop,
// the construction log, viewport and scissor, draw modes, the clip-window
// stack, clears, occlusion queries and the read-back of frames.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <FreeImage.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bitmap/PixelFormat.h"
#include "bitmap/PixelImage.h"
#include "bitmap/QelBitmap.h"
#include "core/LogCapture.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLDriverStrings.h"
#include "gl/GLTestContext.h"
#include "gl/texture/GLBitmap.h"
#include "software/BinBitmap.h"
#include "system/TempFolder.h"

using testsupport::glInteger;
using testsupport::GLTest;
using testsupport::kGLTestHeight;
using testsupport::kGLTestWidth;
using testsupport::makeGLTestCanvas;
using orb::gl::GLCallCounter;

namespace {

// The pixel at (x, y) with y counted from the top of the drawable.
std::array<int, 4> pixelAt(int x, int y)
{
    // OpenGL counts rows from the bottom, so y = 0 reads row kGLTestHeight - 1. One RGBA pixel is
    // four bytes, so the pack alignment in force cannot pad or shift it.
    uint8_t p[4] = {};
    glReadPixels(x, kGLTestHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

// The smallest rectangle (left, top, right, bottom; right and bottom
// exclusive, top-left origin) holding every pixel whose red is above half.
CIntRect redBounds()
{
    std::vector<uint8_t> frame(size_t(kGLTestWidth) * kGLTestHeight * 4);
    // Rows are packed without padding so that the index arithmetic below holds for any width. The
    // alignment goes back to 4, OpenGL's default, because ReadScreenPacksOddRowsIntoTheBitmap
    // expects to find that value.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kGLTestWidth, kGLTestHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The rectangle starts inside out, with its minimum at the far corner and its maximum at zero,
    // so the first red pixel sets all four edges. A frame without red returns it unchanged, and
    // that matches none of the rectangles the tests expect.
    CIntRect r(kGLTestWidth, kGLTestHeight, 0, 0);
    for (int row = 0; row < kGLTestHeight; ++row)
        for (int x = 0; x < kGLTestWidth; ++x)
            if (frame[(size_t(row) * kGLTestWidth + x) * 4] > 128) {
                // Row 0 of the frame is the bottom of the drawable. Turning it over here gives the
                // same top-left coordinates that the canvas takes for its windows and scissor.
                const int y = kGLTestHeight - 1 - row;
                r.m_min.x = std::min(r.m_min.x, x);
                r.m_min.y = std::min(r.m_min.y, y);
                // One is added because right and bottom are exclusive: a last red pixel at x = 119
                // gives a right edge of 120.
                r.m_max.x = std::max(r.m_max.x, x + 1);
                r.m_max.y = std::max(r.m_max.y, y + 1);
            }
    return r;
}

void clearTo(float r, float g, float b)
{
    // glClear obeys the scissor test, so a scissor left on would keep old pixels outside its box
    // and spoil the next redBounds. The test stays off afterwards, and the clear colour is set in
    // OpenGL directly, past the canvas.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// A red quad far larger than the canvas, in the current window's coordinates.
void fillEverything()
{
    // The quad reaches beyond the drawable on all sides, so the edges redBounds finds afterwards
    // are those of the clipping and not those of the quad. Red is the channel redBounds looks at,
    // which is why callers clear to black first.
    glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex3f(-5000.0f, -5000.0f, 0.0f);
    glVertex3f(5000.0f, -5000.0f, 0.0f);
    glVertex3f(5000.0f, 5000.0f, 0.0f);
    glVertex3f(-5000.0f, 5000.0f, 0.0f);
    glEnd();
}

// The extensions as the driver lists them one by one (glGetStringi), an
// independent answer beside the canvas's parse of the whole string.
std::set<std::string> driverExtensions()
{
    std::set<std::string> names;
    // The count starts at zero, so a query that fails leaves the set empty instead of looping over
    // a random number.
    GLint n = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; ++i)
        names.insert(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i))));
    return names;
}

// These three add nothing to GLTest. They give the tests separate suite names, so that each group
// can be filtered and reported by itself.
class GLCanvas : public GLTest {};
class GLCanvasWindows : public GLTest {};
class GLCanvasReadBack : public GLTest {};

TEST(GLCanvasStartup, StopsWithAFailureStatusWithoutMultitexture)
{
    // The threadsafe style runs the test program again for the child instead of carrying on in a
    // fork, so no driver state of earlier tests reaches it. The environment variable is passed on
    // to the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child is a fresh process: its context is made with the override.
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_multitexture", 1);
    // Three things must hold together: the child ends by exiting and not by a signal, its status
    // is not zero, and its error output contains the message.
    EXPECT_EXIT(
        {
            const std::string error = testsupport::openGLTestContext();
            if (!error.empty()) {
                // Status 0 is the failing answer for the predicate below. A child that gets no
                // context therefore fails the test instead of passing for a reason that has
                // nothing to do with the extension.
                fprintf(stderr, "no context: %s\n", error.c_str());
                std::_Exit(0);
            }
            new CGLCanvas(nullptr);
            std::_Exit(0); // the canvas went on without the extension
        },
        [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
        "No suitable graphics card detected: abort");
    // The variable is removed again so that contexts opened later in this process see the full
    // extension list.
    unsetenv("MESA_EXTENSION_OVERRIDE");
}

TEST_F(GLCanvas, ProbesCapabilitiesAsTheDriverReportsThem)
{
    const std::set<std::string> ext = driverExtensions();
    // Whole names are compared. A search for a piece of text would also find a name that is merely
    // the beginning of a longer one.
    auto has = [&](const char* name) { return ext.count(name) == 1; };
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    const SGLCanvasExtensions& e = canvas->getExtensions();

    // This is the one flag with a fixed answer, since a canvas without multitexture stops the
    // program. The others are compared with the driver's own list, so the test holds on drivers
    // with different extensions.
    EXPECT_TRUE(e.multitexture);
    EXPECT_EQ(e.blendMinMax, has("GL_EXT_blend_minmax"));
    EXPECT_EQ(e.texture3D, has("GL_EXT_texture3D"));
    EXPECT_EQ(e.cubeMap, has("GL_ARB_texture_cube_map"));
    EXPECT_EQ(e.envCombine, has("GL_EXT_texture_env_combine"));
    EXPECT_EQ(e.envDot3, has("GL_EXT_texture_env_dot3"));
    EXPECT_EQ(e.textureCompression, has("GL_ARB_texture_compression"));
    EXPECT_EQ(e.vertexBufferObject, has("GL_ARB_vertex_buffer_object"));
    EXPECT_EQ(e.occlusionQuery, has("GL_ARB_occlusion_query"));
    EXPECT_EQ(e.framebufferObject, has("GL_EXT_framebuffer_object"));
    EXPECT_EQ(canvas->supportsOcclusionQuery(), e.occlusionQuery);
    EXPECT_EQ(canvas->supportsFramebufferObject(), e.framebufferObject);
    EXPECT_EQ(canvas->supportsTextureCombine(), e.envCombine);

    // The canvas uses at most eight units: a driver that reports 4 gives 4, one that reports 32
    // gives 8.
    EXPECT_EQ(canvas->getTextureUnitCount(), std::min(glInteger(GL_MAX_TEXTURE_UNITS), 8));
    EXPECT_EQ(canvas->getMaxTextureSize(), glInteger(GL_MAX_TEXTURE_SIZE));
    // A size that belongs to an absent extension is reported as 0. The conditional also keeps the
    // test from querying an enum that such a driver would answer with an OpenGL error.
    EXPECT_EQ(canvas->getMax3DTextureSize(), e.texture3D ? glInteger(GL_MAX_3D_TEXTURE_SIZE) : 0);
    EXPECT_EQ(canvas->getMaxCubeMapSize(), e.cubeMap ? glInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE) : 0);

    const SCanvasCapabilities* caps = canvas->getStatePointer();
    // The two words carry the limits of framebuffer objects: the number of colour attachments,
    // then the largest renderbuffer side. Both are 0 without the EXT extension.
    EXPECT_EQ(caps->bufferWord0, e.framebufferObject ? glInteger(GL_MAX_COLOR_ATTACHMENTS) : 0);
    EXPECT_EQ(caps->bufferWord1, e.framebufferObject ? glInteger(GL_MAX_RENDERBUFFER_SIZE) : 0);
    // Float textures need both extensions here; a driver with GL_ARB_texture_float but without EXT
    // framebuffer objects counts as having none.
    EXPECT_EQ(caps->floatTextures, e.framebufferObject && has("GL_ARB_texture_float"));
    EXPECT_EQ(caps->drawBuffers, has("GL_ARB_draw_buffers"));
    EXPECT_EQ(caps->maxDrawBuffers, has("GL_ARB_draw_buffers") ? glInteger(GL_MAX_DRAW_BUFFERS) : 0);
    // This flag follows the ARB name, while the member of the same name in the extensions
    // structure follows the EXT name. The two can differ on one driver, so they must not be
    // exchanged.
    EXPECT_EQ(caps->framebufferObject, has("GL_ARB_framebuffer_object"));
    EXPECT_EQ(caps->multisample, has("GL_EXT_framebuffer_multisample"));

    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // The threshold is 2.1, not 2.0: version 2.0 gives false, 2.1 gives true, and 3.0 gives true
    // through its major number alone.
    EXPECT_EQ(canvas->supportsOpenGL2(), major > 2 || (major == 2 && minor >= 1));
}

TEST_F(GLCanvas, LogsConstructionInOrderAndSharesTheFirstCanvas)
{
    // GLEW is initialised once for the process, so whether its two log lines appear depends on the
    // tests that ran before. The question must be asked before the first canvas is made, because
    // that construction changes the answer.
    const bool fresh = !CGLCanvas::isGlewInitialised();
    testsupport::LogCapture log;
    qel_refptr<CGLCanvas> first = new CGLCanvas(nullptr);
    std::vector<std::string> expected = {"CGLCanvas::CGLCanvas"};
    if (fresh)
        expected.insert(expected.end(), {"CGLCanvas::glewInit", "CGLCanvas::glewInit finished"});
    expected.insert(expected.end(),
                    {"CGLCanvas::collect_extensions", "CGLCanvas::loadState(rmNormal)", "CGLCanvas::CGLCanvas finished"});
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(CGLCanvas::getSharedCanvas(), first.get());

    // A second canvas initialises nothing again and leaves the shared one.
    log.lines.clear();
    qel_refptr<CGLCanvas> second = new CGLCanvas(nullptr);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"CGLCanvas::CGLCanvas", "CGLCanvas::collect_extensions",
                                                   "CGLCanvas::loadState(rmNormal)", "CGLCanvas::CGLCanvas finished"}));
    EXPECT_EQ(CGLCanvas::getSharedCanvas(), first.get());
    EXPECT_EQ(CGLCanvas::getLiveCanvasCount(), 2);

    // A static can be used in the hook's lambda without a capture. It is set to zero separately
    // because the initialiser runs once, while the test may be repeated in one process.
    static int lastCanvasCalls = 0;
    lastCanvasCalls = 0;
    // The hook in place (the frame-buffer caches') comes back afterwards.
    const CGLCanvas::LastCanvasHook previous = CGLCanvas::setLastCanvasHook([] { ++lastCanvasCalls; });
    // The shared pointer belongs to the first canvas and does not pass to the second. The hook
    // waits for the live count to reach zero, so it stays silent here and runs once when the
    // second canvas goes.
    first = nullptr;
    EXPECT_EQ(CGLCanvas::getSharedCanvas(), nullptr); // cleared while the second lives
    EXPECT_EQ(lastCanvasCalls, 0);
    second = nullptr;
    EXPECT_EQ(lastCanvasCalls, 1);
    EXPECT_EQ(CGLCanvas::getLiveCanvasCount(), 0);
    CGLCanvas::setLastCanvasHook(previous);
}

TEST_F(GLCanvas, BitmapsAreGLBitmapsOfTheRightKind)
{
    CGLCreator creator;
    {
        // The block ends the life of this canvas, and with it the shared one, so that the creator
        // is asked once with a canvas present and once without.
        qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
        qel_refptr<CQelBitmap> plain = canvas->CreateCBitmap();
        auto* gl = dynamic_cast<CGLBitmap*>(plain.get());
        ASSERT_NE(gl, nullptr);
        EXPECT_FALSE(gl->isGPUOnly());
        EXPECT_EQ(gl->getCompression(), canvas->compressesTextures());
        // CreateCBitmap and createBitmap differ in more than spelling: the first gives a bitmap
        // that follows the canvas's compression setting, the second a GPU-only one that is never
        // compressed here.
        qel_refptr<CQelBitmap> target = canvas->createBitmap();
        ASSERT_NE(dynamic_cast<CGLBitmap*>(target.get()), nullptr);
        EXPECT_TRUE(dynamic_cast<CGLBitmap*>(target.get())->isGPUOnly());
        EXPECT_FALSE(target->getCompression());
        qel_refptr<CQelBitmap> shared = creator.createBitmap();
        EXPECT_EQ(shared->getCompression(), canvas->compressesTextures());
    }
    // Without a GL canvas the creator makes an uncompressed bitmap itself.
    qel_refptr<CQelBitmap> alone = creator.createBitmap();
    ASSERT_NE(dynamic_cast<CGLBitmap*>(alone.get()), nullptr);
    EXPECT_FALSE(alone->getCompression());
    qel_refptr<CQelCanvas> made = creator.createCanvas();
    EXPECT_NE(dynamic_cast<CGLCanvas*>(made.get()), nullptr);
}

TEST(GLDriverStrings, RenderersThatSampleOnTheProcessorAreKnownByName)
{
    // The AMD name contains LLVM just as the llvmpipe name does, yet it is a hardware renderer, so
    // the presence of LLVM must not decide. An empty name counts as hardware.
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rendererSamplesInSoftware(c.renderer), c.software) << c.renderer;
}

// A compressed texture costs a software renderer a block decode on every
// read: there the canvas's bitmaps keep their texels as they are, and every
// texel of a block of sixteen different colours reads back exact.
TEST_F(GLCanvas, ASoftwareRendererGetsItsTexturesUncompressed)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString returns null on an error; the empty string put in its place counts as a hardware
    // renderer.
    const bool software = rendererSamplesInSoftware(renderer ? renderer : "");
    // This rule is checked on all renderers, before the skip. The read-back that follows applies
    // to software renderers alone.
    EXPECT_EQ(canvas->compressesTextures(), canvas->getExtensions().textureCompression && !software);
    if (!software)
        GTEST_SKIP() << "the renderer samples textures itself: " << renderer;
    qel_refptr<CQelBitmap> bitmap = canvas->CreateCBitmap();
    auto* gl = dynamic_cast<CGLBitmap*>(bitmap.get());
    ASSERT_NE(gl, nullptr);
    constexpr int kSide = 8;
    gl->setSize(kSide, kSide, 3);
    // Red grows with x, green with y, and blue jumps between neighbours: texel (1, 2) has (3 + 10)
    // % 8 = 5, so 5/7. Colours spread like this do not lie on one line between two end colours, so
    // block compression would visibly change them.
    auto colour = [](int x, int y) { return CVector4(x / 7.0f, y / 7.0f, ((x * 3 + y * 5) % 8) / 7.0f, 1.0f); };
    {
        CBitmapLock lk;
        gl->lock(lk);
        std::vector<CVector4> row(kSide);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x)
                row[static_cast<size_t>(x)] = colour(x, y);
            writePixelSpan(lk, row.data(), y, 0, kSide, 0);
        }
        gl->unlock(lk);
    }
    // Besides checking the name, this call binds the texture, and the queries below read whichever
    // texture is bound.
    ASSERT_NE(gl->bindAndGetName(), 0u);
    // The start value of -1 keeps a query that wrote nothing from passing as GL_FALSE, which is 0.
    GLint compressed = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    EXPECT_EQ(compressed, GL_FALSE);
    std::vector<uint8_t> texels(kSide * kSide * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    int wrong = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // OpenGL's row 0 is the bitmap's bottom row.
            const uint8_t* t = &texels[static_cast<size_t>(((kSide - 1 - y) * kSide + x) * 4)];
            // The expected byte is the rounded channel, with one step allowed either way: 1/7
            // becomes 36, so 35 to 37 pass. Alpha is not compared. Differences are counted so that
            // a broken texture gives one failure instead of many.
            const CVector4 c = colour(x, y);
            const float want[3] = {c.x, c.y, c.z};
            for (int k = 0; k < 3; ++k)
                if (std::abs(int(t[k]) - int(std::lround(want[k] * 255.0f))) > 1)
                    ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(GLCanvas, ViewportIsFlippedWithTheDrawableHeight)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    canvas->setViewport(10, 20, 100, 50);
    GLint v[4] = {};
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[0], 10);
    // The viewport is given from the top, but OpenGL wants its lower edge from the bottom: 720 -
    // 20 - 50 = 650.
    EXPECT_EQ(v[1], 650);
    EXPECT_EQ(v[2], 100);
    EXPECT_EQ(v[3], 50);
    // The canvas hands back the rectangle as it was set, from the top left and not flipped, with
    // exclusive edges: 10 + 100 = 110 and 20 + 50 = 70.
    const CIntRect r = canvas->getViewport();
    EXPECT_EQ(r.m_min.x, 10);
    EXPECT_EQ(r.m_min.y, 20);
    EXPECT_EQ(r.m_max.x, 110);
    EXPECT_EQ(r.m_max.y, 70);

    canvas->setScissor(true, 5, 10, 30, 40);
    glGetIntegerv(GL_SCISSOR_BOX, v);
    EXPECT_EQ(v[1], kGLTestHeight - 10 - 40);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(GLCanvas, CanvasSizeResetsViewportAndScissorOnlyWhenItChanges)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    canvas->setViewport(10, 20, 100, 50);
    canvas->setScissor(true, 1, 2, 3, 4);

    // The same four sizes again must leave a viewport and scissor chosen by the caller alone.
    canvas->setCanvasSize(kGLTestWidth, kGLTestHeight, kGLTestWidth, kGLTestHeight);
    EXPECT_EQ(canvas->getViewport().m_max.x, 110);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));

    // Only the logical size changes here, yet that is enough for the reset. The new viewport
    // covers the drawable, 960 by 720, and not the logical 800 by 600.
    canvas->setCanvasSize(800, 600, kGLTestWidth, kGLTestHeight);
    const CIntRect r = canvas->getViewport();
    EXPECT_EQ(r.m_min.x, 0);
    EXPECT_EQ(r.m_max.x, kGLTestWidth);
    EXPECT_EQ(r.m_max.y, kGLTestHeight);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(canvas->getWidth(), 800);
    EXPECT_EQ(canvas->getHeight(), 600);
    EXPECT_EQ(canvas->getDrawableHeight(), kGLTestHeight);
}

TEST_F(GLCanvas, SettingTheCurrentDrawModeSendsNothing)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    GLCallCounter counter;
    // A new canvas is already in mode 0, so neither way of setting it may reach OpenGL.
    canvas->setDrawMode(0);
    canvas->switchDrawMode(0);
    EXPECT_EQ(counter.calls(), 0u);

    canvas->setDrawMode(3);
    EXPECT_EQ(canvas->getDrawMode(), 3);
    // The counter starts again after the real change to mode 3, whose own calls would otherwise be
    // counted.
    counter.restart();
    canvas->setDrawMode(3);
    EXPECT_EQ(counter.calls(), 0u);

    // Mode 3 projects the logical size with the origin at the top left.
    canvas->setCanvasSize(480, 360, kGLTestWidth, kGLTestHeight);
    // Mode 3 is already current, and setting it again sends nothing, as shown above. The detour
    // through mode 4 makes the canvas load the projection for the new logical size.
    canvas->setDrawMode(4);
    canvas->setDrawMode(3);
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // The matrix is stored by columns, so 0 and 5 are the x and y scales. A width of 480 maps to
    // OpenGL's range of 2, and the minus sign makes y grow downwards.
    EXPECT_FLOAT_EQ(projection[0], 2.0f / 480.0f);
    EXPECT_FLOAT_EQ(projection[5], -2.0f / 360.0f);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(GLCanvas, ClearsUseTheClearColourInsideTheScissor)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    canvas->setClearColor(CVector4(0.0f, 0.0f, 1.0f, 1.0f));
    canvas->clear();
    EXPECT_EQ(pixelAt(500, 500)[2], 255);

    canvas->setClearColor(CVector4(1.0f, 0.0f, 0.0f, 1.0f));
    // Position and size are given, not two corners: 100 + 20 and 50 + 10 make the right and bottom
    // edges 120 and 60. The blue left outside from the first clear has no red, so redBounds sees
    // just the box.
    canvas->setScissor(true, 100, 50, 20, 10);
    GLCallCounter counter;
    canvas->clearColor();
    EXPECT_EQ(counter.calls("glClear"), 1u);
    const CIntRect r = redBounds();
    EXPECT_EQ(r.m_min.x, 100);
    EXPECT_EQ(r.m_min.y, 50);
    EXPECT_EQ(r.m_max.x, 120);
    EXPECT_EQ(r.m_max.y, 60);
    canvas->setScissor(false, 0, 0, kGLTestWidth, kGLTestHeight);
    canvas->clearDepth();
    canvas->clearStencil();
}

TEST_F(GLCanvas, OcclusionQueryCountsThePassedSamples)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    ASSERT_TRUE(canvas->supportsOcclusionQuery());
    canvas->setDrawMode(4);
    const int query = canvas->createQuery();
    // OpenGL never hands out 0 as a query name, so a positive number shows that a query was really
    // made.
    ASSERT_GT(query, 0);
    canvas->beginQuery(query);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glVertex2f(10, 10);
    glVertex2f(20, 10);
    glVertex2f(20, 30);
    glVertex2f(10, 30);
    glEnd();
    canvas->endQuery();
    uint32_t samples = 0;
    // The quad is 10 wide and 20 high, which makes 200 samples with one unit to a pixel and one
    // sample each. The result is fetched before its availability is asked, so the answer no longer
    // depends on how fast the driver is.
    canvas->getQueryResult(uint32_t(query), &samples);
    EXPECT_EQ(samples, 200u);
    EXPECT_TRUE(canvas->isQueryResultAvailable(uint32_t(query)));
    int last = 0;
    // The overload without a name answers for the query used last, and must agree with the named
    // one.
    canvas->getQueryResult(&last);
    EXPECT_EQ(last, 200);
    canvas->deleteQuery(query);
    // Nothing begun: no result and no OpenGL error.
    EXPECT_FALSE(canvas->isQueryResultAvailable());
}

// --- clip windows

struct WindowCase {
    const char* name;
    std::vector<std::array<float, 4>> windows; // left, top, right, bottom, each in its parent
    std::array<int, 4> covered;                // left, top, right, bottom on the canvas
};

// GoogleTest finds this function through the type's namespace and prints the case name in
// failures, in place of the raw bytes of the structure.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class GLCanvasWindowClip : public GLTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(GLCanvasWindowClip, FullCanvasFillCoversTheVisiblePartOfTheWindow)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    // Both 2D modes run on the same canvas, so the pops at the end of a round must leave no window
    // behind for the next one.
    for (int mode : {3, 4}) {
        canvas->setDrawMode(mode);
        clearTo(0, 0, 0);
        for (const auto& w : GetParam().windows)
            canvas->PushWindow(w[0], w[1], w[2], w[3]);
        fillEverything();
        const CIntRect r = redBounds();
        EXPECT_EQ(r.m_min.x, GetParam().covered[0]) << "mode " << mode;
        EXPECT_EQ(r.m_min.y, GetParam().covered[1]) << "mode " << mode;
        EXPECT_EQ(r.m_max.x, GetParam().covered[2]) << "mode " << mode;
        EXPECT_EQ(r.m_max.y, GetParam().covered[3]) << "mode " << mode;
        for (size_t i = 0; i < GetParam().windows.size(); ++i)
            canvas->PopWindow();
        // The last pop must switch the planes off, or drawing without a window would still be cut.
        EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
    }
}

// Child edges count from the parent's origin, not from its visible part. In "nested", left is 100
// + 20 = 120 and right 100 + 150 = 250. In "insideCutParent" the origin stays at -50 although the
// parent shows from 0: left is -50 + 40 = -10, cut to 0, and right is -50 + 120 = 70.
INSTANTIATE_TEST_SUITE_P(
    GLWindows, GLCanvasWindowClip,
    ::testing::Values(WindowCase{"inside", {{100, 50, 300, 200}}, {100, 50, 300, 200}},
                      WindowCase{"cutAtLeftAndTop", {{-50, -30, 200, 100}}, {0, 0, 200, 100}},
                      WindowCase{"cutAtRightAndBottom", {{900, 700, 1200, 900}}, {900, 700, 960, 720}},
                      WindowCase{"nested", {{100, 100, 400, 300}, {20, 10, 150, 80}}, {120, 110, 250, 180}},
                      WindowCase{"nestedCutByParent", {{100, 100, 400, 300}, {-20, -10, 150, 80}}, {100, 100, 250, 180}},
                      WindowCase{"insideCutParent", {{-50, -50, 300, 300}, {40, 60, 120, 90}}, {0, 10, 70, 40}}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

TEST_F(GLCanvasWindows, PopRestoresTheOuterWindowAndItsOrigin)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    canvas->setDrawMode(4);
    canvas->PushWindow(100, 100, 400, 300);
    canvas->PushWindow(10, 10, 50, 50);
    canvas->PopWindow();
    clearTo(0, 0, 0);
    fillEverything();
    const CIntRect r = redBounds();
    // The inner window covered 110 to 150 on both axes. A left edge of 100 and a bottom of 300
    // therefore show that the outer window's own planes are back.
    EXPECT_EQ(r.m_min.x, 100);
    EXPECT_EQ(r.m_max.y, 300);
    canvas->PopWindow();
    float modelView[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    // Element 12 is the x translation. It must be zero again once no window is left, or later
    // drawing would be shifted.
    EXPECT_FLOAT_EQ(modelView[12], 0.0f);
    // A pop without a window changes nothing in OpenGL.
    GLCallCounter counter;
    EXPECT_FALSE(canvas->PopWindow());
    EXPECT_EQ(counter.calls("glPopMatrix"), 0u);
}

TEST_F(GLCanvasWindows, WindowsBeyondTheStackStayPairedAndClipped)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    canvas->setDrawMode(4);
    for (int i = 0; i < 10; ++i)
        canvas->PushWindow(10, 10, 500, 500);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    // One base matrix and ten pushes make 11. Windows beyond the eight that are stored still push
    // a matrix, so that each pop finds its partner.
    EXPECT_EQ(depth, 11);
    clearTo(0, 0, 0);
    fillEverything();
    // The innermost stored window (the eighth) still clips.
    const CIntRect r = redBounds();
    // Each window starts 10 further in, so the eighth begins at 80; the ninth and tenth would have
    // given 90 and 100. The right edge stays at 500, since the first window cuts all those inside
    // it.
    EXPECT_EQ(r.m_min.x, 80);
    EXPECT_EQ(r.m_max.x, 500);
    for (int i = 0; i < 10; ++i)
        canvas->PopWindow();
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
}

// Windows pushed and popped within one mode switch the clip planes on once
// and off once (each window still sends its planes); a 3D clip plane
// switched off under a window does not leave the next window without it.
TEST_F(GLCanvasWindows, WindowsWithinAModeSwitchTheClipPlanesOnceAndStillClipAfterA3DPlane)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    canvas->setDrawMode(4);
    GLCallCounter counter;
    canvas->PushWindow(100, 100, 400, 300);
    canvas->PushWindow(20, 10, 150, 80);
    canvas->PopWindow();
    canvas->PushWindow(10, 10, 50, 50);
    canvas->PopWindow();
    canvas->PopWindow();
    // Four planes make one window, and they are enabled at the first push and disabled at the last
    // pop. The pushes and pops in between leave the switches alone.
    EXPECT_EQ(counter.calls("glEnable"), 4u);
    EXPECT_EQ(counter.calls("glDisable"), 4u);
    // Four planes are sent five times: for the three pushes and for the two pops that return to
    // the outer window. The last pop has no window to return to and sends none.
    EXPECT_EQ(counter.calls("glClipPlane"), 20u);
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));

    canvas->PushWindow(100, 100, 400, 300);
    const CVector4 plane(0.0f, 0.0f, -1.0f, 0.5f);
    // Plane 0 serves both the 3D clip plane and the windows. Passing null switches it off behind
    // the window's back, so the next push must enable it again instead of trusting that it is
    // still on.
    canvas->setClipPlane(0, &plane);
    canvas->setClipPlane(0, nullptr);
    canvas->PushWindow(20, 10, 150, 80);
    clearTo(0, 0, 0);
    fillEverything();
    EXPECT_EQ(redBounds(), CIntRect(120, 110, 250, 180));
    canvas->PopWindow();
    canvas->PopWindow();
    expectNoGLError("windows within a mode");
}

// A window clips the 2D drawing only, whatever mode it was pushed in: a 3D
// pass painted under it (a frame that only its presenting clips) meets
// neither the window's planes nor a pop that switches off the 3D clip planes,
// and a 2D mode entered under the window draws at its origin and inside it.
TEST_F(GLCanvasWindows, AWindowClipsThe2DModesAndLeavesThe3DClipPlanesToThe3DState)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    const CVector4 plane(0.0f, 0.0f, -1.0f, 0.5f);
    // The four switches become one text with plane 0 first, so a failure shows at once which
    // planes are on.
    const auto planes = [] {
        std::string on;
        for (int i = 0; i < 4; ++i)
            on += glIsEnabled(GL_CLIP_PLANE0 + i) ? '1' : '0';
        return on;
    };
    struct Step {
        int pushMode, drawMode; // the mode the window is pushed in, the mode drawn in
    };
    for (const Step& step : {Step{0, 4}, Step{4, 3}, Step{3, 4}, Step{1, 3}}) {
        SCOPED_TRACE(testing::Message() << "pushed in " << step.pushMode << ", drawn in " << step.drawMode);
        canvas->setDrawMode(0);
        // The 3D plane is set before the window exists, so the checks below can tell whether the
        // window overwrites it or its pop switches it off.
        canvas->setClipPlane(0, &plane);
        canvas->setDrawMode(step.pushMode);
        ASSERT_TRUE(canvas->PushWindow(100, 50, 300, 200));
        canvas->setDrawMode(0);
        EXPECT_EQ(planes(), "1000"); // clip planes 0-3 in the 3D mode under the window
        GLdouble equation[4] = {};
        glGetClipPlane(GL_CLIP_PLANE0, equation);
        // The switch alone would not prove enough: plane 0 must also hold the 3D equation again,
        // not a window edge.
        EXPECT_EQ(equation[2], -1.0);
        canvas->setDrawMode(step.drawMode);
        clearTo(0, 0, 0);
        fillEverything();
        CIntRect r = redBounds();
        EXPECT_EQ(r, CIntRect(100, 50, 300, 200));
        // The window's origin: a square at (0, 0) lands at its top-left.
        clearTo(0, 0, 0);
        // Leaving the 2D mode and entering it again under the window must bring back the window's
        // origin, not just its planes. The square of 10 then lands at 100 to 110 across and 50 to
        // 60 down.
        canvas->setDrawMode(0);
        canvas->setDrawMode(step.drawMode);
        glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        glRectf(0.0f, 0.0f, 10.0f, 10.0f);
        r = redBounds();
        EXPECT_EQ(r, CIntRect(100, 50, 110, 60));
        // The window is popped in the 3D mode, whichever mode it was pushed in. The plane found on
        // afterwards is the 3D one, which the test then removes itself so that the next round
        // starts clean.
        canvas->setDrawMode(0);
        ASSERT_TRUE(canvas->PopWindow());
        EXPECT_EQ(planes(), "1000");
        canvas->setClipPlane(0, nullptr);
        EXPECT_EQ(planes(), "0000");
    }
    expectNoGLError("windows across the modes");
}

// --- read-back

TEST_F(GLCanvasReadBack, ReadScreenPacksOddRowsIntoTheBitmap)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    clearTo(0, 0, 1);
    // A red band across the top of the rectangle (rows 0..2 of 7).
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, kGLTestHeight - 3, 100, 3);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    qel_refptr<CBinBitmap> bitmap = new CBinBitmap();
    // A row of 33 pixels with three bytes each is 99 bytes. With an alignment of 4 OpenGL would
    // pad it to 100 and shift the following rows, which the checks in column 32 would show.
    bitmap->setSize(33, 7, 1);
    ASSERT_TRUE(canvas->readScreen(CIntRect(0, 0, 33, 7), bitmap.get()));
    // OpenGL's row order: the last row of the bitmap is the top of the frame.
    EXPECT_EQ(testsupport::pixelBytes(*bitmap, 32, 6), (std::vector<int>{255, 0, 0}));
    // Bitmap row r holds frame row 6 - r: row 4 is frame row 2, the last red one, and row 3 is
    // frame row 3, the first blue one.
    EXPECT_EQ(testsupport::pixelBytes(*bitmap, 32, 4), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(testsupport::pixelBytes(*bitmap, 32, 3), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(testsupport::pixelBytes(*bitmap, 0, 0), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(glInteger(GL_PACK_ALIGNMENT), 4); // put back
}

TEST_F(GLCanvasReadBack, ReadScreenRefusesBitmapsThatDoNotFit)
{
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    struct Case {
        const char* name;
        int width, height, format;
    };
    // The first two cases miss the 33 by 7 rectangle by size; the last two are large enough and
    // must be refused for their format alone.
    for (const Case& c : {Case{"too narrow", 20, 7, 1}, Case{"too low", 33, 6, 3}, Case{"16-bit format", 33, 7, 5},
                          Case{"float format", 33, 7, 12}}) {
        qel_refptr<CBinBitmap> bitmap = new CBinBitmap();
        bitmap->setSize(c.width, c.height, c.format);
        // A grey fill differs from an untouched bitmap, so the comparison of the first pixel also
        // shows a refusal that came after writing had begun.
        bitmap->fill(CVector4(0.5f, 0.5f, 0.5f, 0.5f));
        const std::vector<int> before = testsupport::pixelBytes(*bitmap, 0, 0);
        EXPECT_FALSE(canvas->readScreen(CIntRect(0, 0, 33, 7), bitmap.get())) << c.name;
        EXPECT_EQ(testsupport::pixelBytes(*bitmap, 0, 0), before) << c.name;
    }
    EXPECT_FALSE(canvas->readScreen(CIntRect(0, 0, 33, 7), nullptr));
}

TEST_F(GLCanvasReadBack, DumpsOddSizesTopRowFirstAndRefuseOversizedOnes)
{
    testsupport::TempFolder folder;
    qel_refptr<CGLCanvas> canvas = makeGLTestCanvas();
    clearTo(0, 0, 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 4, 100, 3); // rows 4..6 from the bottom: the top of a 31 x 7 dump
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const CVector4 first = canvas->readColorBuffer(folder.wide("colour.png"), 31, 7);
    // The returned colour is red, so it comes from the top row of the dump; the bottom row is
    // blue.
    EXPECT_FLOAT_EQ(first.x, 1.0f);
    EXPECT_FLOAT_EQ(first.z, 0.0f);
    FIBITMAP* image = FreeImage_Load(FIF_PNG, folder.file("colour.png").c_str(), 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(image), 31u);
    RGBQUAD c;
    FreeImage_GetPixelColor(image, 30, 0, &c); // FreeImage's row 0 is the bottom
    // The last column is checked because 31 is odd: rows packed with the wrong padding would show
    // there.
    EXPECT_EQ(c.rgbBlue, 255);
    FreeImage_GetPixelColor(image, 30, 6, &c);
    EXPECT_EQ(c.rgbRed, 255);
    FreeImage_Unload(image);

    const CVector4 floats = canvas->readFloatColorBuffer(folder.wide("float.png"), 31, 7, 0.0f, 2.0f);
    // The range of 0 to 2 does not touch the returned value; scaled by it, blue would come back as
    // 0.5.
    EXPECT_FLOAT_EQ(floats.z, 1.0f); // the raw bottom-left value
    EXPECT_TRUE(std::filesystem::exists(folder.file("float.png")));

    glClearDepth(0.25);
    glClear(GL_DEPTH_BUFFER_BIT);
    // The clear depth goes back to 1.0, OpenGL's default, so that later clears are not left at
    // 0.25.
    glClearDepth(1.0);
    const CVector4 depth = canvas->readDepthBuffer(folder.wide("depth.png"), 31, 7);
    EXPECT_NEAR(depth.x, 0.25f, 1e-4f);
    // The second component holds what remains of the depth after its first 1/256 steps: a depth of
    // 0.2501 gives 64.0256, so 0.0256.
    EXPECT_FLOAT_EQ(depth.y, 256.0f * depth.x - std::trunc(256.0f * depth.x));

    // The sizes cover zero, negative, too wide and too high. A refused dump is recognised by w =
    // 0, and since all four use one file name, a single check after the loop shows that none of
    // them wrote a file.
    for (auto size : {std::pair{0, 7}, std::pair{31, -1}, std::pair{5000, 7}, std::pair{31, 100000}}) {
        const CVector4 none = canvas->readColorBuffer(folder.wide("none.png"), size.first, size.second);
        EXPECT_EQ(none.w, 0.0f);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file("none.png")));
}

} // namespace

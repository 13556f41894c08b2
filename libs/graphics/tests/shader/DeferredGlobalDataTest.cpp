// The deferred global data against Mesa: padded target sizes and screen
// scales, the G-buffer with its depth-stencil buffer, viewport handling of
// the bindings, light-target formats, the temporary-buffer pool, the depth
// copy read back by a sampling program, shutdown, the registered property
// names and the derived matrices.
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Log.h"
#include "gl/FrameBuffer.h"
#include "gl/GLApi.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "gl/texture/GLBitmap.h"
#include "shader/GLSLProgram.h"
#include "shader/GLSLShader.h"
#include "shader/compose/ComposeProperty.h"
#include "shader/deferred/DeferredGlobalData.h"

using testsupport::glInteger;

namespace {

// Each test on this fixture has a current context from GLTest, one canvas and the deferred data
// singleton, which data() creates on first use. The tests set its members directly; a flag such as
// hdrActive has to be set before createTargets, because a later call leaves existing targets as
// they are.
class GLDeferredGlobalData : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        canvas = testsupport::makeGLTestCanvas();
    }
    // The singleton outlives a single test, so without the shutdown its targets and flags would
    // carry over into the next one. It goes first because deleting OpenGL objects needs a context
    // that is still current.
    void TearDown() override
    {
        CDeferredGlobalData::shutdown();
        canvas = nullptr;
        GLTest::TearDown();
    }
    // The reference holds only until shutdown(); after that the new instance has to be fetched
    // with another call.
    CDeferredGlobalData& data() { return *CDeferredGlobalData::getInstance(); }
    // A canvas of another drawable size (the window stays as it is).
    void resize(int w, int h) { canvas->setCanvasSize(w, h, w, h); }

    qel_refptr<CGLCanvas> canvas;
};

// Gives 0 for null and for a bitmap that is not a CGLBitmap. No expected format is 0, so the
// comparison fails instead of the test crashing. Afterwards texture 0 is bound on the active unit,
// whatever was bound before.
GLint internalFormatOf(CQelBitmap* b)
{
    CGLBitmap* gl = dynamic_cast<CGLBitmap*>(b);
    if (!gl)
        return 0;
    gl->bind();
    GLint v = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &v);
    glBindTexture(GL_TEXTURE_2D, 0);
    return v;
}

std::vector<GLint> glViewportNow()
{
    // GL_VIEWPORT writes four integers (x, y, width, height), so the vector must have its size
    // before the call.
    std::vector<GLint> v(4);
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

TEST_F(GLDeferredGlobalData, A1280By720CanvasGetsPaddedTargetsAndACompleteGBufferWithStencil)
{
    // The size is read when the targets are created, so the canvas is resized first.
    resize(1280, 720);
    CDeferredGlobalData& d = data();
    ASSERT_TRUE(d.createTargets(canvas));
    // Each side is rounded up to a power of two, 1280 to 2048 and 720 to 1024. The scales are the
    // used share of each side: 1280 / 2048 = 0.625 and 720 / 1024 = 0.703125.
    EXPECT_EQ(d.paddedWidth, 2048);
    EXPECT_EQ(d.paddedHeight, 1024);
    EXPECT_FLOAT_EQ(d.getScreenScaleX(), 0.625f);
    EXPECT_FLOAT_EQ(d.getScreenScaleY(), 0.703125f);
    EXPECT_EQ(d.positionTarget->getWidth(), 2048);
    EXPECT_EQ(d.hasStencil, 1);
    EXPECT_FLOAT_EQ(d.shadowMaxDistance, 16.0f);

    // The canvas's own record of the viewport and OpenGL's real one are kept apart: beginGBuffer
    // changes only the latter, and endGBuffer must put it back.
    const CIntRect before = canvas->getViewport();
    const std::vector<GLint> glBefore = glViewportNow();
    ASSERT_TRUE(d.beginGBuffer());
    EXPECT_EQ(d.gbufferBound, 1);
    EXPECT_TRUE(d.gbufferFBO->isBound());
    EXPECT_TRUE(CFrameBufferObject::checkStatus());
    // OpenGL answers this for the frame buffer bound at the moment, so it has to be asked between
    // begin and end.
    EXPECT_EQ(glInteger(GL_STENCIL_BITS), 8);
    EXPECT_EQ(glViewportNow(), (std::vector<GLint>{0, 0, 1280, 720}));
    EXPECT_EQ(glInteger(GL_DRAW_BUFFER1_ARB), GL_COLOR_ATTACHMENT1_EXT);
    EXPECT_EQ(canvas->getViewport(), before);
    d.endGBuffer();
    EXPECT_EQ(d.gbufferBound, 0);
    EXPECT_EQ(CFrameBufferObject::current(), nullptr);
    EXPECT_EQ(canvas->getViewport(), before);
    EXPECT_EQ(glViewportNow(), glBefore);

    // Positions need a float format, since RGBA8 would clamp them to 0..1; normals and, with HDR
    // off, light fit in 8 bits per channel.
    EXPECT_EQ(internalFormatOf(d.positionTarget), GL_RGBA32F_ARB);
    EXPECT_EQ(internalFormatOf(d.normalTarget), GL_RGBA8);
    EXPECT_EQ(internalFormatOf(d.diffuseLightTarget), GL_RGBA8);
    EXPECT_EQ(internalFormatOf(d.depthTexture), GL_DEPTH_COMPONENT24);

    // The light frame buffer shares the depth-stencil buffer.
    ASSERT_TRUE(d.beginLightTargets());
    EXPECT_TRUE(CFrameBufferObject::checkStatus());
    EXPECT_EQ(glInteger(GL_STENCIL_BITS), 8);
    d.endLightTargets();

    // A second call changes nothing, even with another canvas.
    qel_refptr<CGLCanvas> other = testsupport::makeGLTestCanvas();
    CQelBitmap* position = d.positionTarget;
    EXPECT_TRUE(d.createTargets(other));
    EXPECT_EQ(d.positionTarget.get(), position);
    EXPECT_EQ(d.canvas, canvas.get());
    EXPECT_EQ(d.width, 1280);
}

TEST_F(GLDeferredGlobalData, PaddedSidesAreOneBelowTwoAndAtMost16384)
{
    // The next power of two above 20000 is 32768, which is cut to 16384. A side of 1 is already a
    // power of two and is not raised.
    resize(20000, 1);
    CDeferredGlobalData& d = data();
    ASSERT_TRUE(d.createTargets(canvas));
    EXPECT_EQ(d.paddedWidth, 16384);
    EXPECT_EQ(d.paddedHeight, 1);
}

TEST_F(GLDeferredGlobalData, LightTargetsAreHalfFloatWithHDR)
{
    CDeferredGlobalData& d = data();
    // Set before createTargets, because the light format is chosen there; with the flag at 0 the
    // same targets are RGBA8.
    d.hdrActive = 1;
    ASSERT_TRUE(d.createTargets(canvas));
    EXPECT_EQ(internalFormatOf(d.diffuseLightTarget), GL_RGBA16F_ARB);
    EXPECT_EQ(internalFormatOf(d.specularLightTarget), GL_RGBA16F_ARB);
}

TEST_F(GLDeferredGlobalData, TheTemporaryPoolKeepsKeysApartAndSkipsBitmapsInUseOrExcluded)
{
    CDeferredGlobalData& d = data();
    ASSERT_TRUE(d.createTargets(canvas));
    CQelBitmap* a = d.getTempBuffer(nullptr, 100, 50, true);
    ASSERT_NE(a, nullptr);
    // Requested sizes are padded like the main targets: 100 becomes 128 and 50 becomes 64.
    EXPECT_EQ(a->getWidth(), 128);
    EXPECT_EQ(a->getHeight(), 64);
    EXPECT_EQ(a->getFormat(), 3) << "RGBA 8-bit while HDR is off";
    EXPECT_EQ(d.getTempBuffer(nullptr, 100, 50, true), a) << "not in use: handed out again";
    // The last argument is part of the key, so the same size with false comes from another
    // collection. Three requests so far make two collections, as the first two share one.
    CQelBitmap* plain = d.getTempBuffer(nullptr, 100, 50, false);
    EXPECT_NE(plain, a);
    EXPECT_EQ(d.getCollectionCount(), 2);

    // Handing a bitmap out does not reserve it. Until the caller marks it, the next request with
    // the same key may return it again.
    d.markInUse(a);
    CQelBitmap* b = d.getTempBuffer(nullptr, 100, 50, true);
    EXPECT_NE(b, a);
    // Now a is in use and b is only excluded for this call, so neither may be returned and the
    // pool has to supply a third bitmap.
    const CDeferredGlobalData::BitmapSet excluded{b};
    CQelBitmap* c = d.getTempBuffer(&excluded, 100, 50, true);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    // The second release must change nothing: a is handed out again just as after a single one.
    d.releaseBuffer(a);
    d.releaseBuffer(a);
    EXPECT_EQ(d.getTempBuffer(&excluded, 100, 50, true), a);

    // With HDR off the two-argument form always takes the flag-0 key.
    EXPECT_EQ(d.getTempBuffer(nullptr, true), d.getTempBuffer(nullptr, d.paddedWidth, d.paddedHeight, false));
}

TEST_F(GLDeferredGlobalData, ShutdownReleasesTheOpenGLObjectsAndTheNextInstanceStartsAfresh)
{
    CDeferredGlobalData& d = data();
    // Both values differ from the defaults checked below (3 and 0), so an instance that kept its
    // old state would be noticed.
    d.shadowQuality = 1;
    d.hdrActive = 1;
    ASSERT_TRUE(d.createTargets(canvas));
    // The names are copied out now, since d must not be used after shutdown.
    const GLuint gbuffer = d.gbufferFBO->getName();
    const GLuint depth = d.depthStencilBuffer->getName();
    // Shows that the name is a live frame buffer beforehand; otherwise the false result after
    // shutdown would prove nothing.
    ASSERT_TRUE(glIsFramebufferEXT(gbuffer));
    CDeferredGlobalData::shutdown();
    EXPECT_FALSE(CDeferredGlobalData::hasInstance());
    EXPECT_FALSE(glIsFramebufferEXT(gbuffer));
    EXPECT_FALSE(glIsRenderbufferEXT(depth));

    CDeferredGlobalData& fresh = data();
    EXPECT_EQ(fresh.initialised, 0);
    EXPECT_EQ(fresh.hdrActive, 0);
    EXPECT_EQ(fresh.shadowQuality, 3);
    EXPECT_EQ(fresh.skyShadowMapSize, 512);
    EXPECT_EQ(fresh.positionTarget.get(), nullptr);
    EXPECT_EQ(fresh.gbufferFBO.get(), nullptr);
    EXPECT_EQ(fresh.gbufferGenerator.getCacheSize(), 0);
    EXPECT_EQ(fresh.finalStageGenerator.getCacheSize(), 0);
    EXPECT_NE(fresh.gbufferGenerator.generator.get(), nullptr);
    // Without complete targets nothing is bound to draw into.
    EXPECT_FALSE(fresh.beginGBuffer());
    EXPECT_EQ(CFrameBufferObject::current(), nullptr);
    EXPECT_EQ(fresh.gbufferBound, 0);
}

// Depth drawn into the colour target's frame buffer (the shared depth
// buffer) reaches depthTexture and a program that samples it.
TEST_F(GLDeferredGlobalData, CopiedDepthIsWhatASamplingProgramReads)
{
    CDeferredGlobalData& d = data();
    ASSERT_TRUE(d.createTargets(canvas));
    CQelBitmap* colour = d.getTempBuffer(nullptr, false);
    // Suites before this one may leave a program or any fixed-function state
    // behind.
    GLSLProgram::useNone();
    // Saves the attributes but not the contents of the matrix stacks, which is why both matrices
    // are pushed separately below.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDepthRange(0.0, 1.0);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    for (GLenum cap : {GL_BLEND, GL_ALPHA_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_CULL_FACE, GL_POLYGON_OFFSET_FILL,
                       GL_LIGHTING, GL_FOG, GL_CLIP_PLANE0})
        glDisable(cap);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    ASSERT_TRUE(d.beginColourTarget(colour));
    ASSERT_TRUE(CFrameBufferObject::checkStatus());
    // With the depth test disabled OpenGL writes no depth at all, so it is enabled and GL_ALWAYS
    // lets each fragment through.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
    // Depth 0.25 (NDC z -0.5) over the left half of the visible corner.
    glBegin(GL_QUADS);
    glVertex3f(-1.0f, -1.0f, -0.5f);
    glVertex3f(0.0f, -1.0f, -0.5f);
    glVertex3f(0.0f, 1.0f, -0.5f);
    glVertex3f(-1.0f, 1.0f, -0.5f);
    glEnd();
    // Copied before endColourTarget, while the frame buffer holding the drawn depth is still
    // bound.
    d.copyDepthToTexture();
    d.endColourTarget();

    qel_refptr<GLSLShader> vs(new GLSLShader(0)), fs(new GLSLShader(1));
    vs->setSource("void main( void )\n{\n\tgl_TexCoord[0] = gl_MultiTexCoord0;\n\tgl_Position = gl_Vertex;\n}\n");
    // Writes the depth to all four channels, so reading back red is enough.
    fs->setSource("uniform sampler2D qel_depth;\nvoid main( void )\n{\n"
                  "\tgl_FragColor = vec4( texture2D( qel_depth, gl_TexCoord[0].xy ).r );\n}\n");
    ASSERT_TRUE(vs->compile());
    ASSERT_TRUE(fs->compile());
    qel_refptr<GLSLProgram> program(new GLSLProgram());
    program->setVertexShader(vs);
    program->setFragmentShader(fs);
    ASSERT_TRUE(program->link());
    GLSLProgram::useProgram(program);
    // Points the sampler at texture unit 0, the unit the depth texture is bound to below. The
    // program is made current first, because glUniform calls act on the program in use.
    program->setUniform1i(program->getUniformLocation("qel_depth"), 0);

    // Without the mark the pool would hand out the same bitmap again as the second target.
    d.markInUse(colour);
    CQelBitmap* target = d.getTempBuffer(nullptr, false);
    ASSERT_NE(target, colour);
    glActiveTexture(GL_TEXTURE0);
    dynamic_cast<CGLBitmap*>(d.depthTexture.get())->bind();
    ASSERT_TRUE(d.beginColourTarget(target));
    // The quad must cover all pixels whatever the shared depth buffer holds, and leave that depth
    // unchanged.
    glDisable(GL_DEPTH_TEST);
    // Only this corner of the padded depth texture holds the picture, so the coordinates end at
    // the scales and not at 1.
    const float sx = d.getScreenScaleX(), sy = d.getScreenScaleY();
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(sx, 0.0f);
    glVertex2f(1.0f, -1.0f);
    glTexCoord2f(sx, sy);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, sy);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    uint8_t left[4] = {}, right[4] = {};
    // The two points lie in the middle of the left and the right half, away from the edge between
    // them.
    glReadPixels(d.width / 4, d.height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
    glReadPixels(3 * d.width / 4, d.height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
    d.endColourTarget();
    GLSLProgram::useNone();
    glBindTexture(GL_TEXTURE_2D, 0);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    // 0.25 * 255 is about 64, with some room for rounding; the right half still has the cleared
    // depth 1.0, read as 255.
    EXPECT_NEAR(left[0], 64, 2);
    EXPECT_EQ(right[0], 255);
}

// A driver without float textures leaves the G-buffer incomplete, with and
// without stencil: createTargets says so, and nothing can be bound to draw.
TEST(GLDeferredGlobalDataStartup, AnIncompleteGBufferIsReportedToTheCaller)
{
    // This style starts the test program anew for the child, so it inherits no context or driver
    // state from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Has to be in the environment before the child creates its context, which is when Mesa
    // applies the override.
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_texture_float", 1);
    // Passes only if the child exits with 0 and its stderr contains the message; that is why the
    // log sink writes to stderr. Exit code 0 requires that the targets are incomplete, nothing was
    // bound and hasStencil is 0.
    EXPECT_EXIT(
        {
            const std::string error = testsupport::openGLTestContext();
            if (!error.empty()) {
                fprintf(stderr, "no context: %s\n", error.c_str());
                std::_Exit(1);
            }
            qelSetLogSink([](std::string_view line) { fprintf(stderr, "%.*s\n", int(line.size()), line.data()); });
            qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
            CDeferredGlobalData& d = *CDeferredGlobalData::getInstance();
            const bool complete = d.createTargets(canvas);
            const bool bound = d.beginGBuffer();
            fprintf(stderr, "complete %d stencil %d bound %d\n", int(complete), int(d.hasStencil), int(bound));
            std::_Exit(complete || bound || d.hasStencil ? 1 : 0);
        },
        [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; },
        "the G-buffer is incomplete");
    // Later tests in this process must get contexts with float textures again.
    unsetenv("MESA_EXTENSION_OVERRIDE");
}

TEST_F(GLDeferredGlobalData, TheDeferredPropertyNamesAreRegisteredAndKeepTheirFirstName)
{
    // Called only for its effect: the names are expected to be registered once the instance
    // exists.
    data();
    EXPECT_EQ(getPropertyTypeName(3), "qel_deferredpositiontexture");
    EXPECT_EQ(getPropertyTypeName(27), "qel_material_normal");
    EXPECT_EQ(getPropertyTypeName(22), "qel_material_waterreflection");
    // A second registration under the same number is ignored; the first name stays.
    registerPropertyTypeName(3, "qel_other");
    EXPECT_EQ(getPropertyTypeName(3), "qel_deferredpositiontexture");
}

TEST_F(GLDeferredGlobalData, TheViewTranslationIsThePureTranslationOfTheView)
{
    CDeferredGlobalData& d = data();
    CMatrix view;
    view.SetEulerRotation(20.0f, 35.0f, -10.0f);
    view.Translation(-3.0f, 4.0f, -5.0f); // camera at (3, -4, 5)
    d.setViewMatrix(view);
    // The view turns as well as moves, so its own last column is not the plain translation. Here
    // the rotation must be gone: an identity 3x3 part, and the negated camera position in m[3],
    // m[7] and m[11], as rows are stored one after another.
    const CMatrix& t = d.viewTranslation;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(t.get(r, c), r == c ? 1.0f : 0.0f, 1e-5f);
    EXPECT_NEAR(t.m[3], -3.0f, 1e-4f);
    EXPECT_NEAR(t.m[7], 4.0f, 1e-4f);
    EXPECT_NEAR(t.m[11], -5.0f, 1e-4f);
    EXPECT_NEAR(d.inverseViewTranslation.m[3], 3.0f, 1e-4f);
    // The product of inverse and view must be the identity; i % 5 == 0 picks its diagonal,
    // elements 0, 5, 10 and 15.
    const CMatrix identity(d.inverseView, d.viewMatrix);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(identity.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f);
}

} // namespace

// Pixel-format descriptors as OpenGL storage, through both users of the
// mapping: the shared textures of the frame-buffer caches and CGLBitmap's own
// texture creation (GPU-only and with a client copy). Every colour, depth and
// depth-with-stencil descriptor must give a texture of its internal format
// with no OpenGL error; stencil descriptors make render buffers only.
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "gl/FrameBuffer.h"
#include "gl/GLApi.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "gl/texture/GLBitmap.h"
#include "gl/texture/GLTextureFormat.h"

namespace {

// Two tables pair descriptors with the storage OpenGL should report for them, and the tests walk
// the tables and ask the driver itself instead of trusting what the wrapper classes say. The
// texture queries name no texture: they read whatever is bound, so bindAndGetName has to run
// before level0. Render buffers are likewise bound by hand before they are queried. OpenGL errors
// are checked inside the loops, so that a failure is reported with the row that caused it.
struct FormatRow {
    TBitmapFormat format;
    GLenum internal;
};

int32_t code(const TBitmapFormat& f) { return f.pack(); }

// The first number is the kind: 0 luminance, 1 RGB, 2 RGBA, 3 depth, 5 depth with stencil. The
// second is the bits per channel and the third the alpha bits, as in {2, 10, 2, false} for
// GL_RGB10_A2. For colour the flag picks the float format; for 24-bit depth both flag values give
// the same storage. Kind 4, stencil, has its own table because it makes no texture.
const FormatRow kTextureRows[] = {
    {{0, 16, 0, true}, GL_LUMINANCE16F_ARB}, {{0, 32, 0, true}, GL_LUMINANCE32F_ARB},
    {{0, 8, 0, false}, GL_LUMINANCE8},       {{1, 16, 0, true}, GL_RGB16F_ARB},
    {{1, 32, 0, true}, GL_RGB32F_ARB},       {{1, 4, 0, false}, GL_RGB4},
    {{1, 5, 0, false}, GL_RGB5},             {{1, 10, 0, false}, GL_RGB10},
    {{1, 12, 0, false}, GL_RGB12},           {{1, 16, 0, false}, GL_RGB16},
    {{2, 16, 16, true}, GL_RGBA16F_ARB},     {{2, 32, 32, true}, GL_RGBA32F_ARB},
    {{2, 5, 1, false}, GL_RGB5_A1},          {{2, 2, 2, false}, GL_RGBA2},
    {{2, 10, 2, false}, GL_RGB10_A2},        {{2, 4, 4, false}, GL_RGBA4},
    {{2, 8, 8, false}, GL_RGBA8},            {{2, 12, 12, false}, GL_RGBA12},
    {{2, 16, 16, false}, GL_RGBA16},         {{3, 16, 0, false}, GL_DEPTH_COMPONENT16},
    {{3, 24, 0, false}, GL_DEPTH_COMPONENT24}, {{3, 24, 0, true}, GL_DEPTH_COMPONENT24},
    {{3, 32, 0, false}, GL_DEPTH_COMPONENT32F}, {{5, 24, 0, false}, GL_DEPTH24_STENCIL8_EXT},
    {{5, 8, 8, true}, GL_DEPTH24_STENCIL8_EXT},
};

struct StencilRow {
    int bits;
    GLenum internal;
};
const StencilRow kStencilRows[] = {
    {1, GL_STENCIL_INDEX1_EXT}, {4, GL_STENCIL_INDEX4_EXT}, {8, GL_STENCIL_INDEX8_EXT}, {16, GL_STENCIL_INDEX16_EXT}};

// Reads one property of mipmap level 0 of the texture bound to GL_TEXTURE_2D on the active unit. A
// query that fails writes nothing and so gives 0.
GLint level0(GLenum name)
{
    GLint v = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &v);
    return v;
}

class GLFrameBufferFormat : public testsupport::GLTest {
protected:
    // The test body's locals, its canvas included, are already released here, so the caches are
    // emptied without one.
    void TearDown() override
    {
        CFrameBufferObject::clearCaches();
        GLTest::TearDown();
    }
};

TEST_F(GLFrameBufferFormat, SharedTexturesHaveTheInternalFormatOfTheirDescriptor)
{
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    for (const FormatRow& row : kTextureRows) {
        SCOPED_TRACE(testing::Message() << "kind " << row.format.channelType << " bits " << row.format.bitsPerChannel);
        // Width and height differ so that exchanging them would show in the size checks below.
        CQelBitmap* b = CFrameBufferObject::getSharedTexture(canvas, 32, 16, code(row.format));
        ASSERT_NE(b, nullptr);
        CGLBitmap* gl = dynamic_cast<CGLBitmap*>(b);
        ASSERT_NE(gl, nullptr);
        EXPECT_TRUE(gl->isGPUOnly());
        // Besides giving the name, this leaves the texture bound, which the level and parameter
        // queries after it depend on.
        EXPECT_NE(gl->bindAndGetName(), 0u);
        EXPECT_EQ(level0(GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(row.internal));
        EXPECT_EQ(level0(GL_TEXTURE_WIDTH), 32);
        EXPECT_EQ(level0(GL_TEXTURE_HEIGHT), 16);
        // OpenGL's own defaults are GL_REPEAT for wrapping and a mipmap filter for minification.
        // The values expected here therefore show that the parameters were set; with the default
        // filter a texture of a single level would be incomplete.
        GLint wrap = 0, mag = 0, min = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
        EXPECT_EQ(mag, GL_LINEAR);
        EXPECT_EQ(min, GL_LINEAR);
        expectNoGLError("after creating the texture");
        // The same key gives the same bitmap.
        EXPECT_EQ(CFrameBufferObject::getSharedTexture(canvas, 32, 16, code(row.format)), b);
    }
}

// Bitmaps with a client copy hand over no pixels for depth formats (there
// are none to give), so they get storage of their format as well.
TEST_F(GLFrameBufferFormat, GLBitmapsOfEveryDescriptorCreateTheirTextureWithoutError)
{
    for (bool gpuOnly : {true, false}) {
        for (const FormatRow& row : kTextureRows) {
            SCOPED_TRACE(testing::Message() << (gpuOnly ? "GPU-only" : "client copy") << ", kind "
                                            << row.format.channelType << " bits " << row.format.bitsPerChannel);
            qel_refptr<CGLBitmap> b(new CGLBitmap(gpuOnly));
            // The table lists uncompressed internal formats, so compression is off before the size
            // and format are given.
            b->setCompression(false);
            b->setSize(16, 16, code(row.format));
            EXPECT_NE(b->bindAndGetName(), 0u);
            EXPECT_EQ(level0(GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(row.internal));
            expectNoGLError("after creating the texture");
        }
    }
}

// Each row is tried three ways: as a render buffer, which must work, then as a shared texture and
// as a bitmap's own texture, which must both be refused with one log message and no OpenGL error.
TEST_F(GLFrameBufferFormat, StencilDescriptorsMakeRenderBuffersAndTextureRequestsAreRefused)
{
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    for (const StencilRow& row : kStencilRows) {
        SCOPED_TRACE(testing::Message() << "stencil " << row.bits);
        const int32_t stencil = code({4, row.bits, 0, false});
        qel_refptr<CRenderBufferObject> rb(new CRenderBufferObject(64, 32, stencil, 1));
        // The parameter queries act on the bound render buffer, so it stays bound until all three
        // have run.
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rb->getName());
        GLint internal = 0, width = 0, bits = 0;
        glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_INTERNAL_FORMAT_EXT, &internal);
        glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_WIDTH_EXT, &width);
        glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_STENCIL_SIZE_EXT, &bits);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        EXPECT_EQ(width, 64);
        EXPECT_EQ(internal, static_cast<GLint>(row.internal));
        // The driver may store more or fewer bits (Mesa keeps 16 in 8).
        EXPECT_GT(bits, 0);
        expectNoGLError("after the render buffer");

        // Capturing starts after the render buffer is made, so the count covers the refused
        // request alone.
        testsupport::LogCapture log;
        EXPECT_EQ(CFrameBufferObject::getSharedTexture(canvas, 64, 32, stencil), nullptr);
        EXPECT_EQ(log.countContaining("render buffers"), 1);

        // Without clearing, the message of the shared-texture request would be counted again and
        // the total below would be 2.
        log.clear();
        qel_refptr<CGLBitmap> b(new CGLBitmap(true));
        b->setSize(16, 16, stencil);
        // A refused bitmap reports name 0 and serial 0. The size call, the bind and the serial
        // query together may log the refusal just once.
        EXPECT_EQ(b->bindAndGetName(), 0u);
        EXPECT_EQ(b->getTextureSerial(), 0u);
        EXPECT_EQ(log.countContaining("render buffers"), 1);
        expectNoGLError("after the refused texture");
    }
}

TEST_F(GLFrameBufferFormat, RenderBuffersUseTheMultisampleCallOnlyForMoreThanOneSample)
{
    const int32_t depthStencil = code({5, 24, 0, false});
    for (int samples : {1, 4}) {
        // A new counter for each sample count, made before the render buffer, so that it sees the
        // storage call made during construction.
        orb::gl::GLCallCounter c;
        qel_refptr<CRenderBufferObject> rb(new CRenderBufferObject(64, 64, depthStencil, samples));
        EXPECT_EQ(c.calls("glRenderbufferStorageEXT"), samples == 1 ? 1u : 0u);
        EXPECT_EQ(c.calls("glRenderbufferStorageMultisampleEXT"), samples == 1 ? 0u : 1u);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rb->getName());
        // Starts at -1 because 0 is a valid answer: a query that wrote nothing must not pass for a
        // single-sampled buffer.
        GLint got = -1;
        glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_SAMPLES_EXT, &got);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        // Storage made without the multisample call reports 0 samples, not 1. For the other case
        // exactly 4 is expected, although OpenGL allows a driver to give more than was asked for.
        EXPECT_EQ(got, samples == 1 ? 0 : 4);
    }
}

} // namespace

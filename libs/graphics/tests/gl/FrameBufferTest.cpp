// Frame buffer objects against Mesa: the process-wide cache and its clearing
// by the last canvas, the attachment skip rules (bitmap, face and texture
// serial), draw buffers, and the status messages of incomplete frame buffers
// that the driver really reports.
#include <string>

#include "core/LogCapture.h"
#include "gl/FrameBuffer.h"
#include "gl/GLApi.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "gl/texture/GLBitmap.h"

using orb::gl::GLCallCounter;
using testsupport::glInteger;

namespace {

// Most checks here compare two things: how many OpenGL calls a wrapper method made, taken from
// GLCallCounter, and what the driver then reports for the bound frame buffer. The queries, the
// status check and the draw-buffer state all refer to that bound object, so each test that
// attaches something binds its frame buffer first. Bitmaps and render buffers are held in
// reference pointers for as long as they are attached. The fixture puts the window's buffers back
// afterwards, so a test may stop at a failed assertion with its frame buffer still bound.
const int32_t kRGBA8 = TBitmapFormat{2, 8, 8, false}.pack();
// A pixel format for storage. CFrameBufferObject::kDepthStencil, used further down, is something
// else: it names an attachment point.
const int32_t kDepthStencil = TBitmapFormat{5, 24, 0, false}.pack();

class GLFrameBuffer : public testsupport::GLTest {
protected:
    // The order matters: GL_BACK belongs to the window's frame buffer and is an invalid draw or
    // read buffer while a frame buffer object is bound, so unbinding comes first. The caches are
    // emptied once nothing is bound any more.
    void TearDown() override
    {
        CFrameBufferObject::unbind();
        CFrameBufferObject::restoreDrawBuffer();
        glReadBuffer(GL_BACK);
        CFrameBufferObject::clearCaches();
        GLTest::TearDown();
    }
};

// Asks about the frame buffer bound at the moment. An empty point gives 0, also when the driver
// rejects the query and leaves v untouched.
GLint attachedName(GLenum point)
{
    GLint v = 0;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &v);
    return v;
}

// Describes a square bitmap of one level and leaves it to the first attach or bind to make the
// texture: a bitmap with a client copy still has serial 0 after this. The two kinds get different
// formats, kRGBA8 for GPU-only and 3 for a client copy.
qel_refptr<CGLBitmap> makeTexture(int size, bool cube = false, bool gpuOnly = true)
{
    qel_refptr<CGLBitmap> b(new CGLBitmap(gpuOnly));
    b->setCompression(false);
    b->setSize(size, size, 1, gpuOnly ? kRGBA8 : 3, cube);
    return b;
}

TEST_F(GLFrameBuffer, TheCacheSharesOneObjectPerKeyAndTheLastCanvasEmptiesIt)
{
    // With another canvas alive, releasing the one made below would not be releasing the last, and
    // the cache would keep its reference.
    ASSERT_EQ(CGLCanvas::getLiveCanvasCount(), 0);
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    // Held by a reference pointer so that the object outlives the cache's entry and its count can
    // still be read. The second object, b, is a plain pointer and is just compared.
    qel_refptr<CFrameBufferObject> a = CFrameBufferObject::get(512, 512, 0);
    EXPECT_EQ(CFrameBufferObject::get(512, 512, 0), a.get());
    CFrameBufferObject* b = CFrameBufferObject::get(512, 512, 1);
    EXPECT_NE(b, a.get());
    EXPECT_EQ(a->getRefCount(), 2); // ours and the cache's
    // Releasing the last canvas makes the cache let go, so the count falls from 2 to 1.
    canvas = nullptr;
    EXPECT_EQ(a->getRefCount(), 1);
}

TEST_F(GLFrameBuffer, AttachmentsAreSkippedOnlyWhenBitmapFaceAndTextureAreTheSame)
{
    qel_refptr<CFrameBufferObject> fbo(new CFrameBufferObject(64, 64));
    fbo->bind();
    EXPECT_TRUE(fbo->isBound());
    qel_refptr<CGLBitmap> cube = makeTexture(64, true);
    GLCallCounter c;
    // The arguments are colour point, cube face and bitmap. Going from face 2 to face 3 of one
    // bitmap needs a second OpenGL call; asking for face 3 again needs none.
    fbo->attachTexture(0, 2, cube);
    fbo->attachTexture(0, 3, cube);
    EXPECT_EQ(c.calls("glFramebufferTexture2DEXT"), 2u);
    c.restart();
    fbo->attachTexture(0, 3, cube);
    EXPECT_EQ(c.calls("glFramebufferTexture2DEXT"), 0u);
    GLint face = 0;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE_EXT, &face);
    // Faces count on from positive X, so face 3 is negative Y.
    EXPECT_EQ(face, GL_TEXTURE_CUBE_MAP_POSITIVE_X + 3);

    // The depth point is decided by its own bitmap and face.
    qel_refptr<CGLBitmap> depth(new CGLBitmap(true));
    depth->setSize(64, 64, TBitmapFormat{3, 24, 0, false}.pack());
    c.restart();
    fbo->attachTexture(CFrameBufferObject::kDepth, 0, depth);
    fbo->attachTexture(CFrameBufferObject::kDepth, 0, depth);
    EXPECT_EQ(c.calls("glFramebufferTexture2DEXT"), 1u);
    EXPECT_TRUE(CFrameBufferObject::checkStatus());
}

TEST_F(GLFrameBuffer, ATextureThatDoesNotExistYetOrWasRecreatedIsAttachedByItsCurrentName)
{
    qel_refptr<CFrameBufferObject> fbo(new CFrameBufferObject(64, 64));
    fbo->bind();
    qel_refptr<CGLBitmap> b = makeTexture(64, false, false);
    ASSERT_EQ(b->getTextureSerial(), 0u);
    // Sets a known binding, so that the check after the attach can tell whether making the texture
    // disturbed it.
    glBindTexture(GL_TEXTURE_2D, 0);
    fbo->attachTexture(0, 0, b);
    EXPECT_NE(b->getTextureSerial(), 0u);
    const GLint first = attachedName(GL_COLOR_ATTACHMENT0_EXT);
    EXPECT_NE(first, 0);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), 0) << "the unit's binding is left as it was";

    // The canvas recovers a texture deleted behind its back with a new name.
    GLuint name = static_cast<GLuint>(first);
    glDeleteTextures(1, &name);
    b->bind();
    // Bitmap and face are the same as in the first attach, so the one call counted below has to
    // come from the changed texture serial.
    GLCallCounter c;
    fbo->attachTexture(0, 0, b);
    EXPECT_EQ(c.calls("glFramebufferTexture2DEXT"), 1u);
    EXPECT_EQ(static_cast<uint32_t>(attachedName(GL_COLOR_ATTACHMENT0_EXT)),
              dynamic_cast<CBaseGLObject*>(b->getTextureObject())->getTextureName());
    EXPECT_TRUE(CFrameBufferObject::checkStatus());
}

TEST_F(GLFrameBuffer, ADepthStencilRenderBufferFillsBothPointsUntilAPlainDepthBufferReplacesIt)
{
    qel_refptr<CFrameBufferObject> fbo(new CFrameBufferObject(64, 64));
    fbo->bind();
    qel_refptr<CGLBitmap> colour = makeTexture(64);
    fbo->attachTexture(0, 0, colour);
    qel_refptr<CRenderBufferObject> ds(new CRenderBufferObject(64, 64, kDepthStencil, 1));
    GLCallCounter c;
    fbo->attachRenderBuffer(CFrameBufferObject::kDepthStencil, ds);
    fbo->attachRenderBuffer(CFrameBufferObject::kDepthStencil, ds);
    // Two requests make one call: a single attach fills the depth and the stencil point, and the
    // repeated request is skipped.
    EXPECT_EQ(c.calls("glFramebufferRenderbufferEXT"), 1u);
    EXPECT_EQ(attachedName(GL_STENCIL_ATTACHMENT_EXT), static_cast<GLint>(ds->getName()));
    EXPECT_EQ(fbo->getStencilRenderBuffer(), ds.get());
    EXPECT_TRUE(CFrameBufferObject::checkStatus());
    EXPECT_EQ(glInteger(GL_STENCIL_BITS), 8);

    qel_refptr<CRenderBufferObject> depth(new CRenderBufferObject(64, 64, TBitmapFormat{3, 24, 0, false}.pack(), 1));
    // The null buffer empties both points. The plain depth buffer then fills the depth point
    // alone, which leaves stencil at 0.
    fbo->attachRenderBuffer(CFrameBufferObject::kDepthStencil, nullptr);
    fbo->attachRenderBuffer(CFrameBufferObject::kDepth, depth);
    EXPECT_EQ(attachedName(GL_STENCIL_ATTACHMENT_EXT), 0);
    EXPECT_EQ(attachedName(GL_DEPTH_ATTACHMENT_EXT), static_cast<GLint>(depth->getName()));
    EXPECT_EQ(fbo->getStencilRenderBuffer(), nullptr);
    EXPECT_TRUE(CFrameBufferObject::checkStatus());
}

TEST_F(GLFrameBuffer, DrawBuffersTranslateTheirEntries)
{
    qel_refptr<CFrameBufferObject> fbo(new CFrameBufferObject(64, 64));
    fbo->bind();
    qel_refptr<CGLBitmap> a = makeTexture(64), b = makeTexture(64);
    fbo->attachTexture(0, 0, a);
    fbo->attachTexture(1, 0, b);
    fbo->setDrawBuffers({CFrameBufferObject::kNoDrawBuffer});
    EXPECT_EQ(glInteger(GL_DRAW_BUFFER0_ARB), GL_NONE);
    // The read buffer follows the first entry of the list: GL_NONE here, and attachment 1 for {1,
    // 0} below.
    EXPECT_EQ(glInteger(GL_READ_BUFFER), GL_NONE);
    fbo->setDrawBuffers({1, 0});
    EXPECT_EQ(glInteger(GL_DRAW_BUFFER0_ARB), GL_COLOR_ATTACHMENT1_EXT);
    EXPECT_EQ(glInteger(GL_DRAW_BUFFER1_ARB), GL_COLOR_ATTACHMENT0_EXT);
    EXPECT_EQ(glInteger(GL_READ_BUFFER), GL_COLOR_ATTACHMENT1_EXT);
    CFrameBufferObject::unbind();
    EXPECT_EQ(CFrameBufferObject::current(), nullptr);
    // Called after unbinding, because GL_BACK can't be selected while a frame buffer object is
    // bound.
    CFrameBufferObject::restoreDrawBuffer();
    EXPECT_EQ(glInteger(GL_DRAW_BUFFER), GL_BACK);
}

TEST_F(GLFrameBuffer, IncompleteFrameBuffersLogTheDriversReason)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas can capture nothing; what they create is handed
        // back through keep.
        void (*build)(CFrameBufferObject&, qel_refptr<CRenderBufferObject>* keep);
        const char* message;
    };
    const Case cases[] = {
        {"nothing attached", [](CFrameBufferObject&, qel_refptr<CRenderBufferObject>*) {},
         "Attachments are missing! At least one image (texture) must be bound to the frame buffer object!"},
        {"a texture without storage",
         [](CFrameBufferObject& f, qel_refptr<CRenderBufferObject>* keep) {
             // A render buffer of 0 by 0 has no image, which makes its attachment incomplete.
             keep[0] = new CRenderBufferObject(0, 0, kRGBA8, 1);
             f.attachRenderBuffer(0, keep[0]);
         },
         "An attachment could not be bound to frame buffer object!"},
        {"different sample counts",
         [](CFrameBufferObject& f, qel_refptr<CRenderBufferObject>* keep) {
             keep[0] = new CRenderBufferObject(64, 64, kRGBA8, 4);
             keep[1] = new CRenderBufferObject(64, 64, kRGBA8, 1);
             f.attachRenderBuffer(0, keep[0]);
             f.attachRenderBuffer(1, keep[1]);
         },
         "All images must have the same number of multisample samples."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        qel_refptr<CFrameBufferObject> fbo(new CFrameBufferObject(64, 64));
        fbo->bind();
        // Owns the render buffers beyond the build call, so that they still exist when the status
        // is checked.
        qel_refptr<CRenderBufferObject> keep[2];
        test.build(*fbo, keep);
        // Made after the build step, so the single expected line comes from checkStatus.
        testsupport::LogCapture log;
        EXPECT_FALSE(CFrameBufferObject::checkStatus());
        // Stops the test on a wrong count, since the next line reads the first entry.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], test.message);
        CFrameBufferObject::unbind();
    }
}

} // namespace

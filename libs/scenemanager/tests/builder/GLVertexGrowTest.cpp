// The scene graph's grower drawn through the OpenGL canvas: a part whose
// quad uses vertices beyond 65535 (32-bit indices) lights exactly its pixels.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "builder/VertexGrow.h"
#include "engine/VertexCollection.h"
#include "gl/GLApi.h"
#include "gl/GLCanvas.h"
#include "gl/GLTestContext.h"
#include "scene/Mesh.h"
#include "shader/forward/SceneManager.h"
#include "shader/forward/SceneShader.h"
#include "vertex/VertexDescription.h"

using namespace scenemanager;
using testsupport::kGLTestHeight;
using testsupport::kGLTestWidth;

namespace {

// Feeds a grower enough vertices to push a quad's indices past 65535, draws the resulting part in
// a real GL context and compares the pixels read back. The fixture builds the canvas on the
// context and the scene manager on the canvas, and takes them down in the reverse order. Pixel
// checks use a top left origin, as the canvas does.
class GLVertexGrow : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // A fatal failure in the base class only returns from the base class's function, so
        // without this check the canvas would be set up without a working context.
        if (HasFatalFailure())
            return;
        canvas = new CGLCanvas(nullptr);
        canvas->setCanvasSize(kGLTestWidth, kGLTestHeight, kGLTestWidth, kGLTestHeight);
        canvas->setDrawMode(4); // drawable pixels, origin top left
        manager = std::make_unique<SceneManager>(canvas.get());
    }
    void TearDown() override
    {
        // The manager was given a raw pointer to the canvas and must go first; both must go while
        // the context still exists.
        manager.reset();
        canvas.release();
        GLTest::TearDown();
    }

    // Whether the pixel (origin top left) is lit.
    bool lit(const std::vector<uint8_t>& frame, int x, int y) const
    {
        // glReadPixels delivers the bottom row first, so row y from the top is row height - 1 - y
        // in the buffer. Of the four bytes per pixel only red is tested.
        return frame[(size_t(kGLTestHeight - 1 - y) * kGLTestWidth + size_t(x)) * 4] > 128;
    }

    qel_refptr<CGLCanvas> canvas;
    std::unique_ptr<SceneManager> manager;
};

TEST_F(GLVertexGrow, AQuadBeyondSixteenBitIndicesDrawsItsPixels)
{
    // Position at 0, colour at 12 (not drawn by this shader), stride 16.
    qel_refptr<CQelVertexDescription> layout = new CQelVertexDescription(16, 2);
    layout->setElement(0, 0, 0, 3, 0);
    layout->setElement(1, 2, 12, 4, 1);
    layout->finish();
    qel_refptr<Shader> shader = new Shader(manager.get());
    shader->setVertexDescription(layout);
    qel_refptr<PixelMaterial> material = new PixelMaterial(shader, nullptr, 0);

    qel_refptr<CVertexGrow> grow = new CVertexGrow(manager.get(), material);
    ASSERT_TRUE(grow->isValid());
    // 70000 vertices far off screen that no index uses, then the quad
    // (20, 10) .. (60, 30).
    constexpr int kUnused = 70000;
    // These vertices are all equal, yet each must keep its own number: the first corner is then
    // vertex 70000, an index that 16 bits cannot hold.
    for (int i = 0; i < kUnused; ++i) {
        grow->setVertex(CVector3(-1000, -1000, 0), CVector3(), CVector2(), 0xffffffffu);
        grow->nextVertex();
    }
    const CVector3 corners[4] = {{20, 10, 0}, {60, 10, 0}, {60, 30, 0}, {20, 30, 0}};
    for (const CVector3& c : corners) {
        grow->setVertex(c, CVector3(), CVector2(), 0xffffffffu);
        grow->nextVertex();
    }
    grow->addQuad(kUnused, kUnused + 1, kUnused + 2, kUnused + 3);
    MeshPart part;
    ASSERT_TRUE(grow->createMeshPart(part));
    ASSERT_EQ(dynamic_cast<VertexBlaster*>(part.collection.get())->getIndexType(), kIndexType32);

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
    part.collection->draw(0, 0.0);
    expectNoGLError("draw");
    std::vector<uint8_t> frame(size_t(kGLTestWidth) * kGLTestHeight * 4);
    glReadPixels(0, 0, kGLTestWidth, kGLTestHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());

    // The region checked is wider than the quad, so stray pixels count as well as missing ones.
    // Pixel 20 has its centre at 20.5, inside, and pixel 60 at 60.5, outside, hence the half-open
    // ranges.
    int wrong = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            const bool inside = x >= 20 && x < 60 && y >= 10 && y < 30;
            wrong += lit(frame, x, y) == inside ? 0 : 1;
        }
    EXPECT_EQ(wrong, 0);
}

} // namespace

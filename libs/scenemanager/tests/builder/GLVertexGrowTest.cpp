// The scene graph's grower drawn through the OpenGL canvas: a part whose
// quad uses vertices beyond 65535 (32-bit indices) lights exactly its pixels.
#include <gtest/gtest.h>

#include <vector>

#include "builder/VertexGrow.h"
#include "engine/VertexCollection.h"
#include "scene/Mesh.h"
#include "support/GLSceneManagerFixture.h"

using namespace scenemanager;

namespace {

class GLVertexGrow : public scenetest::GLSceneManagerTest {};

TEST_F(GLVertexGrow, AQuadBeyondSixteenBitIndicesDrawsItsPixels)
{
    // Position at 0, colour at 12 (not drawn by this shader), stride 16.
    qel_refptr<CQelVertexDescription> layout = new CQelVertexDescription(16, 2);
    layout->setElement(0, 0, 0, 3, 0);
    layout->setElement(1, 2, 12, 4, 1);
    layout->finish();
    qel_refptr<PixelMaterial> material = materialFor(layout);

    qel_refptr<CVertexGrow> grow = new CVertexGrow(manager.get(), material);
    ASSERT_TRUE(grow->isValid());
    // 70000 vertices far off screen that no index uses, then the quad
    // (20, 10) .. (60, 30).
    constexpr int kUnused = 70000;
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

    const std::vector<uint8_t> frame = drawWhite(part.collection.get());

    int wrong = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            const bool inside = x >= 20 && x < 60 && y >= 10 && y < 30;
            wrong += lit(frame, x, y) == inside ? 0 : 1;
        }
    EXPECT_EQ(wrong, 0);
}

} // namespace

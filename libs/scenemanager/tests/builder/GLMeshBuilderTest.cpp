// Builder parts drawn through the OpenGL canvas: a part of more than 65536
// distinct vertices reaches its last vertices through 32-bit indices.
#include <gtest/gtest.h>

#include <vector>

#include "builder/MeshBuilder.h"
#include "scene/Mesh.h"
#include "support/GLSceneManagerFixture.h"

using namespace scenemanager;

namespace {

class GLMeshBuilder : public scenetest::GLSceneManagerTest {};

TEST_F(GLMeshBuilder, SeventyThousandDistinctVerticesDrawEveryTriangle)
{
    qel_refptr<CQelVertexDescription> layout = new CQelVertexDescription(12, 1);
    layout->setElement(0, 0, 0, 3, 0);
    layout->finish();
    qel_refptr<PixelMaterial> material = materialFor(layout);

    // Triangle t fills the lower-left half of a 3 x 3 square in cell t of a
    // grid of 4 x 4 pixel cells, 160 cells a row: no two share a corner.
    constexpr int kTriangles = 23334; // 70002 vertices
    constexpr int kColumns = 160;
    MeshBuilder builder(manager.get());
    qel_refptr<TriMesh> mesh = new TriMesh(nullptr);
    builder.openMesh(mesh);
    builder.setMaterial(material);
    builder.beginPrimitive(kBuilderTriangles);
    for (int t = 0; t < kTriangles; ++t) {
        const float x = float(4 * (t % kColumns));
        const float y = float(4 * (t / kColumns));
        builder.addVertex(x, y, 0, 1);
        builder.addVertex(x + 3, y, 0, 1);
        builder.addVertex(x, y + 3, 0, 1);
    }
    builder.endPrimitive();
    std::vector<MeshPart> parts;
    ASSERT_EQ(builder.closeMesh(parts), mesh.get());
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_EQ(parts[0].collection->getVertexCount(), 3 * kTriangles);

    const std::vector<uint8_t> frame = drawWhite(parts[0].collection.get());

    int missing = 0;
    int extra = 0;
    for (int t = 0; t < kTriangles; ++t) {
        const int x = 4 * (t % kColumns);
        const int y = 4 * (t / kColumns);
        missing += lit(frame, x, y) && lit(frame, x + 1, y) && lit(frame, x, y + 1) ? 0 : 1;
        extra += lit(frame, x + 2, y + 2) || lit(frame, x + 3, y + 3) ? 1 : 0;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(extra, 0);
    // Nothing beyond the last cell.
    EXPECT_FALSE(lit(frame, 4 * (kTriangles % kColumns) + 1, 4 * (kTriangles / kColumns)));
}

} // namespace

// The material pools: slot reuse after deleting, a range deleted twice, the
// index type of the blaster, describe, the container mode, use counts that
// saturate, vertices outside the pool, the encodings and the dumps.
#include <gtest/gtest.h>

#include "core/LogCapture.h"
#include "engine/VertexCollection.h"
#include "scene/Mesh.h"
#include "support/VoxelPainterFixture.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/Painter.h"

namespace {

// Matched as part of a log line, so it has to follow the wording of the pool's warning exactly.
const char kZeroCount[] =
    "Warnung: CGlobalMaterialInstance::deleteIndices: detected 0 reference count in m_vertexdatarefcount";

class Pool : public scenetest::VoxelPainterFixture {
protected:
    // The pool starts empty with its origin at zero, so positions in the tests are also positions
    // relative to the pool.
    qel_refptr<CGlobalMaterialInstance> make()
    {
        return new CGlobalMaterialInstance(controller.get(), controller->getTables()->getGlobalMaterial(0), &port,
                                           CVector3(0, 0, 0), nullptr);
    }
    // n vertices at (i / 1024, 0, 0) world units.
    void addVertices(CGlobalMaterialInstance& pool, int n)
    {
        // The modulo keeps x at or below 59999 / 1024, about 58.6, which is under the pool's limit
        // of 65535 / 1024. Large pools can thus be filled without clamping.
        for (int i = 0; i < n; ++i) {
            // Slots run from 0 upwards only in a pool that has no freed slots; otherwise those are
            // handed out first.
            const int slot = pool.allocVertex();
            pool.writeVertex(slot, CVector3(float(i % 60000) / 1024.0f, 0, 0), CVector3(0, 1, 0), 0, 0,
                             CVector3(1, 0, 0), 1, 0xFFFFFFFFu);
        }
    }
};

} // namespace

TEST_F(Pool, DeletedSlotsAreReusedSmallestFirstAndADoubleDeleteOnlyWarns)
{
    qel_refptr<CGlobalMaterialInstance> pool = make();
    addVertices(*pool, 6);
    // addTriangle returns the position of the triangle's first index, so the results go up in
    // steps of three.
    EXPECT_EQ(pool->addTriangle(0, 1, 2, 1), 0);
    EXPECT_EQ(pool->addTriangle(3, 4, 5, 1), 3);
    EXPECT_EQ(pool->addTriangle(3, 4, 2, 1), 6);
    // The range is in index positions and its end is excluded: 0, 1 and 2 are deleted.
    pool->deleteIndices(0, 3); // only it uses 0 and 1; 2 stays in use
    EXPECT_EQ(pool->getFreeVertices().getCount(), 2);
    EXPECT_EQ(pool->allocVertex(), 0);
    EXPECT_EQ(pool->allocVertex(), 1);
    // Both freed slots are taken again, so the pool grows past its first six vertices.
    EXPECT_EQ(pool->allocVertex(), 6);
    EXPECT_EQ(pool->addTriangle(0, 1, 6, 1), 0);

    // Removes the triangles (3, 4, 5) and (3, 4, 2). Vertex 2 lost its other use in the first
    // delete, so all four counts reach zero.
    pool->deleteIndices(3, 9);
    EXPECT_EQ(pool->getFreeVertices().getCount(), 4); // 2, 3, 4 and 5
    {
        testsupport::LogCapture log;
        pool->deleteIndices(3, 9);
        // One warning for each of the six index positions, not for each of the four vertices.
        EXPECT_EQ(log.countContaining(kZeroCount), 6);
    }
    // Each position is in the free heap once: two new triangles take them.
    EXPECT_EQ(pool->getFreeTriangles().getCount(), 2);
    EXPECT_EQ(pool->addTriangle(0, 1, 6, 1), 3);
    EXPECT_EQ(pool->addTriangle(0, 1, 6, 1), 6);
    // The two freed positions 3 and 6 are used up, so this triangle is appended at the end.
    EXPECT_EQ(pool->addTriangle(0, 1, 6, 1), 9);
    // Slot 0's count was not touched by the second delete.
    EXPECT_EQ(pool->getRefCount(0), 4);
}

TEST_F(Pool, TheBlasterTakes16BitIndicesUpTo65529Vertices)
{
    struct Row {
        int vertices;
        int indexType;
    };
    // The two rows sit on either side of the switch. This limit belongs to the blaster and is
    // lower than the one at which the pool widens its own indices.
    for (const Row& row : {Row{65529, kIndexType16}, Row{65530, kIndexType32}}) {
        qel_refptr<CGlobalMaterialInstance> pool = make();
        addVertices(*pool, row.vertices);
        // Uses the last vertex, so the highest index of the pool really occurs in the data.
        pool->addTriangle(0, 1, row.vertices - 1, 1);
        DeferredVertexBlasterParts parts;
        pool->fillVertexBlaster(0, parts);
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0]->getIndexType(), row.indexType) << row.vertices;
        EXPECT_EQ(parts[0]->getIndexCount(), 3);
        // Vertices that no triangle uses are counted too; only three are referenced here.
        EXPECT_EQ(parts[0]->getVertexCount(), row.vertices);
    }
}

TEST_F(Pool, DescribeNamesTheBlockOfItsPainter)
{
    CStdOstrelPainter painter(&port, controller.get(), -1, -1, CIVector3(3, 1, -2));
    CGlobalMaterialInstance* pool = painter.getMaterialInstance(0);
    addVertices(*pool, 24);
    for (int t = 0; t < 12; ++t)
        pool->addTriangle(t, t + 1, t + 2, 1);
    // The figures after the block are indices and vertices: 12 triangles make 36 indices.
    EXPECT_EQ(toUtf8(pool->describe()), "CGlobalMaterialInstance((3, 1, -2), 36, 24)");
    // Takes a counted reference before the link to the painter is cut, so the second describe does
    // not depend on the painter's hold on the pool.
    qel_refptr<CGlobalMaterialInstance> kept = pool;
    pool->clearPainter();
    EXPECT_EQ(toUtf8(pool->describe()), "CGlobalMaterialInstance(36, 24)");
}

TEST_F(Pool, SceneMeshesInNormalAndContainerMode)
{
    qel_refptr<CGlobalMaterialInstance> pool = make();
    EXPECT_EQ(pool->createSceneMesh(false), nullptr); // no indices
    addVertices(*pool, 3);
    pool->addTriangle(0, 1, 2, 1);
    qel_refptr<scenemanager::TriMesh> mesh = pool->createSceneMesh(false);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(toUtf8(mesh->getName()), "CUBES");
    ASSERT_EQ(mesh->getPartCount(), 1);
    auto* blaster = dynamic_cast<DeferredVertexBlaster*>(mesh->getPart(0)->collection.get());
    ASSERT_NE(blaster, nullptr);
    CBox box;
    blaster->getBoundingBox(box);
    // The last of the three vertices lies at x = 2 / 1024, so the box comes out in world units,
    // not in the packed form.
    EXPECT_FLOAT_EQ(box.m_max.x, 2.0f / 1024.0f);
    // Container mode: the mesh keeps the pool alive and the pool is final.
    qel_refptr<scenemanager::TriMesh> kept = pool->createSceneMesh(true);
    ASSERT_NE(kept, nullptr);
    // An uncounted pointer: once pool is reset, it stays valid only through the mesh in kept,
    // which therefore has to live to the end of the test.
    CGlobalMaterialInstance* raw = pool.get();
    pool = nullptr;
    EXPECT_TRUE(raw->isContainerMode());
    testsupport::LogCapture log;
    raw->deleteIndices(0, 3);
    EXPECT_TRUE(log.contains("container mode"));
    // The delete was refused as a whole; the log line alone would not show that the indices are
    // still there.
    EXPECT_EQ(raw->getIndexCount(), 3);
}

// A pool keeps its indices in 16 bits until it makes a vertex slot above
// 65535; the indices it was given read back the
// same before and after, and from its final form.
TEST_F(Pool, IndicesStayIn16BitsUntilAVertexNeedsMoreAndReadBackTheSame)
{
    struct Row {
        int vertices;
        bool shortIndices;
    };
    // Slots count from 0, so 65536 vertices end at slot 65535, which still fits 16 bits; one more
    // vertex needs slot 65536.
    for (const Row& row : {Row{3, true}, Row{65536, true}, Row{65537, false}}) {
        qel_refptr<CGlobalMaterialInstance> pool = make();
        addVertices(*pool, 3);
        // These two triangles go in before the pool grows, so in the last row they have to survive
        // the change to wider indices.
        pool->addTriangle(0, 1, 2, 1);
        pool->addTriangle(2, 1, 0, 1);
        addVertices(*pool, row.vertices - 3);
        const int last = row.vertices - 1;
        pool->addTriangle(last, 0, 1, 1);
        EXPECT_EQ(pool->hasShortIndices(), row.shortIndices) << row.vertices;
        // Makes the pool final, so the indices below are read from that form.
        qel_refptr<scenemanager::TriMesh> mesh = pool->createSceneMesh(true);
        ASSERT_NE(mesh, nullptr);
        const uint32_t given[9] = {0, 1, 2, 2, 1, 0, uint32_t(last), 0, 1};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(pool->getIndex(i), given[i]) << row.vertices << " " << i;
        EXPECT_EQ(pool->getLiveTriangleCount(), 3);
    }
}

TEST_F(Pool, UseCountsSaturateAndVerticesOutsideThePoolAreClampedWithOneLine)
{
    qel_refptr<CGlobalMaterialInstance> pool = make();
    addVertices(*pool, 3);
    for (int i = 0; i < 300; ++i)
        pool->addTriangle(0, 1, 2, 1);
    // The count stops at 255, although vertex 0 has 300 uses.
    EXPECT_EQ(pool->getRefCount(0), 255);
    pool->deleteIndices(0, 300 * 3);
    // At 255 the true number of uses is no longer known, so deletes leave the count alone.
    // Counting down would reach zero after 255 deletes, with 45 triangles still using the vertex.
    EXPECT_EQ(pool->getRefCount(0), 255);
    EXPECT_EQ(pool->getFreeVertices().getCount(), 0); // a saturated slot is never freed

    testsupport::LogCapture log;
    const int slot = pool->allocVertex();
    // Two coordinates are out of range here, x above and y below, yet the vertex counts as clamped
    // once; the second write brings the total to 2 without another log line.
    pool->writeVertex(slot, CVector3(70.0f, -1.0f, 3.0f), CVector3(0, 1, 0), 0, 0, CVector3(1, 0, 0), 1, 0);
    pool->writeVertex(slot, CVector3(80.0f, 0.0f, 3.0f), CVector3(0, 1, 0), 0, 0, CVector3(1, 0, 0), 1, 0);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(pool->getClampedVertexCount(), 2);
    const CVector3 p = pool->vertexPosition(slot);
    // The position read back comes from the second write: x = 80 is held at the largest 16-bit
    // step, about 63.999.
    EXPECT_FLOAT_EQ(p.x, 65535.0f / 1024.0f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
}

TEST(PoolEncoding, CompressedFieldsAndTheNameTables)
{
    EXPECT_EQ(encodeUnitByte(1.0f), 255);
    EXPECT_EQ(encodeUnitByte(-1.0f), 0);
    // Input outside -1 to 1 is clamped before it is packed, so it cannot wrap like the texture
    // coordinates below.
    EXPECT_EQ(encodeUnitByte(5.0f), 255);
    EXPECT_NEAR(decodeTexCoord(encodeTexCoord(0.25f)), 0.25f, 1e-4f);
    EXPECT_NEAR(decodeTexCoord(encodeTexCoord(-2.5f)), -2.5f, 1e-4f);
    // 1.5 and above wrap in the 16-bit field.
    EXPECT_LT(decodeTexCoord(encodeTexCoord(1.5f)), 0.0f);
    // The lowest byte loses its low bits, F8 becoming F0, so a colour need not come back exactly.
    EXPECT_EQ(decodeVertexColour(encodeVertexColour(0xFF80F0F8u)), 0xFF80F0F0u);
    EXPECT_STREQ(surfaceTypeName(0), "QEL_MAT_DEFAULT");
    EXPECT_STREQ(surfaceTypeName(21), "QEL_MAT_AIR");
    EXPECT_STREQ(environmentName(16), "QEL_ENVIRONMENT_FIRE");
    testsupport::LogCapture log;
    int32_t counts[kSurfaceTypeCount] = {};
    counts[20] = 7;
    dumpSurfaceTypeCounts(counts);
    ASSERT_EQ(log.lines.size(), 23u);
    EXPECT_EQ(log.lines[0], "----------------------");
    EXPECT_EQ(log.lines[21], "QEL_MAT_CONCRETE: 7");
    float weights[kEnvironmentCount] = {};
    weights[15] = 0.5f;
    dumpEnvironmentWeights(weights);
    // The capture still holds the first dump, so the lines of the second one start at 23.
    ASSERT_EQ(log.lines.size(), 23u + 19u);
    EXPECT_EQ(log.lines[23 + 16], "QEL_ENVIRONMENT_FIRE: 0");
    // The weight at index 15 appears one line after FIRE, whose index is 16, so a line's place in
    // this dump does not simply follow from the index.
    EXPECT_EQ(log.lines[23 + 17], "QEL_ENVIRONMENT_BEACH: 0.5");
}

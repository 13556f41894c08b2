// The voxel painter: vertex sharing and smoothing groups, the triangles of a
// quad and of the back pass, heat, normal corrections, group limits, the
// dominant material, one-mesh ranges, and the shared hash grids.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "core/LogCapture.h"
#include "core/ReportCapture.h"
#include "math/Matrix.h"
#include "support/VoxelPainterFixture.h"
#include "voxel/PropertyTree.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/Painter.h"

namespace {

using scenetest::VoxelPainterFixture;

COstrelPaintVertex at(int x, int y, int z, float u = 0.0f)
{
    COstrelPaintVertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.u = u;
    return v;
}

COstrelPaintPolygon polygon(std::initializer_list<COstrelPaintVertex> corners, int material = 1)
{
    COstrelPaintPolygon p;
    p.count = 0;
    for (const auto& c : corners)
        p.vertex[p.count++] = c;
    p.material = material;
    p.calcPolygonNormal();
    return p;
}

CVector3 unit(CVector3 v)
{
    v.normalize();
    return v;
}

CVector3 negSum(const CVector3& a, const CVector3& b)
{
    return unit(CVector3(-a.x - b.x, -a.y - b.y, -a.z - b.z));
}

// The stored normals are bytes: within one step of 2/255.
void expectNormal(const CVector3& got, const CVector3& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 0.009f) << what;
    EXPECT_NEAR(got.y, want.y, 0.009f) << what;
    EXPECT_NEAR(got.z, want.z, 0.009f) << what;
}

class Painter : public VoxelPainterFixture {
protected:
    void SetUp() override
    {
        VoxelPainterFixture::SetUp();
        setMaterial(1, 0, true, false);
    }
    void TearDown() override
    {
        painter = nullptr;
        CPainterHashGrids::destroy();
        VoxelPainterFixture::TearDown();
    }
    CStdOstrelPainter& make(int row = 0)
    {
        painter = new CStdOstrelPainter(&port, controller.get(), 4, row, CIVector3(0, 0, 0));
        painter->setBlock(CIVector3(0, 0, 0), 0.25f);
        return *painter;
    }
    CGlobalMaterialInstance& pool(int global = 0) { return *painter->findMaterialInstance(global); }
    std::vector<uint32_t> indices(int global = 0)
    {
        std::vector<uint32_t> out;
        for (int i = 0; i < pool(global).getIndexCount(); ++i)
            out.push_back(pool(global).getIndex(i));
        return out;
    }

    // Two triangles over the shared edge B-C, at an angle.
    const COstrelPaintVertex A = at(0, 0, 0), B = at(1024, 0, 0), C = at(0, 0, 1024), D = at(1024, 512, 1024);
    qel_refptr<CStdOstrelPainter> painter;
};

} // namespace

TEST_F(Painter, SharedCornersSumTheNegatedFaceNormalsAndFlatNormalsShareOnlyEqualNormals)
{
    struct Row {
        const char* what;
        bool flat;
        bool coplanar;
        int vertices;
    };
    const Row rows[] = {
        {"smooth", false, false, 4},
        {"flat, at an angle", true, false, 6},
        {"flat, coplanar", true, true, 4},
    };
    for (const Row& row : rows) {
        CStdOstrelPainter& p = make();
        COstrelPaintPolygon t1 = polygon({A, B, C});
        COstrelPaintPolygon t2 = polygon({C, B, row.coplanar ? at(1024, 0, 1024) : D});
        t1.flatNormals = t2.flatNormals = row.flat ? 1 : 0;
        p.paintPolygon(t1);
        p.paintPolygon(t2);
        EXPECT_EQ(pool().getVertexCount(), row.vertices) << row.what;
        const std::vector<uint32_t> idx = indices();
        ASSERT_EQ(idx.size(), 6u);
        if (row.vertices == 4) {
            EXPECT_EQ(idx[3], idx[2]) << row.what; // C
            EXPECT_EQ(idx[4], idx[1]) << row.what; // B
        }
        const CVector3 n1 = t1.faceNormal(), n2 = t2.faceNormal();
        if (!row.flat) {
            expectNormal(pool().vertexNormal(int(idx[1])), negSum(n1, n2), row.what);
            expectNormal(pool().vertexNormal(int(idx[0])), CVector3(-n1.x, -n1.y, -n1.z), row.what);
        } else {
            // The negated vertex normal.
            expectNormal(pool().vertexNormal(int(idx[1])), CVector3(-n1.x, -n1.y, -n1.z), row.what);
            expectNormal(pool().vertexNormal(int(idx[5])), CVector3(-n2.x, -n2.y, -n2.z), row.what);
        }
        painter = nullptr;
    }
}

TEST_F(Painter, QuadsSplitByTheirDiagonalAndTwoSidedMaterialsAddTheMirroredTriangles)
{
    struct Row {
        bool diagonal02;
        bool twoSided;
        std::vector<uint32_t> indices;
    };
    const Row rows[] = {
        {true, false, {0, 1, 2, 2, 3, 0}},
        {false, false, {0, 1, 3, 1, 2, 3}},
        {true, true, {0, 1, 2, 2, 3, 0, 6, 5, 4, 4, 7, 6}},
        {false, true, {0, 1, 3, 1, 2, 3, 7, 5, 4, 7, 6, 5}},
    };
    for (const Row& row : rows) {
        setMaterial(1, 0, true, row.twoSided);
        CStdOstrelPainter& p = make();
        COstrelPaintPolygon q = polygon({at(0, 0, 0), at(0, 0, 1024), at(1024, 0, 1024), at(1024, 0, 0)});
        q.diagonal02 = row.diagonal02 ? 1 : 0;
        p.paintPolygon(q);
        EXPECT_EQ(indices(), row.indices) << row.diagonal02 << row.twoSided;
        if (row.twoSided) {
            // Front and back of one position never share a group: each
            // keeps its own face's normal.
            const CVector3 n = q.faceNormal();
            expectNormal(pool().vertexNormal(0), CVector3(-n.x, -n.y, -n.z), "front");
            expectNormal(pool().vertexNormal(4), n, "back");
        }
        painter = nullptr;
    }
}

TEST_F(Painter, HeatTintsTowardsRed)
{
    struct Row {
        float heat;
        uint32_t colour; // before the 13-bit packing
    };
    const Row rows[] = {
        {0.1f, 0xFF7F7FFFu},  // half-way: E = 0.5, F = 1
        {0.75f, 0xFF0000BFu}, // pure red at brightness 0.75
        {0.01f, 0xFFFFFFFFu}, // unchanged
    };
    for (const Row& row : rows) {
        CStdOstrelPainter& p = make();
        COstrelPaintPolygon t = polygon({A, B, C});
        t.heat = row.heat;
        p.paintPolygon(t);
        EXPECT_EQ(decodeVertexColour(pool().vertex(0).colour), decodeVertexColour(encodeVertexColour(row.colour)))
            << row.heat;
        painter = nullptr;
    }
}

TEST_F(Painter, ANormalsOnlyTriangleAddsNothingButCorrectsThePaintedNormals)
{
    CStdOstrelPainter& p = make();
    const COstrelPaintPolygon t1 = polygon({A, B, C});
    p.paintPolygon(t1);
    TOstrelMesherState state;
    state.normalsOnly = true;
    p.paintTriangle(CVector3(0, 0, 1), CVector3(1, 0, 0), CVector3(1, 0.5f, 1), state);
    EXPECT_EQ(pool().getVertexCount(), 3);
    EXPECT_EQ(pool().getIndexCount(), 3);
    const CVector3 n2 = polygon({C, B, D}).faceNormal();
    expectNormal(pool().vertexNormal(1), negSum(t1.faceNormal(), n2), "B");
    expectNormal(pool().vertexNormal(0), CVector3(0, 1, 0), "A");
}

TEST_F(Painter, AGroupTakesEightVerticesAndTheDominantMaterialPrefersTheLowerIndex)
{
    CStdOstrelPainter& p = make();
    // Nine triangles meet at the origin, each with its own u there.
    for (int k = 0; k < 9; ++k)
        p.paintPolygon(polygon({at(0, 0, 0, float(k) * 0.1f), at(1024, 0, 0, 1.0f), at(0, 0, 1024, 2.0f)}));
    const COstrelPolygonInfoPoint_NormalInfo* group = p.findSharedVertex(0, 0, 0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->count, 8);
    EXPECT_EQ(pool().getVertexCount(), 11);

    // Weights (0.2, 0.4, 0.4): index 1, block material 6.
    setMaterial(6, 2, true, false);
    TOstrelMesherState state;
    state.setMaterialCount(3);
    state.triangleWeights[0] = {0.2f, 0.4f, 0.4f};
    state.blockMaterials = {5, 6, 7};
    p.paintTriangle(CVector3(0, 0, 0), CVector3(1, 0, 0), CVector3(0, 0, 1), state);
    EXPECT_EQ(p.getDominant(), 1);
    ASSERT_NE(p.findMaterialInstance(2), nullptr);
    EXPECT_EQ(pool(2).getTriangleMaterial(0), 6);
}

TEST_F(Painter, AGroupWhoseNormalsCancelWritesTheBytesOfTheUnnormalisedSum)
{
    CStdOstrelPainter& p = make();
    p.paintPolygon(polygon({at(0, 0, 0), at(1024, 0, 0), at(0, 0, 1024)}));
    COstrelPolygonInfoPoint_NormalInfo* group = p.findSharedVertex(0, 0, 0);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->count, 1);
    // Add the negated sum: the sum is (0, 0, 0), written as the bytes of 0.
    addSharedNormal(&pool(), group, CVector3(-group->sum[0], -group->sum[1], -group->sum[2]), group->vertex[0]);
    const SGlobalCompressedVertex& v = pool().vertex(group->vertex[0]);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(v.normal[k], encodeUnitByte(0.0f)) << k;
    EXPECT_EQ(group->count, 1); // the same member is not taken twice
}

TEST_F(Painter, TrianglesAreTexturedByTheirPlaneAndTopFacesGetGroundCover)
{
    COstrelTables* t = controller->getTables();
    COstrelMaterialInfo* stone = t->getMaterialInfo(1);
    stone->topTexture = 1;
    stone->layers[0].sub[1].corner0 = CVector3(0.0f, 0.0f, 1.0f);
    stone->layers[0].sub[1].corner1 = CVector3(0.25f, 0.25f, 1.0f);
    stone->layers[0].sub[3].corner0 = CVector3(0.5f, 0.5f, 3.0f);
    stone->layers[0].sub[3].corner1 = CVector3(0.75f, 0.75f, 3.0f);
    setMaterial(CStdOstrelPainter::kGroundCoverMaterial, 5, true, false);
    t->setDetailLevel(2); // factor 0.95 at index 1
    CStdOstrelPainter& p = make();
    TOstrelMesherState state;
    state.setMaterialCount(1);
    state.triangleWeights[0] = {1.0f};
    state.blockMaterials = {1};
    state.groundCover = 1;
    // Looking down (n.y > 0): the plane (x, z) with the side rectangle; at
    // x = 0, s = (0 - 0.125) / (0.25 * 8) lies in the cell below 0, so
    // u = 0.25 * (s + 1).
    p.paintTriangle(CVector3(0, 0, 0), CVector3(0, 0, 8), CVector3(8, 0, 0), state);
    EXPECT_NEAR(decodeTexCoord(pool().vertex(0).texture[0]), 0.25f * (1.0f - 0.0625f), 1e-4f);
    EXPECT_EQ(p.findMaterialInstance(5), nullptr);
    // Looking up: the top rectangle and at most four ground-cover quads.
    p.paintTriangle(CVector3(0, 4, 0), CVector3(8, 4, 0), CVector3(0, 4, 8), state);
    EXPECT_NEAR(decodeTexCoord(pool().vertex(3).texture[0]), 0.5f + 0.25f * (1.0f - 0.0625f), 1e-4f);
    ASSERT_NE(p.findMaterialInstance(5), nullptr);
    const int coverIndices = pool(5).getIndexCount();
    EXPECT_GT(coverIndices, 0);
    EXPECT_LE(coverIndices, 4 * 6);
    EXPECT_EQ(coverIndices % 6, 0);
    // Forced top faces take unique vertices and no ground cover.
    state.forceTop = true;
    p.paintTriangle(CVector3(0, 8, 0), CVector3(0, 8, 8), CVector3(8, 8, 0), state);
    EXPECT_EQ(pool(5).getIndexCount(), coverIndices);
    EXPECT_NEAR(decodeTexCoord(pool().vertex(6).texture[0]), 0.5f + 0.25f * (1.0f - 0.0625f), 1e-4f);
    expectNormal(pool().vertexNormal(6), CVector3(0, -1, 0), "fixed normal");
}

TEST_F(Painter, OneMeshRangesAreRecordedAndARepaintReplacesThemInPlace)
{
    setMaterial(2, 3, true, false);
    CStdOstrelPainter& p = make();
    qel_refptr<COneMeshData> owner = new COneMeshData();
    p.setOneMeshData(owner.get());
    p.paintPolygon(polygon({A, B, C}));
    p.paintPolygon(polygon({C, B, D}));
    p.paintPolygon(polygon({A, B, C}, 2));
    p.setOneMeshData(nullptr);
    EXPECT_EQ(owner->m_a, 0);
    EXPECT_EQ(owner->m_b, 6);
    EXPECT_EQ(owner->m_c, 0);
    ASSERT_NE(owner->m_next, nullptr);
    EXPECT_EQ(owner->m_next->m_a, 0);
    EXPECT_EQ(owner->m_next->m_b, 3);
    EXPECT_EQ(owner->m_next->m_c, 3);

    // The next job: the owner's old triangles are released before it paints.
    p.releaseHashTables();
    ASSERT_TRUE(p.bindHashTables(4, 0));
    p.setOneMeshData(owner.get());
    EXPECT_EQ(owner->m_next, nullptr);
    EXPECT_EQ(pool(0).getFreeTriangles().getCount(), 2);
    EXPECT_EQ(pool(0).getFreeVertices().getCount(), 4);
    EXPECT_EQ(pool(3).getFreeTriangles().getCount(), 1);
    p.paintPolygon(polygon({A, B, C}));
    EXPECT_EQ(owner->m_a, 0);
    EXPECT_EQ(owner->m_b, 3);
    EXPECT_EQ(pool(0).getIndexCount(), 6);
    EXPECT_EQ(pool(0).getVertexCount(), 4);
}

// Polygons painted without collision (plants) get ranges of their own, so
// the collision readers can pass over them; a repaint starts collidable.
TEST_F(Painter, PolygonsWithoutCollisionGetRangesOfTheirOwn)
{
    CStdOstrelPainter& p = make();
    qel_refptr<COneMeshData> owner = new COneMeshData();
    p.setOneMeshData(owner.get());
    COstrelPaintPolygon seen = polygon({C, B, D});
    seen.collide = 0;
    p.paintPolygon(polygon({A, B, C}));
    p.paintPolygon(seen);
    p.paintPolygon(seen);
    p.paintPolygon(polygon({A, B, D}));
    p.setOneMeshData(nullptr);
    struct Range {
        int a, b, collide;
    };
    std::vector<Range> ranges;
    for (const COneMeshData* r = owner.get(); r; r = r->m_next.get())
        ranges.push_back({r->m_a, r->m_b, r->m_collide});
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[0].a, 0);
    EXPECT_EQ(ranges[0].b, 3);
    EXPECT_EQ(ranges[0].collide, 1);
    EXPECT_EQ(ranges[1].a, 3);
    EXPECT_EQ(ranges[1].b, 9);
    EXPECT_EQ(ranges[1].collide, 0);
    EXPECT_EQ(ranges[2].a, 9);
    EXPECT_EQ(ranges[2].b, 12);
    EXPECT_EQ(ranges[2].collide, 1);

    owner->m_collide = 0;
    p.releaseHashTables();
    ASSERT_TRUE(p.bindHashTables(4, 0));
    p.setOneMeshData(owner.get());
    EXPECT_EQ(owner->m_collide, 1);
    p.setOneMeshData(nullptr);
}

TEST_F(Painter, GridCellsAreMadeOnFirstBindingAndBoundByOnePainterAtATime)
{
    // The specified sizes of both grids: 12.2 million slots of six bytes in
    // each grid, about 147 MB.
    EXPECT_GT(CPainterHashGrids::specifiedBytes(), 140'000'000);
    EXPECT_LT(CPainterHashGrids::specifiedBytes(), 150'000'000);
    EXPECT_EQ(CPainterHashGrids::allocatedTableCount(), 0);
    CStdOstrelPainter& p = make(1); // column 4, row 1: 17 buckets
    EXPECT_EQ(CPainterHashGrids::allocatedTableCount(), 2);
    EXPECT_TRUE(CPainterHashGrids::isBound(4, 1));
    {
        testsupport::ReportCapture reports;
        CStdOstrelPainter second(&port, controller.get(), 4, 1, CIVector3(1, 0, 0));
        EXPECT_FALSE(second.isBound());
        EXPECT_TRUE(reports.log.contains("bound by a live painter"));
        EXPECT_FALSE(second.bindHashTables(2, 0)); // column 2 stays empty
    }
    // A table smaller than the painting: the overflow map holds the rest.
    for (int k = 0; k < 40; ++k)
        p.paintPolygon(polygon({at(k * 1024, 0, 0), at(k * 1024 + 1024, 0, 0), at(k * 1024, 0, 1024)}));
    EXPECT_EQ(pool().getVertexCount(), 81);
    p.releaseHashTables();
    EXPECT_FALSE(CPainterHashGrids::isBound(4, 1));
    EXPECT_TRUE(p.hasPainted());
    EXPECT_EQ(p.getNormalInfoCount(), 0);
    CStdOstrelPainter third(&port, controller.get(), 4, 1, CIVector3(1, 0, 0));
    EXPECT_TRUE(third.isBound());
    EXPECT_EQ(CPainterHashGrids::allocatedTableCount(), 2);
}

// The tables are a cache: the memory watch frees the cells that no meshing
// bound since its last step (or, over their bound, all not bound now), and
// a freed cell comes back empty at its next binding.
TEST_F(Painter, IdleGridCellsAreFreedAndComeBackEmpty)
{
    CStdOstrelPainter& p = make(0); // column 4, row 0: up to 602,057 buckets
    p.paintPolygon(polygon({A, B, C}));
    // Three corners keep the two tables at their start size.
    const int64_t held = CPainterHashGrids::allocatedBytes();
    EXPECT_GE(held, int64_t(CPainterHashGrids::kStartBuckets) * 12);
    EXPECT_LT(held, 602057 * 12);
    EXPECT_EQ(CPainterHashGrids::dropIdle(), 0) << "a bound cell stays";
    EXPECT_EQ(CPainterHashGrids::dropUnbound(), 0) << "a bound cell stays";
    p.releaseHashTables();
    EXPECT_EQ(CPainterHashGrids::dropIdle(), 0) << "bound since the last step";
    EXPECT_EQ(CPainterHashGrids::dropIdle(), held);
    EXPECT_EQ(CPainterHashGrids::allocatedTableCount(), 0);

    ASSERT_TRUE(p.bindHashTables(4, 0));
    EXPECT_EQ(CPainterHashGrids::allocatedTableCount(), 2);
    const int before = pool().getVertexCount();
    p.paintPolygon(polygon({A, B, C}));
    EXPECT_EQ(pool().getVertexCount(), before + 3) << "the new table must not know the old corners";
    p.paintPolygon(polygon({C, B, D}));
    EXPECT_EQ(pool().getVertexCount(), before + 4) << "corners painted since the binding are shared";
    p.releaseHashTables();
    const int64_t again = CPainterHashGrids::allocatedBytes();
    EXPECT_EQ(CPainterHashGrids::dropUnbound(), again) << "over the bound, an unbound cell goes at once";
    EXPECT_EQ(CPainterHashGrids::allocatedTableCount(), 0);
}

// A cell's tables follow the blocks it meshes: the memory watch keeps a
// table grown for a large block while its last block filled it, and frees it
// once it served a block that needed a quarter of it or less, though the
// cell was bound since the last step; the cell then starts small again.
TEST_F(Painter, ATableGrownForALargeBlockStartsSmallAgainAfterASmallOne)
{
    CStdOstrelPainter& p = make(0); // column 4, row 0: up to 602,057 buckets
    // A 161 x 161 grid of corners: more keys than a third of the start size.
    const auto paintLarge = [&] {
        for (int x = 0; x < 160; ++x)
            for (int z = 0; z < 160; ++z)
                p.paintPolygon(
                    polygon({at(x * 256, 0, z * 256), at(x * 256 + 256, 0, z * 256), at(x * 256, 0, z * 256 + 256)}));
    };
    paintLarge();
    const int grown = p.getVertexHash()->tableSize();
    ASSERT_GT(grown, CPainterHashGrids::kStartBuckets);
    const int64_t grownBytes = CPainterHashGrids::allocatedBytes();

    p.releaseHashTables();
    EXPECT_EQ(CPainterHashGrids::dropIdle(), 0) << "the last block filled the table: it stays";
    ASSERT_TRUE(p.bindHashTables(4, 0));
    EXPECT_EQ(p.getVertexHash()->tableSize(), grown);
    p.paintPolygon(polygon({A, B, C}));
    EXPECT_EQ(CPainterHashGrids::dropIdle(), 0) << "a bound cell stays";
    p.releaseHashTables();
    EXPECT_GT(CPainterHashGrids::dropIdle(), int64_t(grown - CPainterHashGrids::kStartBuckets) * 6);
    EXPECT_EQ(CPainterHashGrids::allocatedTableCount(), 0);
    ASSERT_TRUE(p.bindHashTables(4, 0));
    EXPECT_EQ(p.getVertexHash()->tableSize(), CPainterHashGrids::kStartBuckets);
    EXPECT_LT(CPainterHashGrids::allocatedBytes(), grownBytes - int64_t(grown - CPainterHashGrids::kStartBuckets) * 6);

    // The fresh table knows nothing of the old corners and shares the new.
    const int before = pool().getVertexCount();
    p.paintPolygon(polygon({A, B, C}));
    p.paintPolygon(polygon({C, B, D}));
    EXPECT_EQ(pool().getVertexCount(), before + 4);
    // And it grows again for the next large block.
    paintLarge();
    EXPECT_EQ(p.getVertexHash()->tableSize(), grown);
}

// The smoothing records of a binding grow by pages: a record stays where it
// is while thousands more are made, the pages hold little more than the
// records, and the release frees them all. The memory report counts the
// pages of every painter until its release or its end.
TEST_F(Painter, SmoothingRecordsStayInPlaceAsTheyGrowAndGoWithTheRelease)
{
    const int64_t idle = CStdOstrelPainter::smoothingRecordBytes();
    const int64_t page = CStdOstrelPainter::kNormalPageBytes;
    CStdOstrelPainter& p = make(0);
    EXPECT_EQ(p.getNormalInfoCapacity(), 0) << "no records before the first";
    COstrelPolygonInfoPoint_NormalInfo* first = p.findSharedVertex(0, 0, 0);
    ASSERT_NE(first, nullptr);
    first->count = 5;
    for (int i = 1; i < 3000; ++i)
        ASSERT_NE(p.findSharedVertex(i * 1024, 0, -i), nullptr);
    EXPECT_EQ(p.getNormalInfoCount(), 3000);
    EXPECT_GE(p.getNormalInfoCapacity(), 3000);
    EXPECT_LT(p.getNormalInfoCapacity(), 3000 + 1024);
    EXPECT_EQ(p.findSharedVertex(0, 0, 0), first);
    EXPECT_EQ(first->count, 5);
    EXPECT_EQ(p.findSharedVertex(2999 * 1024, 0, -2999), &p.getNormalInfo(2999));
    EXPECT_EQ(CStdOstrelPainter::smoothingRecordBytes() - idle, 3 * page);
    // A second painter's pages count beside the first's.
    qel_refptr<CStdOstrelPainter> other(new CStdOstrelPainter(&port, controller.get(), 4, 1, CIVector3(0, 0, 0)));
    ASSERT_NE(other->findSharedVertex(0, 0, 0), nullptr);
    EXPECT_EQ(CStdOstrelPainter::smoothingRecordBytes() - idle, 4 * page);
    p.releaseHashTables();
    EXPECT_EQ(p.getNormalInfoCapacity(), 0);
    EXPECT_EQ(CStdOstrelPainter::smoothingRecordBytes() - idle, page) << "the release gave its three pages back";
    EXPECT_EQ(p.findSharedVertex(0, 0, 0), nullptr) << "unbound";
    other = nullptr;
    EXPECT_EQ(CStdOstrelPainter::smoothingRecordBytes(), idle) << "a painter ended while bound gives its pages back";
    ASSERT_TRUE(p.bindHashTables(4, 0));
    EXPECT_EQ(p.findSharedVertex(0, 0, 0)->count, 0) << "a new binding starts empty";
    EXPECT_EQ(CStdOstrelPainter::smoothingRecordBytes() - idle, page);
}

TEST_F(Painter, APoolPastItsVertexLimitDropsPolygonsWithOneLine)
{
    CStdOstrelPainter& p = make();
    p.paintPolygon(polygon({A, B, C}));
    CGlobalMaterialInstance& full = pool();
    while (full.getVertexCount() <= CStdOstrelPainter::kMaxPoolVertices)
        full.allocVertex();
    testsupport::LogCapture log;
    p.paintPolygon(polygon({C, B, D}));
    p.paintPolygon(polygon({C, B, D}));
    EXPECT_EQ(full.getIndexCount(), 3);
    EXPECT_EQ(log.countContaining("more than 4194296 vertices"), 1);
}

TEST(PainterStemPoint, AStemPointAtHeightZeroIsOnlyMoved)
{
    const float M[12] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7};
    CMatrix R;
    const CVector3 p = transformStemPoint(M, R, CVector3(40, 0, 0), CVector3(1, 0, 2));
    EXPECT_FLOAT_EQ(p.x, 6);
    EXPECT_FLOAT_EQ(p.y, 6);
    EXPECT_FLOAT_EQ(p.z, 9);
    // At height 4 the bend (0, 0, 22.5) turns (0, 4, 0) by 22.5 degrees
    // about z (a = 0.25 * 4), keeping its length.
    const CVector3 q = transformStemPoint(M, R, CVector3(0, 0, 22.5f), CVector3(0, 4, 0));
    EXPECT_NEAR(CVector3(q.x - 5, q.y - 6, q.z - 7).length(), 4.0f, 1e-5f);
    EXPECT_GT(std::fabs(q.x - 5), 1.0f);
}

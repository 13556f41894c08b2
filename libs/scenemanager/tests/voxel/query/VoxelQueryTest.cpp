// Rays through the voxel octree, the water depth calculator and the
// triangle source's block range, over a real storage with the world
// controller stand-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "body/Body.h"
#include "bullet/BulletBody.h"
#include "bullet/BulletEngine.h"
#include "bullet/BulletShape.h"
#include "bullet/BulletWorld.h"
#include "core/LogCapture.h"
#include "shape/Shape.h"
#include "core/QelOB.h"
#include "support/QueryJobFactory.h"
#include "support/RenderBlocksStandIn.h"
#include "voxel/PropertyTree.h"
#include "voxel/query/BlockTypeTable.h"
#include "voxel/query/SuperSpeedRecalc.h"
#include "voxel/query/VoxelRay.h"
#include "voxel/query/WaterDepthCalculator.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/storage/VoxelWorldStandIns.h"

namespace {

// A power of two, so voxel faces and centres are exact in float and the tests can compare points
// with EXPECT_EQ: voxel 10 starts at 2.5 and its centre lies at 2.625.
constexpr float kVoxel = 0.25f;

// Each test gets a fresh storage with one loaded big segment, (0, 0), which covers voxels 0 to
// 1023 along x. Tests that need more ground create further segments themselves.
class VoxelQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The thread and the job factory are set before the storage is built, so that anything the
        // storage asks for while it is constructed already finds them.
        rememberMainThread();
        COzeRootNode::setJobFactory(&factory);
        storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, kVoxel, &controller);
        ASSERT_TRUE(storage->isValid());
        storage->createBigSegment(CIVector2(0, 0));
    }
    void TearDown() override
    {
        // The storage goes first, while the factory and the shared arrays it may still use exist.
        // The factory pointer is cleared last because it points into this fixture object, which is
        // destroyed after the test.
        storage = nullptr;
        COzeCreateVoxelArray::releaseShared();
        COzeRootNode::setJobFactory(nullptr);
    }
    COzeRootNode* root() const { return storage->getRoot(); }
    // Writes the value first and the flags second. The default 0x800 is the flag voxel rays stop
    // at; passing 0 skips the flag call and gives a voxel that has a value but lets rays through.
    void put(const CIVector3& v, const TOstrelData& value, uint16_t flags = 0x800)
    {
        root()->setData(v, value, false, true);
        if (flags)
            root()->setVoxelFlags(v, 1, flags, true);
    }
    static SVoxelRayRecord ray(const CVector3& origin, const CVector3& direction)
    {
        SVoxelRayRecord r;
        r.origin = origin;
        r.direction = direction;
        // Comes after both assignments, so that the copy sees the final origin and direction.
        r.copyToSecond();
        return r;
    }
    // The world centre of a voxel.
    static CVector3 centre(const CIVector3& v)
    {
        return CVector3((float(v.x) + 0.5f) * kVoxel, (float(v.y) + 0.5f) * kVoxel, (float(v.z) + 0.5f) * kVoxel);
    }

    // Notes the water requests; makes no visitor.
    scenetest::QueryJobFactory factory;
    CWorldControllerStandIn controller{1024, CQelString(u"world/")};
    // Declared after the factory and the controller, so it is destroyed before them even if a test
    // ends early; the storage was handed a pointer to the controller.
    qel_refptr<COzeVoxelStorage> storage;
};

TEST_F(VoxelQueryTest, AnAxisAlignedRayReportsTheVoxelItsFaceAndItsCell)
{
    put(CIVector3(10, 20, 30), TOstrelData(5, 6, 7));
    // The start is the centre of voxel 25, z = 25.5 * 0.25 = 6.375. The near face of voxel 30 is
    // at z = 7.5, which makes the distance 1.125, or 4.5 voxels.
    SVoxelRayRecord r = ray(centre(CIVector3(10, 20, 25)), CVector3(0, 0, 1));
    voxelIntersectRay(root(), r);
    EXPECT_EQ(r.hitObject, root());
    EXPECT_EQ(r.hitVoxel, CIVector3(10, 20, 30));
    EXPECT_FLOAT_EQ(r.bestDistance, 4.5f * kVoxel);
    EXPECT_EQ(r.hitPoint, CVector3(2.625f, 5.125f, 7.5f));
    EXPECT_EQ(r.hitNormal, CVector3(0, 0, -1));
    auto* cell = dynamic_cast<COstrelTypTypeContainer*>(r.hitValue.get());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->m_data[0], 5);
    EXPECT_EQ(cell->m_data[1], 6);
    EXPECT_EQ(cell->m_data[2], 7);

    // From above, along -y: the top face.
    SVoxelRayRecord down = ray(centre(CIVector3(10, 40, 30)), CVector3(0, -1, 0));
    voxelIntersectRay(root(), down);
    EXPECT_EQ(down.hitVoxel, CIVector3(10, 20, 30));
    EXPECT_EQ(down.hitNormal, CVector3(0, 1, 0));
    // Voxels without the flag are passed through; a shorter best distance
    // stops the ray before the voxel.
    put(CIVector3(10, 20, 28), TOstrelData(9, 9, 9), 0);
    SVoxelRayRecord again = ray(centre(CIVector3(10, 20, 25)), CVector3(0, 0, 1));
    voxelIntersectRay(root(), again);
    EXPECT_EQ(again.hitVoxel, CIVector3(10, 20, 30));
    SVoxelRayRecord shortRay = ray(centre(CIVector3(10, 20, 25)), CVector3(0, 0, 1));
    // The face is 1.125 away, so a limit of 1.0 ends the search just short of it. The limit must
    // come back unchanged, since a miss writes no distance.
    shortRay.bestDistance = 1.0f;
    voxelIntersectRay(root(), shortRay);
    EXPECT_EQ(shortRay.hitObject, nullptr);
    EXPECT_EQ(shortRay.bestDistance, 1.0f);
}

TEST_F(VoxelQueryTest, TheNearerOfTwoHitsStaysInEitherOrder)
{
    // The second segment holds voxels 1024 to 2047 along x, so 1000 and 1100 lie in different big
    // segments and each ray has a candidate on both sides of the border.
    storage->createBigSegment(CIVector2(1, 0));
    put(CIVector3(1000, 20, 30), TOstrelData(1, 0, 0));
    put(CIVector3(1100, 20, 30), TOstrelData(2, 0, 0));
    const CVector3 from = centre(CIVector3(900, 20, 30));
    SVoxelRayRecord forward = ray(from, CVector3(1, 0, 0));
    voxelIntersectRay(root(), forward);
    EXPECT_EQ(forward.hitVoxel, CIVector3(1000, 20, 30));
    SVoxelRayRecord backward = ray(centre(CIVector3(1200, 20, 30)), CVector3(-1, 0, 0));
    voxelIntersectRay(root(), backward);
    EXPECT_EQ(backward.hitVoxel, CIVector3(1100, 20, 30));
    // The far big segment first, then the near one, and the other way.
    for (bool farFirst : {true, false}) {
        SVoxelRayRecord r = ray(from, CVector3(1, 0, 0));
        const CIVector2 order[2] = {farFirst ? CIVector2(1, 0) : CIVector2(0, 0),
                                    farFirst ? CIVector2(0, 0) : CIVector2(1, 0)};
        // Both calls share one record, so bestDistance carries over. With the far segment first,
        // the hit at 199.5 voxels has to be replaced by the one at 99.5; with the near segment
        // first, the later and farther hit has to be refused.
        for (const CIVector2& index : order)
            voxelIntersectRayInSegment(root(), index, r);
        EXPECT_EQ(r.hitVoxel, CIVector3(1000, 20, 30)) << farFirst;
        EXPECT_FLOAT_EQ(r.bestDistance, 99.5f * kVoxel);
    }
}

// Scattered flagged voxels among unflagged ones of other values, rays in
// every direction: the walk answers what a plain grid walk over the same
// cells finds first (voxel, entered face, distance, the cell's own value,
// also where a farther voxel was met before the nearer one).
TEST_F(VoxelQueryTest, RaysFindWhatAPlainGridWalkFindsFirst)
{
    constexpr int n = 48;
    // The reference grid: 1 where a voxel carries the flag, 0 both for empty cells and for
    // unflagged ones, because a ray treats those two alike.
    std::vector<uint8_t> flagged(size_t(n) * n * n, 0);
    auto at = [&](int x, int y, int z) -> uint8_t& { return flagged[(size_t(x) * n + size_t(y)) * n + size_t(z)]; };
    // Each cell tells where it is.
    auto cellOf = [](int x, int y, int z) {
        // Packs the position into the second word, so a value taken from the wrong cell is
        // recognisable: (1, 2, 3) gives 0x010203. Coordinates stay below 48 and fit their eight
        // bits.
        return TOstrelData(3, uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t(z), 0);
    };
    // A fixed seed makes every run use the same voxels and rays, so a failing index can be
    // reproduced. The unsigned arithmetic wraps by definition, and the shift drops the low bits,
    // which vary least in such a generator.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int i = 0; i < 3000; ++i) {
        const int x = int(next() % n), y = int(next() % n), z = int(next() % n);
        // Two of three draws are flagged. The rest become decoys that have a value but must not
        // stop a ray.
        const bool flag = i % 3 != 0;
        // Skips cells that are already flagged, so a later unflagged draw can't put the grid and
        // the octree at odds. An unflagged cell reads 0 here and may be drawn again, even as a
        // flagged one.
        if (at(x, y, z))
            continue;
        put(CIVector3(x, y, z), cellOf(x, y, z), flag ? 0x800 : 0);
        at(x, y, z) = flag ? 1 : 0;
        ASSERT_EQ(storage->getData(CIVector3(x, y, z)), cellOf(x, y, z)) << i;
    }
    int hits = 0;
    for (int i = 0; i < 400; ++i) {
        // Origins are in voxel units from 0 up to 47.988, so they start inside the grid; they are
        // scaled by kVoxel when the real ray is made.
        const float p[3] = {float(next() % 4000) / 4000.0f * float(n), float(next() % 4000) / 4000.0f * float(n),
                            float(next() % 4000) / 4000.0f * float(n)};
        float d[3] = {float(next() % 2001) / 1000.0f - 1.0f, float(next() % 2001) / 1000.0f - 1.0f,
                      float(next() % 2001) / 1000.0f - 1.0f};
        const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Very short vectors would give a poorly defined direction after the division, and a zero
        // vector would divide by zero.
        if (len < 0.1f)
            continue;
        for (float& c : d)
            c /= len;
        // Sets up the reference walk. tDelta is the distance along the ray between two cell
        // borders of an axis, tMax the distance to the next one. With p = 2.25 and d = 0.5, tDelta
        // is 2 and tMax is (3 - 2.25) * 2 = 1.5; with d = -0.5, tMax is (2.25 - 2) * 2 = 0.5. An
        // axis the ray does not move along gets 1e30, so it loses against the others.
        int c[3], step[3], entered = -1;
        float tMax[3], tDelta[3], t = 0.0f;
        for (int a = 0; a < 3; ++a) {
            c[a] = int(std::floor(p[a]));
            step[a] = d[a] > 0 ? 1 : -1;
            tDelta[a] = d[a] != 0 ? std::fabs(1.0f / d[a]) : 1e30f;
            tMax[a] = d[a] != 0 ? (d[a] > 0 ? float(c[a] + 1) - p[a] : p[a] - float(c[a])) * tDelta[a] : 1e30f;
        }
        // A ray that starts inside a flagged voxel has entered no face, so the reference would
        // have no normal or distance to compare.
        if (at(c[0], c[1], c[2]))
            continue;
        bool found = false;
        for (;;) {
            // Picks the axis whose border comes next; on a tie the higher axis wins.
            const int a = tMax[0] < tMax[1] ? (tMax[0] < tMax[2] ? 0 : 2) : (tMax[1] < tMax[2] ? 1 : 2);
            // Read before tMax moves on, so t is the distance at which the new cell was entered,
            // not the one at which it is left.
            t = tMax[a];
            c[a] += step[a];
            tMax[a] += tDelta[a];
            entered = a;
            // A straight ray that has left the box can't come back into it, so this is a miss. The
            // check also has to precede the lookup, which would index outside the vector.
            if (c[a] < 0 || c[a] >= n)
                break;
            if (at(c[0], c[1], c[2])) {
                found = true;
                break;
            }
        }
        SVoxelRayRecord r = ray(CVector3(p[0] * kVoxel, p[1] * kVoxel, p[2] * kVoxel), CVector3(d[0], d[1], d[2]));
        voxelIntersectRay(root(), r);
        // Adds the ray's index to any failure below.
        SCOPED_TRACE(i);
        if (!found) {
            EXPECT_EQ(r.hitObject, nullptr);
            continue;
        }
        ++hits;
        ASSERT_EQ(r.hitObject, root());
        EXPECT_EQ(r.hitVoxel, CIVector3(c[0], c[1], c[2]));
        // The direction is of unit length, so t in voxels times kVoxel is the world distance. The
        // tolerance is there because the reference adds up tDelta step by step and collects
        // rounding.
        EXPECT_NEAR(r.bestDistance, t * kVoxel, 1e-3f);
        // The normal points against the step on the entered axis: stepping towards +x goes in
        // through the low x face, which gives (-1, 0, 0).
        CVector3 normal(0, 0, 0);
        (entered == 0 ? normal.x : entered == 1 ? normal.y : normal.z) = float(-step[entered]);
        EXPECT_EQ(r.hitNormal, normal);
        EXPECT_EQ(storage->getData(CIVector3(c[0], c[1], c[2])), cellOf(c[0], c[1], c[2]));
        auto* cell = dynamic_cast<COstrelTypTypeContainer*>(r.hitValue.get());
        ASSERT_NE(cell, nullptr);
        const TOstrelData expected = cellOf(c[0], c[1], c[2]);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(uint32_t(cell->m_data[k]), expected.m_data[k]);
    }
    // Keeps the test from passing on misses alone, should the voxels or the rays ever be drawn
    // differently.
    EXPECT_GT(hits, 150);
}

TEST_F(VoxelQueryTest, RaysCrossIntoLoadedNeighboursAndStopBeforeMissingOnes)
{
    // Leaves a gap on purpose: segment (2, 0) starts at voxel 2048 and holds the target at 2100,
    // while (1, 0), which the ray has to cross, does not exist yet.
    storage->createBigSegment(CIVector2(2, 0));
    put(CIVector3(2100, 20, 30), TOstrelData(1, 0, 0));
    const CVector3 from = centre(CIVector3(1000, 20, 30));
    SVoxelRayRecord r = ray(from, CVector3(1, 0, 0));
    voxelIntersectRay(root(), r);
    EXPECT_EQ(r.hitObject, nullptr); // big segment (1, 0) is not loaded
    EXPECT_EQ(r.bestDistance, 1e10f);
    // The new segment is empty, so it adds nothing to hit; its presence alone lets the ray go on
    // to voxel 2100.
    storage->createBigSegment(CIVector2(1, 0));
    SVoxelRayRecord through = ray(from, CVector3(1, 0, 0));
    voxelIntersectRay(root(), through);
    EXPECT_EQ(through.hitVoxel, CIVector3(2100, 20, 30));
    // Rays that start outside the grid leave the record as it was.
    SVoxelRayRecord outside = ray(CVector3(-100000.0f, 5.0f, 7.5f), CVector3(1, 0, 0));
    // A marker value: if the early way out reset or wrote this field, 42 would be gone.
    outside.hitInfo = 42;
    voxelIntersectRay(root(), outside);
    EXPECT_EQ(outside.hitObject, nullptr);
    EXPECT_EQ(outside.bestDistance, 1e10f);
    EXPECT_EQ(outside.hitInfo, 42);
    EXPECT_EQ(outside.hitValue.get(), nullptr);
}

TEST_F(VoxelQueryTest, ARayOnASplitPlaneVisitsOnlyTheHalfItPointsTo)
{
    // x = 512 voxels (128.0 world) splits the big segment's top node.
    put(CIVector3(511, 20, 40), TOstrelData(1, 0, 0));
    put(CIVector3(512, 20, 40), TOstrelData(2, 0, 0));
    // The ray starts at z = 7.5 and reaches the voxels at z = 10, so x drifts by 2.5 * dx. From
    // 127.9995 with dx = 0.002 it arrives at 128.0045, in voxel 512; with dx = 0.00005 it arrives
    // at 127.999625, still in voxel 511. The expected half is therefore also the geometrically
    // right one.
    struct Case {
        float x, dx;
        int expected;
    };
    // Within 0.001 of the plane: the half the direction points to, on the
    // plane's either side; nearly parallel (|dx| <= 0.001): the origin's side.
    for (const Case& k : {Case{128.0005f, 0.002f, 512}, Case{127.9995f, 0.002f, 512}, Case{128.0005f, -0.002f, 511},
                          Case{127.9995f, -0.002f, 511}, Case{128.0005f, -0.00005f, 512},
                          Case{127.9995f, 0.00005f, 511}, Case{127.9f, 0.0f, 511}, Case{128.1f, 0.0f, 512}}) {
        SVoxelRayRecord r = ray(CVector3(k.x, 20.5f * kVoxel, 30 * kVoxel), CVector3(k.dx, 0, 1));
        voxelIntersectRay(root(), r);
        EXPECT_EQ(r.hitVoxel.x, k.expected) << k.x << " " << k.dx;
    }
}

// Counts what a ray asks of the compressed-sub-tree manager.
struct PinCounter : COzeCompressedManagerBase {
    void update() override {}
    COzeOctreeNode* expand(COzeOctreeNode*) override { return nullptr; }
    bool pin(COzeInnerNode*) override
    {
        ++pins;
        return true;
    }
    void unpin(COzeInnerNode*) override { ++unpins; }
    void clear() override {}
    static inline int pins = 0, unpins = 0;
};

TEST_F(VoxelQueryTest, RaysPinTheEdge32NodesTheyEnterUntilTheCallEnds)
{
    // The storage from SetUp was built without this manager, so it is dropped and a new one is
    // built while the factory is set.
    storage = nullptr;
    COzeRootNode::setManagerFactory(
        [](COzeRootNode*) -> std::unique_ptr<COzeCompressedManagerBase> { return std::make_unique<PinCounter>(); });
    storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, kVoxel, &controller);
    // Cleared as soon as the storage is built, because the setting is static and TearDown does not
    // reset it; later tests would otherwise get the counter too.
    COzeRootNode::setManagerFactory(nullptr);
    storage->createBigSegment(CIVector2(0, 0));
    put(CIVector3(10, 20, 30), TOstrelData(5, 6, 7));
    // Building the storage and writing the voxel may have pinned nodes as well. From here on the
    // counts belong to the ray.
    PinCounter::pins = PinCounter::unpins = 0;
    SVoxelRayRecord r = ray(centre(CIVector3(10, 20, 25)), CVector3(0, 0, 1));
    voxelIntersectRay(root(), r);
    EXPECT_EQ(r.hitVoxel, CIVector3(10, 20, 30));
    // The ray runs from z = 25 to z = 30 at x = 10, y = 20, all inside the edge-32 node that
    // covers 0 to 31 on each axis, so one pin is enough. The equal unpin count shows that it was
    // given back.
    EXPECT_EQ(PinCounter::pins, 1);
    EXPECT_EQ(PinCounter::unpins, 1);
    storage = nullptr;
}

TEST_F(VoxelQueryTest, MeshRaysTestTheListedTrianglesOfTheRenderBlock)
{
    // The edge-8 leaf at voxel (8, 8, 8) carries the surface flag and lists
    // one triangle of mesh part 0 in the world plane z = 3.0.
    put(CIVector3(9, 9, 9), TOstrelData(1, 0, 0), 0x20);
    // Called for its side effect: the lookup leaves the leaf it found in the root's cache, where
    // the next line picks it up. No other lookup may come between the two.
    root()->getVoxel(CIVector3(9, 9, 9));
    COzeLeafNode* leaf = root()->getCachedLeaf();
    ASSERT_NE(leaf, nullptr);
    ASSERT_TRUE(leaf->m_property);
    qel_refptr<CTemporaryMeshData> listed(new CTemporaryMeshData());
    // The range takes in the pool's first six indices, the degenerate triangle as well as the real
    // one; m_c names the pool.
    listed->m_first.m_a = 0;
    listed->m_first.m_b = 6;
    listed->m_first.m_c = 0;
    leaf->m_property->m_tempData = listed;

    // The block's solid pool of global material 0 holds a degenerate
    // triangle (two equal corners) and the real one.
    scenetest::RenderBlocksStandIn blocks;
    CGlobalMaterialInstance* pool = blocks.solidPool(CIVector3(0, 0, 0), 0);
    int v[3];
    const CVector3 corners[3] = {CVector3(2, 2, 3), CVector3(4, 2, 3), CVector3(2, 4, 3)};
    for (int i = 0; i < 3; ++i) {
        v[i] = pool->allocVertex();
        pool->writeVertex(v[i], corners[i], CVector3(0, 0, -1), 0, 0, CVector3(1, 0, 0), 1, 0xFFFFFFFFu);
    }
    // The two triangles carry different types, 9 and 12, whose hitInfo values are 5 and 77. A hit
    // credited to the degenerate triangle would therefore show up as 5.
    pool->addTriangle(v[0], v[0], v[1], 9);
    pool->addTriangle(v[0], v[1], v[2], 12);
    // Drops the fetches made while the pool was filled, so the later count is the ray's own.
    blocks.m_fetches = 0;
    CVoxelBlockTypeTable table;
    SVoxelBlockType face;
    face.hitInfo = 77;
    table.setType(12, face);
    SVoxelBlockType wrong;
    wrong.hitInfo = 5;
    table.setType(9, wrong);

    // x = y = 2.3 lies in voxel 9 and z = 3.0 in voxel 12, so the hit point is inside the leaf
    // that covers 8 to 15. It also lies inside the triangle, since the offsets from the corner (2,
    // 2) add up to 0.6, less than the leg length of 2.
    SVoxelRayRecord r = ray(CVector3(2.3f, 2.3f, 1.0f), CVector3(0, 0, 1));
    // Selects the triangle test; the rays that look for flagged voxels leave the mode as it is.
    r.mode = 0;
    voxelIntersectRay(root(), r, SVoxelRayContext{&table, &blocks});
    EXPECT_FLOAT_EQ(r.bestDistance, 2.0f);
    EXPECT_EQ(r.hitInfo, 77);
    EXPECT_EQ(r.hitPoint, CVector3(2.3f, 2.3f, 3.0f));
    EXPECT_EQ(blocks.m_fetches, 1);
    EXPECT_EQ(r.cachedBlock, nullptr); // reset on leaving the level-6 node
    EXPECT_EQ(r.cachedBlockMesh, nullptr);
    // A triangle hit reports distance, point and hitInfo but names no object, so callers can't use
    // hitObject to tell whether such a ray hit.
    EXPECT_EQ(r.hitObject, nullptr);

    // A range naming a pool the block does not have, one before anything
    // was painted (negative first index), and a deleted triangle are skipped.
    struct Case {
        int32_t first;
        uint8_t pool;
        bool deleted;
    };
    // The deletion has to be last because it changes the pool for good. Its range is the one that
    // gave the hit above, so the deleted triangle is the only difference.
    for (const Case& c : {Case{0, 1, false}, Case{-1, 0, false}, Case{0, 0, true}}) {
        if (c.deleted)
            pool->deleteIndices(3, 6);
        listed->m_first.m_a = c.first;
        listed->m_first.m_c = c.pool;
        SVoxelRayRecord none = ray(CVector3(2.3f, 2.3f, 1.0f), CVector3(0, 0, 1));
        none.mode = 0;
        voxelIntersectRay(root(), none, SVoxelRayContext{&table, &blocks});
        EXPECT_EQ(none.bestDistance, 1e10f) << c.first << " " << int(c.pool);
    }
}

// --- the fast recalculation's write-back

TEST_F(VoxelQueryTest, TheWriteBackPutsTheEnginesCellsIntoTheOctree)
{
    CVoxelBlockTypeTable table;
    SVoxelBlockType terrain;
    terrain.fillKind = 1;
    terrain.material = 6;
    table.setType(1, terrain);
    auto cellAt = [](int x, int y, int z) {
        // The ground rises with x and z: column (7, 7) is filled below 12 + 21 / 8 = 14. Integer
        // division rounds towards zero, so the margin column (-1, -1) has -3 / 8 = 0 and a height
        // of 12, not 11.
        return y < 12 + (x + 2 * z) / 8 ? TOstrelData(1, 0, 64u << 24) : TOstrelData();
    };
    const CIntBox written(0, 0, 0, 32, 32, 32);
    qel_refptr<Array3DYContainer<TOstrelData>> cells(new Array3DYContainer<TOstrelData>);
    qel_refptr<Array3DYContainer<TOstrelData>> input(new Array3DYContainer<TOstrelData>);
    cells->m_origin = written.m_min;
    cells->m_array.setSize(written.size());
    // The engine's input is one cell larger on each side than the written box, so cells on the
    // border have neighbours too: 34 cells from -1 to 32 against 32 from 0 to 31.
    input->m_origin = CIVector3(-1, -1, -1);
    input->m_array.setSize(CIVector3(34, 34, 34));
    for (int z = -1; z < 33; ++z)
        for (int y = -1; y < 33; ++y)
            for (int x = -1; x < 33; ++x) {
                input->setData(CIVector3(x, y, z), cellAt(x, y, z));
                if (written.contains(CIVector3(x, y, z)))
                    cells->setData(CIVector3(x, y, z), cellAt(x, y, z));
            }
    // The octree needs the cells before the write-back runs, which then adds the flags and
    // materials compared below.
    storage->setVoxelArray(written, CIVector3(0, 0, 0), cells.get(), false, false, true, CIntBox(), 0, false,
                           nullptr);
    qel_refptr<COzeSuperSpeedRecalc> engine = runSuperSpeedRecalc(&table, input.get(), 3);
    ASSERT_TRUE(engine);
    qel_refptr<COzeSuperSpeedRecalc_Write> write(new COzeSuperSpeedRecalc_Write(engine.get()));
    // The margin is input only: the write covers the inner 32 cells per axis.
    EXPECT_EQ(write->getBox(), CIntBox(0, 0, 0, 32, 32, 32));
    root()->runVisitor(write.get(), true);
    int surface = 0;
    // Takes each height but only some columns, 7 in x by 11 in z, which keeps the run short and
    // still crosses the surface in each sampled column.
    for (int z = 0; z < 32; z += 3)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; x += 5) {
                const CIVector3 v(x, y, z);
                SPropertyRecord p;
                root()->lookupVoxel(v, nullptr, &p, 1);
                const COzeSuperSpeedRecalc::SFirstLayer* c = engine->firstCell(v);
                // The walk stops at the first uniform cell from the top; below
                // it the voxels read that cell's record.
                uint16_t flags = c->flags, material = c->material;
                // Goes from the coarsest level down, so the largest uniform cell around the voxel
                // decides. If no level is uniform, the values of the first layer stay.
                for (int k = engine->getLevelCount() - 1; k >= 1; --k)
                    if (const COzeSuperSpeedRecalc::SSecondLayer* l = engine->levelCell(k, v); l->uniform) {
                        flags = l->flags;
                        material = l->material;
                        break;
                    }
                ASSERT_EQ(p.m_updateFlags0, flags) << x << "," << y << "," << z;
                ASSERT_EQ(p.m_shapeClass, material) << x << "," << y << "," << z;
                surface += (c->flags & 0x20) ? 1 : 0;
            }
    // Shows that the samples included surface cells and did not just compare solid ground and air.
    EXPECT_GT(surface, 20);
    // Voxel rays follow the written solid flags (0x800) to the ground's top
    // voxel, 12 + (7 + 14) / 8 - 1.
    SVoxelRayRecord r = ray(centre(CIVector3(7, 30, 7)), CVector3(0, -1, 0));
    voxelIntersectRay(root(), r);
    EXPECT_EQ(r.hitVoxel, CIVector3(7, 13, 7));
}

// --- water

TEST_F(VoxelQueryTest, UnderWaterMeansEmptyTypeWithWater)
{
    CQelOzeWaterDepthCalculator* water = root()->getWaterDepthCalculator();
    // Asking twice has to give the same object; the root keeps one calculator.
    ASSERT_EQ(water, root()->getWaterDepthCalculator());
    struct Case {
        TOstrelData cell;
        bool under;
    };
    // A non-zero third word is not enough: 5 has bits 0 and 2 set and counts as water, while 0x30
    // has only bits 4 and 5 set and does not. A type other than 0 rules water out even with 5.
    for (const Case& k : {Case{TOstrelData(0, 0, 0), false}, Case{TOstrelData(0, 0, 5), true},
                          Case{TOstrelData(1, 0, 5), false}, Case{TOstrelData(0, 0, 0x30), false}}) {
        put(CIVector3(4, 8, 4), k.cell, 0);
        EXPECT_EQ(water->isUnderWater(centre(CIVector3(4, 8, 4))), k.under) << k.cell.getData1() << " "
                                                                            << k.cell.getData3();
    }
    // The loop ended on a dry cell, so the water is put back; otherwise the checks below could not
    // tell a rejected position from a dry voxel.
    put(CIVector3(4, 8, 4), TOstrelData(0, 0, 5), 0);
    EXPECT_FALSE(water->isUnderWater(CVector3(1.1f, -0.1f, 1.1f)));
    // The storage is 1024 voxels high, so 256.0 is the first height above it.
    EXPECT_FALSE(water->isUnderWater(CVector3(1.1f, 256.0f, 1.1f)));
    EXPECT_FALSE(water->isUnderWater(CVector3(-100.0f, 2.1f, 1.1f))); // big segment not loaded
}

TEST_F(VoxelQueryTest, WaterDepthAsksOverThePointPlusMinusHalfHeightOnEveryAxis)
{
    CQelOzeWaterDepthCalculator* water = root()->getWaterDepthCalculator();
    SQelPHWaterInfo info;
    // Requests from building the storage must not count, since the test checks the list by index.
    factory.requests.clear();
    water->getWaterDepth(CVector3(10, 20, 30), 1.5f, &info);
    ASSERT_EQ(factory.requests.size(), 1u);
    EXPECT_EQ(factory.requests[0].kind, EVoxelJob::Water);
    EXPECT_EQ(factory.requests[0].worldBox.m_min, CVector3(8.5f, 18.5f, 28.5f));
    EXPECT_EQ(factory.requests[0].worldBox.m_max, CVector3(11.5f, 21.5f, 31.5f));
    EXPECT_EQ(factory.requests[0].point, CVector3(10, 20, 30));
    // The factory records the request but makes no visitor, so these are the values the calculator
    // itself fills in when no water is found.
    EXPECT_EQ(info.depth, 65536.0f); // nothing found
    EXPECT_EQ(info.drag, 1.0f);
    // Here the caller's box is passed on as it is, without being built from the point.
    water->getWaterVolume(CVector3(1, 2, 3), CBox(0, 1, 2, 4, 5, 6), &info);
    ASSERT_EQ(factory.requests.size(), 2u);
    EXPECT_EQ(factory.requests[1].worldBox.m_max, CVector3(4, 5, 6));
}

TEST_F(VoxelQueryTest, CalculatorsOutlivingTheirWorldAnswerNothing)
{
    // Strong references keep both objects alive when the storage, and the root they came from, go
    // away.
    qel_refptr<CQelOzeWaterDepthCalculator> water = root()->getWaterDepthCalculator();
    qel_refptr<CTriCallback> triangles = root()->getTriCallback();
    storage = nullptr;
    EXPECT_FALSE(water->isUnderWater(CVector3(1, 2, 1)));
    SQelPHWaterInfo info;
    // A marker: without a world the call returns with the record untouched, unlike a search that
    // finds nothing, which writes 65536.
    info.depth = 3.0f;
    water->getWaterDepth(CVector3(1, 2, 1), 1.0f, &info);
    EXPECT_EQ(info.depth, 3.0f);
    struct None : CTriSender {
        void sendTriangle(const CVector3&, const CVector3&, const CVector3&, CQelPHMaterial*, int, int) override
        {
            ++count;
        }
        int count = 0;
    } sender;
    triangles->collectTriangles(CBox(1, 1, 1, 2, 2, 2), &sender);
    EXPECT_EQ(sender.count, 0);
}

// --- triangles

TEST_F(VoxelQueryTest, ABoxDroppedOntoUnreadyBlocksRestsOnTheBlockTop)
{
    // Block (0, 0, 0) has no ready record: its box (32 x 16 x 32 world
    // units) is the terrain the physics world collides with.
    qel_refptr<CQelPHBulletEngine> engine(new CQelPHBulletEngine);
    qel_refptr<CQelBulletWorld> world(static_cast<CQelBulletWorld*>(engine->createWorld()));
    world->setFlags(QELPH_WORLD_BOUNDED);
    world->setWorldBounds(CBox(-10, -10, -10, 50, 50, 50));
    world->forceRebuild();
    // The window spans y from 10 to 22 and so contains the block's top at 16, where the box has to
    // land; x and z from 0 to 12 leave room around the landing spot.
    qel_refptr<CQelPHTriMesh> window = engine->copyTriMesh(CBox(0, 10, 0, 12, 22, 12), root()->getTriCallback());
    auto* floorShape = static_cast<CQelBulletShape*>(engine->createShape(nullptr));
    floorShape->addTriMesh(window.get());
    qel_refptr<CQelBulletBody> floor(static_cast<CQelBulletBody*>(engine->createBody(world.get())));
    floor->setShape(floorShape);
    floor->setFlags(QELPH_BODY_STATIC);
    floor->forceRebuild();
    auto* boxShape = static_cast<CQelBulletShape*>(engine->createShape(nullptr));
    boxShape->addBox()->setSize(CVector3(1, 1, 1));
    qel_refptr<CQelBulletBody> box(static_cast<CQelBulletBody*>(engine->createBody(world.get())));
    box->setShape(boxShape);
    // The box's centre starts 2 above the surface, so its lower face has 1.5 to fall.
    box->setPosition(CVector3(5.2f, 18.0f, 6.4f));
    box->forceRebuild();
    for (int i = 0; i < 150; ++i)
        world->stepOnce();
    // At rest the centre is half an edge above the block's top: 16 + 0.5. The check on x makes
    // sure that it landed flat and did not slide away.
    EXPECT_NEAR(box->getPosition().y, 16.5f, 0.03f);
    EXPECT_NEAR(box->getPosition().x, 5.2f, 0.1f);
}

// Stands outside the fixture because it needs a storage of another size, so it sets up the main
// thread and the controller itself.
TEST(VoxelTriangleBlocks, WorldsBeyondTheEightBitBlockRangeAreLoggedAndCutToIt)
{
    rememberMainThread();
    CWorldControllerStandIn controller{1024, CQelString(u"world/")};
    testsupport::LogCapture log;
    qel_refptr<COzeVoxelStorage> wide(new COzeVoxelStorage(CIVector3(130, 1024, 16), nullptr, kVoxel, &controller));
    ASSERT_TRUE(wide->isValid());
    EXPECT_TRUE(log.contains("-128 ... 127"));
    // Keeps the part number of each triangle, which tells the block it came from.
    struct Parts : CTriSender {
        void sendTriangle(const CVector3&, const CVector3&, const CVector3&, CQelPHMaterial*, int part, int) override
        {
            parts.push_back(part);
        }
        std::vector<int> parts;
    } sender;
    // Block x -130 and -129: nothing; block -128: its 12 triangles.
    wide->getRoot()->getTriCallback()->collectTriangles(CBox(-130 * 32 + 1, 1, 1, -128 * 32 + 1, 2, 2), &sender);
    ASSERT_EQ(sender.parts.size(), 12u);
    // Each block index is stored plus 128 in eight bits: x = -128 becomes 0, while y = 0 and z = 0
    // become 128. That is why indices outside -128 to 127 have no place in a part number.
    EXPECT_EQ(sender.parts[0], (0 << 16) | (128 << 8) | 128);

    testsupport::LogCapture quiet;
    qel_refptr<COzeVoxelStorage> normal;
    // Released while the second capture is active, so neither taking down the wide storage nor
    // building one of normal size may log a line.
    wide = nullptr;
    normal = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, kVoxel, &controller);
    EXPECT_TRUE(quiet.lines.empty());
}

} // namespace

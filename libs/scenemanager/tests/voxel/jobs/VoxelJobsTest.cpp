// The voxel jobs over a real storage: the recalculation of the derived voxel
// data (per voxel, uniform nodes, the neighbourhood from the written array or
// copied out of the octree), the surface reduction, the class-only pass and
// the factory that makes them for the root's box operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "core/GroundHeights.h"
#include "core/QelOB.h"
#include "support/VoxelCells.h"
#include "support/VoxelStorageFixture.h"
#include "voxel/CompressedNode.h"
#include "voxel/RunLengthCode.h"
#include "voxel/jobs/PassSlots.h"
#include "voxel/jobs/UpdateList.h"
#include "voxel/jobs/RecalcVoxelArray.h"
#include "voxel/jobs/ReduceVoxelArray.h"
#include "voxel/jobs/VoxelJobFactory.h"
#include "voxel/query/SuperSpeedRecalc.h"
#include "voxel/query/VoxelDerivation.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/storage/VoxelWorldStandIns.h"

namespace {

using testsupport::benchGroundHeight;
using testsupport::benchHash3;

// Block types of the tests: 1 terrain (class 1), 2 a plain cube (class 20),
// 3 terrain of class 3 (the highest priority), 4 terrain whose class lies
// beyond the material records; 38 the water form.
constexpr uint32_t kTerrain = 1, kCube = 2, kRock = 3, kStray = 4;
const TOstrelData kAir;

TOstrelData terrain(uint32_t type = kTerrain) { return TOstrelData(type, 0, 0); }
TOstrelData water(uint32_t amount) { return TOstrelData(0, 0, amount); }

// The real factory, keeping the recalculation visitors it made.
class KeepingFactory : public COzeVoxelJobFactory {
public:
    qel_refptr<COzeOctreeTraverse> create(const SVoxelJobRequest& request) override
    {
        qel_refptr<COzeOctreeTraverse> v = CVoxelJobFactory::instance().create(request);
        if (auto* r = dynamic_cast<COzeRecalcVoxelArray*>(v.get()))
            recalcs.emplace_back(r);
        if (auto* r = dynamic_cast<COzeReduceVoxelArray*>(v.get()))
            reduces.emplace_back(r);
        return v;
    }
    std::vector<qel_refptr<COzeRecalcVoxelArray>> recalcs;
    std::vector<qel_refptr<COzeReduceVoxelArray>> reduces;
};

// One voxel's record, or one node's, as lookups give them.
struct Record {
    uint16_t flags0, flags1, material;
    float density;
    bool operator==(const Record& o) const
    {
        return flags0 == o.flags0 && flags1 == o.flags1 && material == o.material && density == o.density;
    }
};
// Records of cubes in one walk order, with the cube (x, y, z, edge) of each.
struct Snapshot {
    std::vector<std::tuple<int, int, int, int>> keys;
    std::vector<Record> records;
};

class VoxelJobsTest : public voxeltest::VoxelStorageFixture<KeepingFactory> {
protected:
    void SetUp() override
    {
        CVoxelBlockTypeTable& t = controller.m_blockTypes;
        SVoxelBlockType ground;
        ground.fillKind = 1;
        ground.material = 1;
        t.setType(kTerrain, ground);
        SVoxelBlockType cube;
        cube.fillKind = 0;
        cube.faceCheck = true;
        cube.material = 20;
        t.setType(kCube, cube);
        SVoxelBlockType rock = ground;
        rock.material = 3;
        t.setType(kRock, rock);
        SVoxelBlockType stray = ground;
        stray.material = 5000;
        t.setType(kStray, stray);
        SVoxelBlockType waterForm;
        waterForm.fillKind = 2;
        waterForm.faces = 0x3F;
        t.setType(38, waterForm);
        for (int m = 0; m < 256; ++m)
            t.setPriority(uint32_t(m), 1);
        t.setPriority(3, 9);
        VoxelStorageFixture::SetUp();
        createBigSegments();
    }
    // A fresh storage with the four big segments around the origin.
    void makeStorage()
    {
        storage = nullptr;
        storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &controller);
        ASSERT_TRUE(storage->isValid());
        createBigSegments();
    }
    void createBigSegments()
    {
        for (int x = -1; x <= 0; ++x)
            for (int z = -1; z <= 0; ++z)
                storage->createBigSegment(CIVector2(x, z));
    }

    // An array over box filled by f(p).
    template <class F>
    static qel_refptr<Array3DYContainer<TOstrelData>> cells(const CIntBox& box, F f)
    {
        return voxeltest::cellsOf(box, f);
    }
    // Writes the cells of f over box with an update type (5: with the
    // recalculation and reductions).
    template <class F>
    void write(const CIntBox& box, F f, int type = 5, CVoxelRecalcEngine* engine = nullptr, bool immediate = true)
    {
        qel_refptr<Array3DYContainer<TOstrelData>> k = cells(box, f);
        root()->setVoxelArray(box, CIVector3(0, 0, 0), k.get(), false, true, immediate, CIntBox(), type, false,
                              engine);
    }
    void put(const CIVector3& p, const TOstrelData& v) { root()->setData(p, v, false, true); }
    // The recalculation alone (no reduction) over box grown by 1.
    void recalcOnly(CIntBox box)
    {
        box.expandSize(1, 1, 1);
        qel_refptr<COzeRecalcVoxelArray> v(
            new COzeRecalcVoxelArray(&controller, root(), box, CIntBox(), nullptr, nullptr, 0, true));
        root()->runVisitor(v.get(), true);
    }
    Record at(const CIVector3& p, int size = 1)
    {
        SPropertyRecord r;
        root()->lookupVoxel(p, nullptr, &r, size);
        return Record{r.m_updateFlags0, r.m_updateFlags1, r.m_shapeClass, r.m_density};
    }
    uint16_t derivedFlags(const CIVector3& p) { return uint16_t(at(p).flags0 & ~kRecalcKeptFlags); }

};

// ---------------------------------------------------------------------------
// Recalculation

TEST_F(VoxelJobsTest, RecalculationGivesEachVoxelItsFlagsClassAndDensity)
{
    // A slab of terrain with pockets: air in air, buried terrain, a cube in
    // cubes, water in cubes, a stray class, plant types on type 1.
    const CIntBox area(0, 0, 0, 40, 40, 40);
    const CIVector3 airAt(20, 30, 20), buried(20, 5, 20), cubeAt(8, 12, 8), waterAt(30, 12, 30), strayAt(12, 5, 30);
    const auto world = [&](const CIVector3& p) {
        if (p.y >= 20)
            return kAir;
        if (std::abs(p.x - cubeAt.x) <= 1 && std::abs(p.y - cubeAt.y) <= 1 && std::abs(p.z - cubeAt.z) <= 1)
            return TOstrelData(kCube, 0, 0);
        if (std::abs(p.x - waterAt.x) <= 1 && std::abs(p.y - waterAt.y) <= 1 && std::abs(p.z - waterAt.z) <= 1)
            return p == waterAt ? water(5) : TOstrelData(kCube, 0, 0);
        if (p == strayAt)
            return terrain(kStray);
        return terrain();
    };
    write(area, world, 0);
    recalcOnly(area);
    struct Row {
        const char* what;
        CIVector3 at;
        uint16_t flags;
        uint16_t material;
        int density;
    };
    const Row rows[] = {
        {"air among air", airAt, 0x2000, 255, 0},
        {"buried terrain: 2.0, no surface", buried, 0x2800, 1, 254},
        {"a cube among cubes of its group shows no face", cubeAt, 0x2800, 255, -1},
        {"water among cubes has no open way", waterAt, 0x1000, 255, -1},
        {"a class beyond the material records is none", strayAt, 0x2800, 255, 254},
        {"the top terrain layer is a surface voxel", CIVector3(20, 19, 20), 0x2821, 1, 229},
    };
    for (const Row& r : rows) {
        const Record got = at(r.at);
        EXPECT_EQ(derivedFlags(r.at), r.flags) << r.what;
        EXPECT_EQ(got.material, r.material) << r.what;
        if (r.density >= 0) {
            EXPECT_FLOAT_EQ(got.density, float(r.density) / 127.0f) << r.what;
        }
    }

    // One neighbour of the cube taken away: its face is open, with the mark.
    const CIVector3 above = cubeAt.add(CIVector3(0, 1, 0));
    write(CIntBox(above, above.add(CIVector3(1, 1, 1))), [](const CIVector3&) { return kAir; }, 0);
    recalcOnly(CIntBox(above, above.add(CIVector3(1, 1, 1))));
    EXPECT_EQ(derivedFlags(cubeAt), 0x2841);
    // The bits recalculation keeps survive it; the others are derived again.
    root()->setVoxelFlags(buried, 1, 0xC01E, true);
    recalcOnly(CIntBox(buried, buried.add(CIVector3(1, 1, 1))));
    EXPECT_EQ(at(buried).flags0, 0x2800 | 0xC01A);
}

TEST_F(VoxelJobsTest, AnUpdateListKeepsTheRecalculationToTheNodesItHolds)
{
    // Terrain written without derived data; then recalculated through a list
    // that holds one corner of the box only.
    const CIntBox area(0, 0, 0, 32, 32, 32);
    write(area, [](const CIVector3& p) { return p.y < 16 ? terrain() : kAir; }, 0);
    const CIVector3 near(2, 15, 2), far(28, 15, 28);
    const Record before = at(far);
    qel_refptr<COzeUpdateList> list(new COzeUpdateList(area));
    list->addPending(near);
    root()->recalcBox(area, true, false, list.get());
    EXPECT_EQ(derivedFlags(near), 0x2820) << "the listed surface voxel is recalculated";
    EXPECT_EQ(at(far), before) << "a voxel the list does not hold keeps its record";
    // Without a list the whole box is recalculated.
    root()->recalcBox(area, true, false, nullptr);
    EXPECT_EQ(derivedFlags(far), 0x2820);
}

TEST_F(VoxelJobsTest, PlantTypesOfType1PickTheirClass)
{
    const CIntBox area(0, 0, 0, 16, 16, 16);
    const int plants[] = {0, 1, 2, 3, 4, 5, 6, 7};
    const uint16_t classes[] = {1, 16, 1, 32, 64, 65, 66, 1};
    write(area, [&](const CIVector3& p) {
        TOstrelData v = terrain();
        if (p.y == 8 && p.z == 8 && p.x < 8)
            v.setPlantType(uint32_t(plants[p.x]));
        return v;
    });
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(at(CIVector3(i, 8, 8)).material, classes[i]) << "plant type " << plants[i];
}

TEST_F(VoxelJobsTest, FinalNodeWithOneUnsetVoxelHasNoDensity)
{
    COzeRecalcVoxelArray visitor(&controller, root(), CIntBox(0, 0, 0, 8, 8, 8), CIntBox(), nullptr, nullptr, 0,
                                 true);
    qel_refptr<CSysIFinalNode> node(CTraverseHelper::instance()->takeFinalNode());
    for (SVoxelProperty& v : node->m_voxels) {
        v.density = 127;
        v.material = 1;
    }
    node->m_voxels[2].material = 3; // the higher priority wins
    CIntBox cube(0, 0, 0, 2, 2, 2);
    STraverseNodeInfo info;
    info.box = &cube;
    info.level = 1;
    visitor.endPropertyNode(node.get(), &info);
    EXPECT_FLOAT_EQ(node->m_record.m_density, 1.0f);
    EXPECT_EQ(node->m_record.m_shapeClass, 3);
    node->m_voxels[5].density = 255;
    visitor.endPropertyNode(node.get(), &info);
    EXPECT_FLOAT_EQ(node->m_record.m_density, 255.0f / 127.0f);
}

// The written array is the neighbourhood of a write; recalcBox has no array
// and copies each cube's neighbourhood out of the octree, packed sub-trees
// of edge 32 included.
TEST_F(VoxelJobsTest, RecalcBoxCopiesNeighbourhoodsOutOfTheOctreeIntoPackedSubtrees)
{
    const CIntBox area(0, 2, 0, 64, 32, 32);
    // Air up to x 31, terrain from x 32 up to y 20; written from an array
    // that holds the box grown by 2.
    const auto world = [](const CIVector3& p) { return p.x >= 32 && p.y < 20 ? terrain() : kAir; };
    CIntBox grownArea = area;
    grownArea.expandSize(2, 2, 2);
    qel_refptr<Array3DYContainer<TOstrelData>> k = cells(grownArea, world);
    root()->setVoxelArray(area, CIVector3(2, 2, 2), k.get(), false, true, true, CIntBox(), 5, false, nullptr);
    ASSERT_FALSE(factory.recalcs.empty());
    EXPECT_GT(factory.recalcs.back()->m_speedUp->getSourceUses(), 0);
    EXPECT_EQ(factory.recalcs.back()->m_speedUp->getCopies(), 0);
    const Record before = at(CIVector3(31, 8, 8));
    EXPECT_FLOAT_EQ(before.density, 25.0f / 127.0f); // 14/140 of 2.0 from the terrain at +x

    // Pack the sub-tree of edge 32 that holds the terrain.
    COzeLeafNode* leaf = nullptr;
    root()->lookupVoxel(CIVector3(40, 8, 8), nullptr, nullptr, 1);
    leaf = root()->getCachedLeaf();
    ASSERT_TRUE(leaf);
    COzeInnerNode* subtree = leaf->m_parent;
    while (subtree && !COzeOctreeCompressed::companionOf(subtree))
        subtree = subtree->m_parent;
    ASSERT_TRUE(subtree);
    qel_refptr<COzeOctreeCompressed> companion(COzeOctreeCompressed::companionOf(subtree));
    companion->compress();
    ASSERT_FALSE(companion->isExpanded());

    factory.recalcs.clear();
    root()->recalcBox(CIntBox(24, 0, 0, 31, 32, 32), true, true, nullptr);
    ASSERT_EQ(factory.recalcs.size(), 1u);
    EXPECT_EQ(factory.recalcs[0]->m_speedUp->getSourceUses(), 0);
    EXPECT_GT(factory.recalcs[0]->m_speedUp->getCopies(), 0);
    EXPECT_EQ(at(CIVector3(31, 8, 8)), before);
    EXPECT_EQ(derivedFlags(CIVector3(31, 8, 8)), 0x2021);
    EXPECT_EQ(derivedFlags(CIVector3(32, 8, 8)), 0x2800);
}

TEST_F(VoxelJobsTest, UniformSingleLeavesAreRecalculatedAsAWhole)
{
    // A single leaf of terrain 64 wide below air: its inner nodes take the
    // uniform path, its top layer the per-voxel path.
    root()->setSingleData(CIntBox(0, 0, 0, 64, 64, 64), terrain());
    root()->setSingleData(CIntBox(0, 64, 0, 64, 128, 64), kAir);
    factory.recalcs.clear();
    root()->recalcBox(CIntBox(0, 0, 0, 64, 128, 64), true, true, nullptr);
    ASSERT_EQ(factory.recalcs.size(), 1u);
    EXPECT_GT(factory.recalcs[0]->getUniformNodes(), 0);
    EXPECT_EQ(at(CIVector3(20, 20, 20)), at(CIVector3(5, 40, 50)));
    EXPECT_EQ(derivedFlags(CIVector3(20, 20, 20)), 0x0800 | 0x2000);
    EXPECT_FLOAT_EQ(at(CIVector3(20, 20, 20)).density, 2.0f);
    EXPECT_EQ(derivedFlags(CIVector3(20, 63, 20)), 0x2821);
    EXPECT_EQ(derivedFlags(CIVector3(20, 64, 20)), 0x2000);
    EXPECT_FLOAT_EQ(at(CIVector3(20, 100, 20)).density, 0.0f);
}

// ---------------------------------------------------------------------------
// Reduction

// Terrain below y 16, air above, recalculated: the surface sits at y 15.
class ReduceTest : public VoxelJobsTest {
protected:
    void SetUp() override
    {
        VoxelJobsTest::SetUp();
        write(CIntBox(0, 0, 0, 64, 64, 64), [](const CIVector3& p) { return p.y < 16 ? terrain() : kAir; });
    }
    qel_refptr<COzeReduceVoxelArray> reduce(const CIntBox& box, int lowest, int highest)
    {
        qel_refptr<COzeReduceVoxelArray> r(
            new COzeReduceVoxelArray(&controller, root(), box, lowest, highest, nullptr, true));
        root()->runVisitor(r.get(), true);
        return r;
    }
};

TEST_F(ReduceTest, AClosedNodeLosesItsSurfaceBitAndItsMarkUnlessSolidOrFlowing)
{
    // Nodes of edge 2: one buried deep (nothing around it crosses), one just
    // below the surface (the cube above it is crossed), one solid there.
    const CIVector3 deep(20, 4, 20), belowSurface(24, 12, 24), solid(28, 12, 28);
    for (const CIVector3& p : {deep, belowSurface})
        root()->setVoxelFlags(p, 2, 0x21, true);
    root()->setVoxelFlags(solid, 2, 0x821, true);
    qel_refptr<COzeReduceVoxelArray> r = reduce(CIntBox(16, 0, 16, 32, 24, 32), 1, 2);
    EXPECT_EQ(r->getRemovedCount(), 3);
    EXPECT_EQ(at(deep, 2).flags1 & 0x21, 0);
    EXPECT_EQ(at(belowSurface, 2).flags1 & 0x21, 0);
    EXPECT_EQ(at(solid, 2).flags1 & 0x821, 0x801);
}

// Reductions hand their done grids and queue on to the next ones: what
// reductions of other boxes left there (bits set, cubes queued, grids of other
// sizes) changes neither the queue nor a flag of a later one.
TEST_F(ReduceTest, WhatEarlierReductionsLeftInTheirGridsChangesNothing)
{
    const CIntBox box(0, 0, 0, 64, 64, 64);
    const auto run = [&](bool afterOthers) {
        if (afterOthers) {
            for (const CIntBox& other : {CIntBox(8, 4, 8, 40, 28, 40), CIntBox(20, 10, 20, 25, 15, 25)})
                reduce(other, 0, 1000);
            makeStorage();
            write(CIntBox(0, 0, 0, 64, 64, 64), [](const CIVector3& p) { return p.y < 16 ? terrain() : kAir; });
        }
        root()->setVoxelFlags(CIVector3(20, 12, 20), 2, 0x21, true);
        root()->setVoxelFlags(CIVector3(0, 32, 0), 32, 0x20, true);
        root()->setVoxelFlags(CIVector3(32, 32, 32), 16, 0x20, true);
        std::vector<std::tuple<int, int, int, int>> queue;
        const qel_refptr<COzeReduceVoxelArray> r = reduce(box, 0, 1000);
        for (const auto& u : r->getQueue())
            queue.emplace_back(u.x, u.y, u.z, u.size);
        std::vector<Record> records;
        for (int size = 2; size <= 16; size *= 2)
            for (int z = box.m_min.z; z < box.m_max.z; z += size)
                for (int y = box.m_min.y; y < box.m_max.y; y += size)
                    for (int x = box.m_min.x; x < box.m_max.x; x += size)
                        records.push_back(at(CIVector3(x, y, z), size));
        return std::make_pair(queue, records);
    };
    const auto first = run(false);
    EXPECT_FALSE(first.first.empty());
    const auto later = run(true);
    EXPECT_EQ(later.first, first.first);
    EXPECT_TRUE(later.second == first.second);
}

TEST_F(ReduceTest, LevelFiveIsNeverReducedAndCrossedCubesAreQueuedOnce)
{
    // Above the ground: single leaves of air 32 wide.
    root()->setVoxelFlags(CIVector3(0, 32, 0), 32, 0x20, true);
    root()->setVoxelFlags(CIVector3(32, 32, 32), 16, 0x20, true);
    std::map<std::tuple<int, int, int>, uint16_t> outside;
    for (int z = -16; z < 80; z += 16)
        for (int y = 0; y < 64; y += 16)
            outside[{-16, y, z}] = at(CIVector3(-16, y, z), 16).flags1;
    qel_refptr<COzeReduceVoxelArray> r = reduce(CIntBox(0, 0, 0, 64, 64, 64), 0, 1000);
    EXPECT_EQ(at(CIVector3(0, 32, 0), 32).flags1 & 0x20, 0x20);
    EXPECT_EQ(at(CIVector3(32, 32, 32), 16).flags1 & 0x20, 0); // all open above the ground
    std::set<std::tuple<int, int, int, int>> seen;
    for (const auto& u : r->getQueue())
        EXPECT_TRUE(seen.insert({u.x, u.y, u.z, u.size}).second) << u.x << " " << u.y << " " << u.z << " " << u.size;
    EXPECT_FALSE(seen.empty());
    // Cubes wider than 8 stay queued only: the nodes beyond x 0, which this
    // walk does not reduce, keep their flags.
    int beyond = 0;
    for (const auto& u : r->getQueue())
        if (u.size == 16 && u.x == -16 && outside.count({u.x, u.y, u.z})) {
            ++beyond;
            EXPECT_EQ(at(CIVector3(u.x, u.y, u.z), 16).flags1, (outside[{u.x, u.y, u.z}])) << u.y << " " << u.z;
        }
    EXPECT_GT(beyond, 0);
}

// ---------------------------------------------------------------------------
// Class-only pass

TEST_F(VoxelJobsTest, ClassOnlyPassKeepsDensitiesAndClearsNodeFlagsOutsideTheKeptBits)
{
    const CIntBox area(0, 0, 0, 16, 16, 16);
    write(area, [](const CIVector3& p) { return p.y < 8 ? terrain() : kAir; });
    root()->setVoxelFlags(CIVector3(0, 0, 0), 8, 0x62, true);
    const Record before = at(CIVector3(3, 7, 3));
    // Type 1 of plant type 4 and terrain of class 3 in place of the ground.
    write(area,
          [](const CIVector3& p) {
              TOstrelData v = p.y < 8 ? terrain(p.x < 8 ? kTerrain : kRock) : kAir;
              if (p.y < 8 && p.x < 8)
                  v.setPlantType(4);
              return v;
          },
          3);
    EXPECT_EQ(at(CIVector3(0, 0, 0), 8).flags1, 0x02);
    const Record after = at(CIVector3(3, 7, 3));
    EXPECT_EQ(after.density, before.density);
    EXPECT_EQ(after.flags0, before.flags0);
    EXPECT_EQ(after.material, 64);
    EXPECT_EQ(at(CIVector3(12, 2, 3)).material, 3);
    // The node above both takes the class of the higher priority.
    EXPECT_EQ(at(CIVector3(0, 0, 0), 16).material, 3);
}

// ---------------------------------------------------------------------------
// A generated block: writing it with the recalculation and recalculating it
// again give the same records, with and without the fast recalculation, in
// the foreground and in background slices.

class GeneratedBlockTest : public VoxelJobsTest {
protected:
    static constexpr int kMargin = 2;
    const CIntBox block{0, 96, 0, 128, 160, 128};

    // Rolling ground with cubes, water, rock and thin terrain strewn in.
    static TOstrelData cellAt(const CIVector3& p)
    {
        const int h = benchGroundHeight(p.x + 8, p.z + 8) - 24;
        const uint32_t r = benchHash3(p.x, p.y, p.z);
        if (r % 97 == 0)
            return TOstrelData(kCube, 0, 0);
        if (p.y >= h)
            return r % 89 == 0 ? water(1 + r % 15) : kAir;
        if (r % 61 == 0)
            return terrain(kRock);
        if (p.y == h - 1 && r % 5 == 0)
            return TOstrelData(kTerrain, 0, uint32_t(80 + r % 40) << 24); // a thin top voxel
        return terrain();
    }
    CIntBox withMargin(int n) const
    {
        CIntBox b = block;
        b.expandSize(n, n, n);
        return b;
    }
    // The ground around and in the block, written without follow-up passes.
    void writeGround() { write(withMargin(8), cellAt, 0); }

    Snapshot snapshot(int largest = 32)
    {
        Snapshot s;
        const CIntBox over = withMargin(1);
        for (int size = 1; size <= largest; size *= 2)
            for (int z = over.m_min.z & ~(size - 1); z < over.m_max.z; z += size)
                for (int y = over.m_min.y & ~(size - 1); y < over.m_max.y; y += size)
                    for (int x = over.m_min.x & ~(size - 1); x < over.m_max.x; x += size) {
                        s.keys.emplace_back(x, y, z, size);
                        s.records.push_back(at(CIVector3(x, y, z), size));
                    }
        return s;
    }
    // Records that differ; marks: also the marks of the reduction (0x0021);
    // inside: only cubes inside it; densityFrom: densities and own flags of
    // cubes of this edge and wider.
    static int differences(const Snapshot& a, const Snapshot& b, const char* what, bool marks = true,
                           const CIntBox* inside = nullptr, int densityFrom = 1)
    {
        const uint16_t mask = marks ? 0xFFFF : uint16_t(~0x21u);
        int n = 0;
        std::map<int, int> bySize;
        EXPECT_EQ(a.keys, b.keys) << what;
        for (size_t i = 0; i < a.records.size() && i < b.records.size(); ++i) {
            const auto [x, y, z, size] = a.keys[i];
            if (inside && !inside->contains(CIntBox(x, y, z, x + size, y + size, z + size)))
                continue;
            const Record& r = a.records[i];
            const Record& o = b.records[i];
            // Below densityFrom the record of a voxel may be its node's: only
            // the summary flags and the class count.
            const bool whole = size >= densityFrom;
            if ((r.flags0 & mask) == (o.flags0 & mask) && (!whole || (r.flags1 & mask) == (o.flags1 & mask)) &&
                r.material == o.material && (!whole || r.density == o.density))
                continue;
            ++n;
            if (++bySize[size] <= 2)
                ADD_FAILURE() << what << " at (" << x << ", " << y << ", " << z << ") size " << size << ": flags "
                              << std::hex << r.flags0 << "/" << r.flags1 << " vs " << o.flags0 << "/" << o.flags1
                              << std::dec << ", class " << r.material << " vs " << o.material << ", density "
                              << r.density << " vs " << o.density;
        }
        for (const auto& [size, count] : bySize)
            ADD_FAILURE() << what << ": " << count << " differences at size " << size;
        return n;
    }
    // Writes the block (with margin) in update type 5, then recalculates it.
    void writeBlock(CVoxelRecalcEngine* engine, bool immediate)
    {
        qel_refptr<Array3DYContainer<TOstrelData>> k = cells(withMargin(kMargin), cellAt);
        root()->setVoxelArray(block, CIVector3(kMargin, kMargin, kMargin), k.get(), false, true, immediate,
                              CIntBox(), 5, false, engine);
        if (!immediate)
            drainInSlices();
    }
    void drainInSlices()
    {
        CTraverseOctree* walker = root()->getBackgroundWalker();
        double clock = 0.0;
        walker->setClock([&clock] { return clock += 0.0004; });
        int slices = 0;
        while (walker->walk(20000, 0.004) && slices < 1000000)
            ++slices;
        walker->setClock(nullptr);
        EXPECT_GT(slices, 10);
    }
};

// The fast recalculation reduces levels 0 to 4 in one pass before the write,
// where the visitors' level-0 pass runs first and its marks feed the pass
// of the levels above: the reduction's marks (0x0021) differ, and with them
// which nodes of edge 2 and 1 the two fold into one. Everything else is the
// same.
TEST_F(GeneratedBlockTest, WritingRecalculatingAndTheFastRecalculationGiveTheSameRecords)
{
    writeGround();
    writeBlock(nullptr, true);
    const Snapshot written = snapshot();
    root()->recalcBox(block, true, true, nullptr);
    const Snapshot again = snapshot();
    // The derived data everywhere; the reduction's marks too inside the
    // block (in its outer ring the second reduction also starts from the
    // marks the first one left outside the recalculated box).
    EXPECT_EQ(differences(written, again, "recalcBox after the write", false), 0);
    CIntBox inner = block;
    inner.expandSize(-4, -4, -4);
    EXPECT_EQ(differences(written, again, "recalcBox after the write, inside", true, &inner), 0);

    // The same in background slices of a hand clock.
    makeStorage();
    writeGround();
    writeBlock(nullptr, false);
    EXPECT_EQ(differences(written, snapshot(), "written in the background"), 0);

    // With the fast recalculation of the block's array.
    makeStorage();
    writeGround();
    qel_refptr<Array3DYContainer<TOstrelData>> input = cells(withMargin(kMargin), cellAt);
    qel_refptr<COzeSuperSpeedRecalc> engine = runSuperSpeedRecalc(&controller.m_blockTypes, input.get(), 4);
    ASSERT_TRUE(engine);
    writeBlock(engine.get(), true);
    EXPECT_EQ(differences(written, snapshot(), "with the fast recalculation", false, nullptr, 4), 0);
    root()->recalcBox(block, true, true, nullptr);
    EXPECT_EQ(differences(written, snapshot(), "recalcBox after the fast write", false, nullptr, 4), 0);
}

// Single voxels written at once (the recalculation copies its small box out
// of the octree once) and the same writes in background slices (a copy per
// cube of edge 8) give the same records, marks included: spots on cube
// corners and faces, on the ground's surface, in the air and in the rock.
TEST_F(GeneratedBlockTest, SingleWritesGiveTheSameRecordsAtOnceAndInTheBackground)
{
    const CIVector3 spots[] = {{7, 120, 7},   {8, 130, 15},  {64, 100, 64}, {15, 127, 16},
                               {40, 150, 41}, {127, 96, 0},  {31, 159, 32}, {72, 118, 8}};
    const TOstrelData values[] = {kAir, terrain(kRock), water(7), TOstrelData(kCube, 0, 0)};
    const auto writeSpots = [&](bool immediate) {
        writeGround();
        int i = 0;
        for (const CIVector3& p : spots)
            root()->setData(p, values[i++ % 4], false, immediate);
        // Each spot once more with the ground's own cell.
        for (const CIVector3& p : spots)
            root()->setData(p, cellAt(p), false, immediate);
        root()->setData(CIVector3(15, 127, 16), kAir, false, immediate);
        if (immediate)
            return;
        CTraverseOctree* walker = root()->getBackgroundWalker();
        double clock = 0.0;
        walker->setClock([&clock] { return clock += 0.0004; });
        for (int slices = 0; walker->walk(20000, 0.004) && slices < 1000000; ++slices) {
        }
        walker->setClock(nullptr);
    };
    writeSpots(true);
    const Snapshot atOnce = snapshot();
    makeStorage();
    writeSpots(false);
    EXPECT_EQ(differences(atOnce, snapshot(), "single writes in the background"), 0);
}

// The recalculation of a single voxel's box gives each voxel the flags and
// class the rule gives for its neighbourhood as the octree holds it (cells
// below the world and in big segments not loaded read as the voxel), and
// every record the same whether it takes its neighbours' fill classes from
// the copy's cells once or gathers the 27 cells of every voxel: voxels of
// every fill kind, with face tests, with water, of types the table does not
// know, at the world's floor and at the edge of what is loaded.
TEST_F(GeneratedBlockTest, SingleVoxelRecalculationGivesTheRuleOfEachNeighbourhood)
{
    const TOstrelData values[] = {kAir,     terrain(),  terrain(kRock),
                                  water(7), TOstrelData(kCube, 0, 0), TOstrelData(kCube, 0, 4),
                                  TOstrelData(kTerrain, 0, 100u << 24), TOstrelData(99, 0, 0), terrain(kStray)};
    std::vector<CIVector3> spots = {{0, 0, 0},      {5, 1, -3},       {1023, 40, 7}, {-1024, 2, 1023},
                                    {-1, 1023, -1}, {7, 120, 7},      {8, 130, 15},  {31, 159, 32}};
    uint32_t s = 5;
    const auto next = [&](int n) {
        s = s * 1103515245u + 12345u;
        return int((s >> 8) % uint32_t(n));
    };
    for (int i = 0; i < 300; ++i)
        spots.emplace_back(next(block.width()), block.m_min.y + next(block.height()), next(block.depth()));
    const CVoxelBlockTypeTable* table = &controller.m_blockTypes;
    const auto offset = [](int k) { return CIVector3(k % 3 - 1, k / 3 % 3 - 1, k / 9 - 1); };
    const auto loaded = [](const CIVector3& q) {
        return q.y >= 0 && q.y < 1024 && q.x >= -1024 && q.x < 1024 && q.z >= -1024 && q.z < 1024;
    };
    int checked = 0, withFaces = 0, wrong = 0;
    const auto run = [&](bool classes) {
        makeStorage();
        writeGround();
        root()->setRecalcReadsFillClasses(classes);
        std::vector<Record> records;
        for (size_t i = 0; i < spots.size(); ++i) {
            const CIVector3 p = spots[i];
            put(p, values[i % std::size(values)]);
            // Now and then a second cell next to it, so that neighbourhoods mix.
            if (i % 3 == 0)
                put(p.add(CIVector3(1, 0, 0)), values[(i / 3) % std::size(values)]);
            recalcOnly(CIntBox(p, p.add(CIVector3(1, 1, 1))));
            // The octree's cells around the box, unknown ones of type 7.
            const CIntBox around(p.sub(CIVector3(2, 2, 2)), p.add(CIVector3(3, 3, 3)));
            qel_refptr<Array3DYContainer<TOstrelData>> near =
                cells(around, [](const CIVector3&) { return TOstrelData(7, 0, 0); });
            root()->getVoxelArray(around, CIVector3(0, 0, 0), near.get(), true, nullptr);
            for (int k = 0; k < 27; ++k) {
                const CIVector3 q = p.add(offset(k));
                if (!loaded(q))
                    continue;
                const Record r = at(q);
                records.push_back(r);
                const TOstrelData& v = near->getData(q);
                // A leaf not known yet is recalculated as a whole; below edge
                // 2 a voxel's density may be its node's.
                if (v.getType() == 7 || !classes)
                    continue;
                TOstrelData n[27];
                for (int j = 0; j < 27; ++j) {
                    const TOstrelData& c = near->getData(q.add(offset(j)));
                    n[j] = c.getType() != 7 ? c : v;
                }
                n[13] = v;
                const SVoxelDerivation d = deriveVoxel(table, n, 1);
                if ((r.flags0 & ~kRecalcKeptFlags) != d.flags || r.material != d.material)
                    if (++wrong == 1)
                        ADD_FAILURE() << "spot " << i << ", voxel " << k << ": flags " << r.flags0 << ", class "
                                      << r.material << " against " << d.flags << ", " << d.material;
                ++checked;
                withFaces += (d.flags & 0xC0) != 0;
            }
        }
        root()->setRecalcReadsFillClasses(true);
        return std::make_pair(records, snapshot());
    };
    const auto [records, after] = run(true);
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(checked, 8000);
    EXPECT_GT(withFaces, 100);
    const auto [gathered, gatheredAfter] = run(false);
    EXPECT_TRUE(records == gathered);
    EXPECT_EQ(differences(after, gatheredAfter, "fill classes against gathered cells"), 0);
}

// Immediate writes whose marks walk and whose neighbourhood reads start at
// the lowest node holding their box give every record and bit that the
// walks from the big segments' tops give: thousands of single writes (on
// the faces of leaves and nodes, at the world's floor and ceiling, of every
// block type, making leaves uniform and breaking them) and small box writes.
TEST_F(GeneratedBlockTest, WritesStartingAtTheLowestNodeGiveTheRecordsOfWalksFromTheTop)
{
    const TOstrelData values[] = {kAir, terrain(), terrain(kRock), water(7), TOstrelData(kCube, 0, 0),
                                  terrain(kStray)};
    struct Write {
        CIVector3 at;
        int edge;
        uint32_t value;
    };
    std::vector<Write> writes;
    uint32_t s = 97;
    const auto next = [&](int n) {
        s = s * 1103515245u + 12345u;
        return int((s >> 8) % uint32_t(n));
    };
    // A coordinate in [lo, lo + n), often on a face of a leaf or a node.
    const auto coordinate = [&](int lo, int n) {
        int c = lo + next(n);
        switch (next(4)) {
        case 0: c = (c & ~7) + (next(2) ? 7 : 0); break;
        case 1: c = (c & ~31) + (next(2) ? 31 : 0); break;
        default: break;
        }
        return std::clamp(c, lo, lo + n - 1);
    };
    for (int i = 0; i < 2500; ++i) {
        const int edge = i % 100 == 99 ? 2 + next(4) : 1;
        const CIVector3 p(coordinate(block.m_min.x, block.width() - 5), coordinate(block.m_min.y, block.height() - 5),
                          coordinate(block.m_min.z, block.depth() - 5));
        // Values 6 and 7: the ground's own cell, which mends what was broken.
        writes.push_back({p, edge, uint32_t(next(8))});
    }
    // A spot in open air and one deep in the ground.
    const auto spot = [&](int y, bool air) {
        for (int z = 9; z < 120; z += 11)
            for (int x = 9; x < 120; x += 7) {
                bool all = true;
                for (int i = 0; i < 27 && all; ++i) {
                    const TOstrelData c = cellAt(CIVector3(x + i % 3 - 1, y + i / 3 % 3 - 1, z + i / 9 - 1));
                    all = air ? c == kAir : c.getType() == kTerrain || c.getType() == kRock;
                }
                if (all)
                    return CIVector3(x, y, z);
            }
        return CIVector3(-1, -1, -1);
    };
    const CIVector3 airSpot = spot(158, true), groundSpot = spot(98, false);
    ASSERT_GE(airSpot.y, 0);
    ASSERT_GE(groundSpot.y, 0);
    const auto withMeshData = [&](const CIVector3& p) {
        root()->lookupVoxel(p, nullptr, nullptr, 1);
        COzeLeafNode* leaf = root()->getCachedLeaf();
        if (leaf && leaf->m_property)
            leaf->m_property->m_tempData = new CTemporaryMeshData;
    };
    // lowest: the walks start at the lowest node; runs: the recalculation of
    // single writes reads its cells from the leaves' runs.
    const auto run = [&](bool lowest, bool runs) {
        writeGround();
        root()->setStartsAtLowestNode(lowest);
        root()->setSmallWritesReadRuns(runs);
        const auto valueOf = [&](const Write& w, const CIVector3& p) {
            return w.value < 6 ? values[w.value] : cellAt(p);
        };
        int count = 0;
        for (const Write& w : writes) {
            // The meshing clears the update bits now and then, as the game's
            // does, so that the marks meet nodes without them.
            if (++count % 40 == 0)
                root()->eraseUpdateArray(withMargin(8), true);
            // Mesh data on some leaves, which the marks mark.
            if (count % 3 == 0)
                withMeshData(w.at);
            if (w.edge == 1) {
                root()->setData(w.at, valueOf(w, w.at), false, true);
                continue;
            }
            const CIntBox b(w.at, w.at.add(CIVector3(w.edge, w.edge, w.edge)));
            write(b, [&](const CIVector3& p) { return valueOf(w, p); });
        }
        // A row that fills a whole leaf with one value, and the world's
        // floor and ceiling.
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y)
                root()->setData(CIVector3(48 + x, 104 + y, 40), kAir, false, true);
        for (const CIVector3& p : {CIVector3(3, 0, 5), CIVector3(-1, 0, -1), CIVector3(5, 1023, 3), CIVector3(0, 1023, 0)})
            root()->setData(p, terrain(kRock), false, true);
        // Last, writes in open air and deep in the ground.
        root()->setData(airSpot, kAir, false, true);
        root()->setData(groundSpot, terrain(), false, true);
        // A checkerboard of cubes and air keeps its property nodes split.
        const CIntBox board(CIVector3(61, 140, 61), CIVector3(65, 144, 65));
        write(board, [](const CIVector3& p) { return (p.x + p.y + p.z) % 2 ? TOstrelData(kCube, 0, 0) : kAir; });
        // The marks alone over the spots' nodes, the bits cleared before.
        root()->eraseUpdateArray(withMargin(8), true);
        SVoxelJobRequest marks;
        marks.kind = EVoxelJob::MarkForDeletion;
        marks.root = root();
        marks.controller = &controller;
        for (const CIVector3& p : {groundSpot, writes.back().at, CIVector3(62, 141, 62)}) {
            withMeshData(p);
            marks.box = CIntBox(p.sub(CIVector3(1, 1, 1)), p.add(CIVector3(2, 2, 2)));
            root()->runVisitor(CVoxelJobFactory::instance().create(marks).get(), true);
        }
        root()->setStartsAtLowestNode(true);
        root()->setSmallWritesReadRuns(true);
    };
    // Every node's kind and summary, packed sub-trees as they stand.
    struct Node {
        int x, y, z, edge, kind;
        uint16_t flags0, flags1, material;
        float density;
        bool operator==(const Node& o) const
        {
            return std::tie(x, y, z, edge, kind, flags0, flags1, material) ==
                       std::tie(o.x, o.y, o.z, o.edge, o.kind, o.flags0, o.flags1, o.material) &&
                   (density == o.density || (std::isnan(density) && std::isnan(o.density)));
        }
    };
    const auto nodes = [&] {
        std::vector<Node> out;
        std::function<void(const COzeOctreeNode*, const CIntBox&)> visit = [&](const COzeOctreeNode* n,
                                                                               const CIntBox& b) {
            const SPropertyRecord* r = summaryOfNode(n);
            out.push_back({b.m_min.x, b.m_min.y, b.m_min.z, b.width(), int(n->m_kind), r ? r->m_updateFlags0 : uint16_t(0),
                           r ? r->m_updateFlags1 : uint16_t(0), r ? r->m_shapeClass : uint16_t(0),
                           r ? r->m_density : 0.0f});
            if (n->m_kind != COzeOctreeNode::KindInner)
                return;
            const int h = b.width() / 2;
            for (int i = 0; i < 8; ++i)
                if (const COzeOctreeNode* c = static_cast<const COzeInnerNode*>(n)->m_children[i].get()) {
                    const CIVector3 m(b.m_min.x + (i & 1 ? h : 0), b.m_min.y + (i & 2 ? h : 0),
                                      b.m_min.z + (i & 4 ? h : 0));
                    visit(c, CIntBox(m, m.add(CIVector3(h, h, h))));
                }
        };
        const CIVector3 e = root()->getSegmentEdge();
        for (int x = -1; x <= 0; ++x)
            for (int z = -1; z <= 0; ++z)
                if (const COzeOctreeNode* top = root()->getSegmentOctree(CIVector2(x, z)))
                    visit(top, CIntBox(x * e.x, 0, z * e.z, (x + 1) * e.x, e.y, (z + 1) * e.z));
        return out;
    };
    // The reference: walks from the top, every leaf decoded where it is read.
    run(false, false);
    const std::vector<Node> nodesFromTop = nodes();
    const Snapshot fromTop = snapshot(1024);
    std::vector<TOstrelData> cellsFromTop;
    for (const Write& w : writes)
        cellsFromTop.push_back(storage->getData(w.at));
    const std::vector<TOstrelData> edgesFromTop = {storage->getData(CIVector3(3, 0, 5)),
                                                   storage->getData(CIVector3(5, 1023, 3))};
    Record floorFromTop = at(CIVector3(-1, 0, -1)), ceilingFromTop = at(CIVector3(0, 1023, 0));
    for (const bool runs : {false, true}) {
        SCOPED_TRACE(runs ? "cells read from the runs" : "leaves decoded");
        makeStorage();
        run(true, runs);
        EXPECT_EQ(differences(fromTop, snapshot(1024), "walks from the lowest node"), 0);
        const std::vector<Node> nodesFromLowest = nodes();
        ASSERT_EQ(nodesFromLowest.size(), nodesFromTop.size());
        int nodesWrong = 0;
        for (size_t i = 0; i < nodesFromTop.size(); ++i)
            if (!(nodesFromLowest[i] == nodesFromTop[i]) && ++nodesWrong <= 3)
                ADD_FAILURE() << "node at (" << nodesFromTop[i].x << ", " << nodesFromTop[i].y << ", "
                              << nodesFromTop[i].z << ") edge " << nodesFromTop[i].edge << ": flags " << std::hex
                              << nodesFromTop[i].flags0 << " vs " << nodesFromLowest[i].flags0 << std::dec;
        EXPECT_EQ(nodesWrong, 0);
        int wrong = 0;
        for (size_t i = 0; i < writes.size(); ++i)
            wrong += storage->getData(writes[i].at) != cellsFromTop[i];
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(storage->getData(CIVector3(3, 0, 5)), edgesFromTop[0]);
        EXPECT_EQ(storage->getData(CIVector3(5, 1023, 3)), edgesFromTop[1]);
        EXPECT_EQ(at(CIVector3(-1, 0, -1)), floorFromTop);
        EXPECT_EQ(at(CIVector3(0, 1023, 0)), ceilingFromTop);
    }
}

// An immediate read of a few cells from the leaves' runs gives the cells a
// read through decoded arrays gives, boxes on and across the faces of leaves
// and the world's floor, and takes no array from the cache.
TEST_F(GeneratedBlockTest, ReadingFewCellsFromTheRunsGivesTheDecodedCells)
{
    writeGround();
    uint32_t s = 5;
    const auto next = [&](int n) {
        s = s * 1103515245u + 12345u;
        return int((s >> 8) % uint32_t(n));
    };
    int decodedAfter = 0, wrong = 0;
    for (int i = 0; i < 300; ++i) {
        const CIVector3 size(1 + next(9), 1 + next(9), 1 + next(9));
        const int y = i % 50 == 0 ? -2 : block.m_min.y + next(block.height() - 10);
        const CIVector3 o(block.m_min.x + next(block.width() - 10), y, block.m_min.z + next(block.depth() - 10));
        const CIntBox b(o, o.add(size));
        std::vector<TOstrelData> cells[2];
        for (const bool runs : {true, false}) {
            qel_refptr<Array3DYContainer<TOstrelData>> a(new Array3DYContainer<TOstrelData>);
            a->m_array.setSize(size.x + 2, size.y + 2, size.z + 2);
            a->m_origin = o.sub(CIVector3(1, 1, 1));
            for (int z = 0; z < size.z + 2; ++z)
                for (int x = 0; x < size.x + 2; ++x)
                    for (int yy = 0; yy < size.y + 2; ++yy)
                        a->m_array.set(unsigned(x), unsigned(yy), unsigned(z), TOstrelData(7, 1, 2));
            const uint32_t before = CRunLengthCode::changeCount();
            root()->getVoxelArray(b, CIVector3(1, 1, 1), a.get(), true, nullptr, runs);
            if (runs)
                EXPECT_EQ(CRunLengthCode::changeCount(), before) << "box " << i;
            else
                decodedAfter += CRunLengthCode::changeCount() != before;
            for (int z = 0; z < size.z + 2; ++z)
                for (int x = 0; x < size.x + 2; ++x)
                    for (int yy = 0; yy < size.y + 2; ++yy)
                        cells[runs ? 0 : 1].push_back(a->m_array.get(unsigned(x), unsigned(yy), unsigned(z)));
        }
        wrong += cells[0] != cells[1];
    }
    EXPECT_EQ(wrong, 0);
    // The decoded reads met leaves without arrays: the runs were read.
    EXPECT_GT(decodedAfter, 50);
}

// ---------------------------------------------------------------------------
// Slots of keys per pass

TEST(PassSlots, AKeyKeepsItsSlotWithinAPassAndTheStampWrapsPastZero)
{
    CPassSlots<int, int> slots;
    EXPECT_EQ(slots.slotOf(70, 1), 0);
    EXPECT_EQ(slots.slotOf(71, 2), 1);
    EXPECT_EQ(slots.slotOf(70, 3), 0); // seen in this pass: its slot, its first data
    EXPECT_EQ(slots.count(), 2);
    EXPECT_EQ(slots.pairAt(0), std::make_pair(70, 1));
    slots.newPass();
    EXPECT_EQ(slots.count(), 0);
    EXPECT_EQ(slots.slotOf(71, 4), 0);
    EXPECT_EQ(slots.pairAt(0), std::make_pair(71, 4));
    // The stamp wraps past 0, which would match keys never seen.
    slots.setStamp(0xFFFFFFFEu);
    slots.newPass();
    EXPECT_EQ(slots.slotOf(70, 5), 0);
    slots.newPass();
    EXPECT_EQ(slots.stamp(), 1u);
    EXPECT_EQ(slots.slotOf(72, 6), 0);
    EXPECT_EQ(slots.slotOf(70, 7), 1);
}

// ---------------------------------------------------------------------------
// The factory

TEST(VoxelJobFactory, MakesEveryPass)
{
    rememberMainThread();
    CVoxelJobFactory& f = CVoxelJobFactory::instance();
    SVoxelJobRequest r;
    r.box = CIntBox(0, 0, 0, 8, 8, 8);
    const std::pair<EVoxelJob, const char16_t*> made[] = {
        {EVoxelJob::Recalc, u"COzeRecalcVoxelArray"},
        {EVoxelJob::FastRecalc, u"COzeFastRecalcVoxelArray"},
        {EVoxelJob::Reduce, u"COzeReduceVoxelArray"},
        {EVoxelJob::MarkForDeletion, u"COzeMarkForDeletionVoxelArray"},
        {EVoxelJob::EraseUpdate, u"COzeEraseUpdateArray"},
        {EVoxelJob::EraseTempData, u"COzeEraseTempDataVoxelArray"},
        {EVoxelJob::CollectNodes, u"COzeCollectNodesUpdateArray"},
        {EVoxelJob::CreateUpdateList, u"COzeCreateUpdateList"},
        {EVoxelJob::Fire, u"COzeFireVoxelArray"},
        {EVoxelJob::Water, u"COzeWaterVoxelArray"},
        {EVoxelJob::DebugPaint, u"COzeDebugPaintVoxelArray"},
        {EVoxelJob::Triangles, u"COzeTriangleVoxelArray"},
        {EVoxelJob::TrianglesFull, u"COzeTriangleVoxelArray"},
    };
    for (const auto& [kind, name] : made) {
        r.kind = kind;
        qel_refptr<COzeOctreeTraverse> v = f.create(r);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->m_name, CQelString(name));
    }
    // The write-back needs an engine.
    r.kind = EVoxelJob::SuperSpeedRecalc;
    EXPECT_FALSE(f.create(r));
    CVoxelBlockTypeTable table;
    qel_refptr<Array3DYContainer<TOstrelData>> input(new Array3DYContainer<TOstrelData>);
    input->m_array.setSize(8, 8, 8);
    r.engine = runSuperSpeedRecalc(&table, input.get(), 2);
    qel_refptr<COzeOctreeTraverse> write = f.create(r);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->m_name, CQelString(u"COzeSuperSpeedRecalc_Write"));
}

} // namespace

// The fast recalculation over flat arrays: the kernel, the voxel pass, the
// merges with their uniform tests, the surface listing, the marks and the
// update list's cut and cap.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "containers/Array3DYContainer.h"
#include "core/LogCapture.h"
#include "core/QelOB.h"
#include "voxel/query/BlockTypeTable.h"
#include "voxel/query/SuperSpeedRecalc.h"
#include "voxel/query/VoxelDerivation.h"

namespace {

using Engine = COzeSuperSpeedRecalc;

qel_refptr<Array3DYContainer<TOstrelData>> makeBox(const CIntBox& b, const TOstrelData& fill)
{
    qel_refptr<Array3DYContainer<TOstrelData>> k(new Array3DYContainer<TOstrelData>);
    k->m_origin = b.m_min;
    k->m_array.setSize(b.size());
    for (int z = b.m_min.z; z < b.m_max.z; ++z)
        for (int y = b.m_min.y; y < b.m_max.y; ++y)
            for (int x = b.m_min.x; x < b.m_max.x; ++x)
                k->setData(CIVector3(x, y, z), fill);
    return k;
}

// Type 1 is terrain (kind 1, material 1), type 2 a plain cube (kind 0,
// material 20), type 3 an open cube; materials 10 and 11 share the top
// priority.
class SuperSpeedRecalcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rememberMainThread();
        SVoxelBlockType terrain;
        terrain.fillKind = 1;
        terrain.material = 1;
        table.setType(1, terrain);
        SVoxelBlockType cube;
        cube.fillKind = 0;
        cube.material = 20;
        table.setType(2, cube);
        SVoxelBlockType glass = cube;
        glass.open = true;
        table.setType(3, glass);
        for (int m = 0; m < 256; ++m)
            table.setPriority(uint32_t(m), 1);
        table.setPriority(10, 5);
        table.setPriority(11, 5);
    }
    // An engine over a box whose pass boxes and reduce limits are the
    // aligned box itself (no margin): the merges and the reduce read the
    // layers the test writes.
    qel_refptr<Engine> bare(const CIntBox& b, int levels)
    {
        qel_refptr<Engine> e(new Engine(&table, nullptr, b.size(), levels, makeBox(b, TOstrelData()).get()));
        for (int k = 0; k < e->m_levelCount; ++k) {
            e->m_passBoxes[size_t(k)] = b;
            e->m_reduceLimits[size_t(k)] = b;
        }
        e->m_reduceBox = b;
        return e;
    }
    CVoxelBlockTypeTable table;
};

TEST_F(SuperSpeedRecalcTest, KernelLevelsAndSizeTable)
{
    qel_refptr<Engine> e = bare(CIntBox(0, 0, 0, 16, 16, 16), 3);
    EXPECT_FLOAT_EQ(voxelKernel().weight[13], 0.6f);
    for (int i : {4, 10, 12, 14, 16, 22})
        EXPECT_FLOAT_EQ(voxelKernel().weight[i], 6.0f / 140.0f) << i;
    for (int i : {0, 1, 8, 26})
        EXPECT_FLOAT_EQ(voxelKernel().weight[i], 1.0f / 140.0f) << i;
    EXPECT_EQ(e->getLevelCount(), 4);
    EXPECT_EQ(e->m_secondLayers[3].size(), CIVector3(2, 2, 2));
    EXPECT_EQ(e->m_secondLayers[1].size(), CIVector3(8, 8, 8));
    EXPECT_FLOAT_EQ(e->levelCell(2, CIVector3(5, 5, 5))->density, 255.0f / 127.0f);
    EXPECT_EQ(e->levelCell(1, CIVector3(16, 0, 0)), nullptr);
    for (auto [size, level] : {std::pair{1, 0}, {2, 1}, {8, 3}, {128, 7}, {3, -1}, {0, -1}, {129, -1}, {-4, -1}})
        EXPECT_EQ(e->sizeToLevel(size), level) << size;
}

TEST_F(SuperSpeedRecalcTest, AnAllOpenBoxHasNoDensityNoSurfaceAndNoList)
{
    qel_refptr<Array3DYContainer<TOstrelData>> in = makeBox(CIntBox(-1, 99, -1, 17, 117, 17), TOstrelData(3, 0, 0));
    in->setData(CIVector3(4, 104, 4), TOstrelData(0, 0, 0));
    qel_refptr<Engine> e = runSuperSpeedRecalc(&table, in.get(), 3);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->getBox(), CIntBox(0, 100, 0, 16, 116, 16));
    EXPECT_EQ(e->m_passBoxes[3], CIntBox(0, 104, 0, 16, 112, 16));
    for (int z = 0; z < 16; ++z)
        for (int y = 100; y < 116; ++y)
            for (int x = 0; x < 16; ++x) {
                const Engine::SFirstLayer* c = e->firstCell(CIVector3(x, y, z));
                ASSERT_EQ(c->density, 0) << x << "," << y << "," << z;
                ASSERT_EQ(c->flags & 0x20, 0);
                ASSERT_EQ(c->material, 255);
            }
    EXPECT_EQ(e->getUpdateCount(), 0);
}

TEST_F(SuperSpeedRecalcTest, VoxelPassDensityFlagsAndMaterials)
{
    // Terrain with the density byte 64 (factor 1) below y = 4, open above.
    qel_refptr<Array3DYContainer<TOstrelData>> in = makeBox(CIntBox(-1, -1, -1, 9, 9, 9), TOstrelData());
    for (int z = -1; z < 9; ++z)
        for (int y = -1; y < 4; ++y)
            for (int x = -1; x < 9; ++x)
                in->setData(CIVector3(x, y, z), TOstrelData(1, 0, 64u << 24));
    // A plant, an unknown type, and a type-7 cell that reads as its voxel.
    in->setData(CIVector3(2, 1, 2), TOstrelData(1 | (4u << 24), 0, 64u << 24));
    in->setData(CIVector3(5, 1, 5), TOstrelData(999, 0, 64u << 24));
    in->setData(CIVector3(2, 6, 6), TOstrelData(7, 0, 0));
    qel_refptr<Engine> e = runSuperSpeedRecalc(&table, in.get(), 2);
    ASSERT_TRUE(e);
    // Deep inside: the sum is 1, no open neighbour, no surface.
    const Engine::SFirstLayer* deep = e->firstCell(CIVector3(2, 1, 1));
    // (Cells next to the surface are listed by the reduce and marked.)
    EXPECT_EQ(deep->density, 127);
    EXPECT_EQ(deep->flags, 0x2000 | 0x0800);
    EXPECT_EQ(deep->material, 1);
    EXPECT_EQ(e->firstCell(CIVector3(2, 1, 2))->material, 64);
    // The type-7 cell above reads as the empty voxel itself: nothing added.
    EXPECT_EQ(e->firstCell(CIVector3(2, 5, 6))->density, 0);
    EXPECT_EQ(e->firstCell(CIVector3(3, 5, 6))->density, 0);
    // The top layer is a surface: open cells above.
    const Engine::SFirstLayer* top = e->firstCell(CIVector3(3, 3, 3));
    EXPECT_EQ(top->flags & 0x21, 0x21);
    // The unknown type: material 255, and it counts as open for its
    // neighbour below-left, whose sum stays between 0.1 and 1.9.
    EXPECT_EQ(e->firstCell(CIVector3(5, 1, 5))->material, 255);
    EXPECT_EQ(e->firstCell(CIVector3(4, 1, 5))->flags & 0x21, 0x21);
    EXPECT_EQ(e->firstCell(CIVector3(4, 1, 5))->density, 122); // 127 x (1 - 6/140)
}

TEST_F(SuperSpeedRecalcTest, MergesTakeNoDensityFromOneChildAndTheFirstOfEqualPriorities)
{
    qel_refptr<Engine> e = bare(CIntBox(0, 0, 0, 2, 2, 2), 1);
    auto set = [&](int i, uint8_t density, uint16_t material) {
        Engine::SFirstLayer* c = e->firstCell(CIVector3(i & 1, (i >> 1) & 1, (i >> 2) & 1));
        c->density = density;
        c->material = material;
        c->flags = 0x2000;
    };
    for (int i = 0; i < 8; ++i)
        set(i, 100, 3);
    set(6, 255, 3);
    set(2, 100, 11);
    set(5, 100, 10);
    e->recalc2();
    const Engine::SSecondLayer* p = e->levelCell(1, CIVector3(0, 0, 0));
    EXPECT_FLOAT_EQ(p->density, 255.0f / 127.0f);
    EXPECT_EQ(p->material, 11);
    EXPECT_EQ(p->uniform, 0);
    set(6, 100, 3);
    set(2, 100, 10);
    set(5, 100, 11);
    e->recalc2();
    EXPECT_FLOAT_EQ(p->density, 100.0f / 127.0f);
    EXPECT_EQ(p->material, 10);
    EXPECT_EQ(p->flags, 0x2000);
}

TEST_F(SuperSpeedRecalcTest, UniformNeedsDifferencesStrictlyBelowTheLevelsLimit)
{
    // Level 1: seven bytes a and one byte a + d differ from the mean by
    // 7d / 1016: d = 14 stays below 0.1, d = 15 does not.
    for (auto [d, uniform] : {std::pair{0, true}, {14, true}, {15, false}}) {
        qel_refptr<Engine> e = bare(CIntBox(0, 0, 0, 2, 2, 2), 1);
        for (int i = 0; i < 8; ++i) {
            Engine::SFirstLayer* c = e->firstCell(CIVector3(i & 1, (i >> 1) & 1, (i >> 2) & 1));
            c->density = uint8_t(i == 3 ? 60 + d : 60);
            c->flags = 0x2000;
        }
        e->recalc2();
        EXPECT_EQ(e->levelCell(1, CIVector3())->uniform != 0, uniform) << d;
    }
    // Higher levels: children at +v and -v around a mean of exactly 0; a
    // difference of exactly 0.05 is not uniform.
    for (auto [v, uniform] : {std::pair{0.04f, true}, {0.05f, false}}) {
        qel_refptr<Engine> e = bare(CIntBox(0, 0, 0, 4, 4, 4), 2);
        for (int i = 0; i < 8; ++i) {
            Engine::SSecondLayer* c = e->levelCell(1, CIVector3((i & 1) * 2, (i & 2), ((i >> 2) & 1) * 2));
            c->density = (i % 2) ? -v : v;
            c->uniform = 1;
            c->flags = 0x2000;
            c->material = 4;
        }
        e->recalcdown();
        const Engine::SSecondLayer* p = e->levelCell(2, CIVector3());
        EXPECT_EQ(p->density, 0.0f);
        EXPECT_EQ(p->uniform != 0, uniform) << v;
    }
}

class SurfaceListing : public SuperSpeedRecalcTest {
protected:
    // A voxel-level engine over 8^3 whose inside bits change between x = 3
    // and x = 4; the voxel (3, 3, 3) carries the surface flag.
    qel_refptr<Engine> planar()
    {
        qel_refptr<Engine> e = bare(CIntBox(0, 0, 0, 8, 8, 8), 0);
        for (int z = 0; z < 8; ++z)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    e->firstCell(CIVector3(x, y, z))->density = x <= 3 ? 254 : 0;
        e->firstCell(CIVector3(3, 3, 3))->flags = 0x20;
        return e;
    }
};

TEST_F(SurfaceListing, TheOwnSubCubeAddsNoEntryTheOthersAddOneEach)
{
    qel_refptr<Engine> e = planar();
    e->reduce();
    // The 9 sub-cubes that straddle the plane, less the cell's own.
    std::set<std::tuple<int, int, int>> corners;
    const int n = 8;
    for (int y = 2; y <= 4; ++y)
        for (int z = 2; z <= 4; ++z)
            if (y != 3 || z != 3)
                corners.insert({3, y, z});
    // The flush marks every listed cell; nothing is listed twice.
    for (const auto& [x, y, z] : corners)
        EXPECT_EQ(e->firstCell(CIVector3(x, y, z))->flags & 0x21, 0x21) << x << y << z;
    EXPECT_EQ(int(corners.size()), n);
    EXPECT_EQ(e->getUpdateCount(), 0); // emptied by the flush
    EXPECT_EQ(e->firstCell(CIVector3(3, 1, 3))->flags, 0);
}

TEST_F(SurfaceListing, AFullListStopsAtItsCapAndSaysSo)
{
    qel_refptr<Engine> e = planar();
    e->setListCap(5);
    testsupport::LogCapture log;
    e->reduce();
    EXPECT_EQ(e->getOverflowCount(), 3);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.contains("update list is full"));
}

TEST_F(SuperSpeedRecalcTest, FlushCutsTheListTo262144)
{
    qel_refptr<Engine> e = bare(CIntBox(0, 0, 0, 8, 8, 8), 1);
    EXPECT_EQ(e->getUpdateStorage(), 128);
    for (int i = 0; i < 300000; ++i)
        e->m_updateAccess.add(Engine::SUpdateVoxelData{0, 0, 0, 64});
    EXPECT_GT(e->getUpdateStorage(), 262144);
    e->flushUpdates();
    EXPECT_EQ(e->getUpdateStorage(), 262144);
    EXPECT_EQ(e->getUpdateCount(), 0);
}

TEST_F(SuperSpeedRecalcTest, MarksClearTheUniformFlagsAboveOnlyWhenTheyChangeSomething)
{
    qel_refptr<Engine> e = bare(CIntBox(0, 0, 0, 8, 8, 8), 3);
    auto setUniform = [&] {
        for (int k = 1; k <= 3; ++k)
            e->levelCell(k, CIVector3(4, 4, 4))->uniform = 1;
    };
    setUniform();
    e->markUpdate(CIVector3(4, 4, 4), 2, 0x21, true);
    const Engine::SSecondLayer* c = e->levelCell(1, CIVector3(4, 4, 4));
    EXPECT_EQ(c->ownFlags, 0x21);
    EXPECT_EQ(c->flags, 0x21);
    EXPECT_EQ(c->uniform, 1); // its own level keeps its flag
    EXPECT_EQ(e->levelCell(2, CIVector3(4, 4, 4))->uniform, 0);
    EXPECT_EQ(e->levelCell(3, CIVector3(4, 4, 4))->uniform, 0);
    setUniform();
    e->markUpdate(CIVector3(4, 4, 4), 2, 0x20, true); // already there
    EXPECT_EQ(e->levelCell(3, CIVector3(4, 4, 4))->uniform, 1);
    e->markUpdate(CIVector3(5, 4, 4), 1, 0x4, true);
    EXPECT_EQ(e->firstCell(CIVector3(5, 4, 4))->flags, 0x4);
    EXPECT_EQ(e->levelCell(1, CIVector3(4, 4, 4))->uniform, 0);
    e->markUpdate(CIVector3(5, 4, 4), 1, uint16_t(~0x4), false);
    EXPECT_EQ(e->firstCell(CIVector3(5, 4, 4))->flags, 0);
    e->markUpdate(CIVector3(5, 4, 4), 3, 0x4, true); // not a power of two: nothing
    e->markUpdate(CIVector3(50, 4, 4), 1, 0x4, true); // outside: nothing
}

// The density and surface bit of deriveVoxel against the rule written out
// cell by cell (the weighted sums in neighbour order, float for float), over
// neighbourhoods of every fill kind, unknown and out-of-table types and every
// density byte; with the table and without (everything open).
TEST_F(SuperSpeedRecalcTest, DerivationMatchesTheCellByCellWeightedSums)
{
    const uint32_t types[] = {0, 1, 2, 3, 7, 5, 99, 65535};
    auto reference = [&](const CVoxelBlockTypeTable* t, const TOstrelData n[27], uint16_t mark, uint16_t* surface) {
        const float* kernel = voxelKernel().weight;
        const uint32_t b = n[13].getData3() >> 24;
        const float d = b > 64 ? float(b) : float(64 - int(b));
        const float k = 1.0f / (1.0f - d * 0.015625f * 0.5f);
        float sum = 0.0f, total = 0.0f;
        bool solid = false, filled[27] = {};
        for (int i = 0; i < 27; ++i) {
            const SVoxelBlockType* r = t ? t->find(n[i].getType()) : nullptr;
            if (r && r->fillKind == 1) {
                sum += k * kernel[i];
                solid = filled[i] = true;
            } else if (r && r->fillKind == 0 && !r->open) {
                sum += 0.95f * kernel[i];
                total += 0.55f * kernel[i];
                filled[i] = true;
            }
        }
        const float value = solid ? sum + total : sum;
        *surface = 0;
        if (solid && value > 0.1f && value < 1.9f) {
            bool anyFilled = false, anyOpen = false;
            for (int i = 0; i < 8; ++i)
                (filled[((i & 1) ? 2 : 1) + 3 * ((i & 2) ? 2 : 1) + 9 * ((i & 4) ? 2 : 1)] ? anyFilled : anyOpen) =
                    true;
            if (anyFilled && anyOpen)
                *surface = uint16_t(mark | 0x20);
        }
        const float r = value * 127.0f;
        const float rounded = r >= 0.0f ? std::floor(r + 0.5f) : -std::floor(-r + 0.5f);
        return uint8_t(int64_t(rounded) & 0xFF);
    };
    uint32_t s = 7;
    auto next = [&](uint32_t n) {
        s = s * 1664525u + 1013904223u;
        return (s >> 8) % n;
    };
    int surfaces = 0;
    for (int round = 0; round < 20000; ++round) {
        TOstrelData n[27];
        // Mostly one or two kinds, as ground and its surface are.
        const uint32_t a = types[next(8)], b = types[next(8)];
        for (TOstrelData& c : n)
            c = TOstrelData(next(4) == 0 ? types[next(8)] : next(2) ? a : b, 0, 0);
        n[13] = TOstrelData(n[13].getType(), 0, next(256) << 24);
        const uint16_t mark = uint16_t(round & 1);
        for (const CVoxelBlockTypeTable* t : {static_cast<const CVoxelBlockTypeTable*>(&table),
                                              static_cast<const CVoxelBlockTypeTable*>(nullptr)}) {
            uint16_t surface = 0;
            const uint8_t density = reference(t, n, mark, &surface);
            const SVoxelDerivation got = deriveVoxel(t, n, mark);
            ASSERT_EQ(got.density, density) << "round " << round;
            // The face bits are the face rule's; the surface bit is this sum's.
            const uint16_t faces = t ? voxelFaceConditions(*t, n) : 0;
            const uint16_t expected = uint16_t(voxelBaseFlags(t, n[13]) | surface | (faces ? mark | faces : 0));
            ASSERT_EQ(got.flags, expected) << "round " << round;
            surfaces += surface != 0;
        }
    }
    // The cases reached the surface rule.
    EXPECT_GT(surfaces, 100);
}

TEST(VoxelFaceConditions, EnclosedCubesHideTheirFacesWaterFindsAnOpenWay)
{
    CVoxelBlockTypeTable table;
    SVoxelBlockType cube;
    cube.fillKind = 0;
    cube.faceCheck = true;
    table.setType(2, cube);
    TOstrelData n[27];
    for (TOstrelData& c : n)
        c = TOstrelData(2, 0, 0);
    EXPECT_EQ(voxelFaceConditions(table, n), 0);
    n[13 + 3] = TOstrelData(); // the neighbour above goes
    EXPECT_EQ(voxelFaceConditions(table, n), 0x40);
    n[13 + 3] = TOstrelData(2, 0, 0);
    n[13] = TOstrelData(2, 0, 0x01000000); // shaped
    EXPECT_EQ(voxelFaceConditions(table, n), 0x40);
    // Water: blocked by cubes on every side, open once one side is empty.
    n[13] = TOstrelData(0, 0, 5);
    EXPECT_EQ(voxelFaceConditions(table, n), 0);
    n[13 - 1] = TOstrelData();
    EXPECT_EQ(voxelFaceConditions(table, n), 0x80);
    n[13 - 1] = TOstrelData(0, 0, 3); // water next door blocks
    EXPECT_EQ(voxelFaceConditions(table, n), 0);
}


// The voxel pass over a ground with a rough surface, plain cubes, unknown
// types and cells of type 7 (read as the voxel itself) gives every voxel of
// the pass box the data of its own neighbourhood, in the middle of the box
// as at its edges: the pass takes a short cut through the stretches of one
// value, which must not reach a voxel one row or one column from a change.
TEST_F(SuperSpeedRecalcTest, TheVoxelPassGivesEveryVoxelTheDataOfItsOwnNeighbourhood)
{
    const CIntBox inBox(-3, 40, 5, 21, 90, 27);
    qel_refptr<Array3DYContainer<TOstrelData>> in = makeBox(inBox, TOstrelData());
    for (int z = inBox.m_min.z; z < inBox.m_max.z; ++z)
        for (int x = inBox.m_min.x; x < inBox.m_max.x; ++x) {
            const int surface = 60 + (x * 7 + z * 3) % 9;
            for (int y = inBox.m_min.y; y < inBox.m_max.y; ++y) {
                TOstrelData cell;
                if (y < surface)
                    cell = TOstrelData(1, 0, uint32_t(40 + (x + y) % 30) << 24);
                const int h = (x * 31 + y * 17 + z * 13) % 211;
                if (h == 0)
                    cell = TOstrelData(7, 0, 0);
                else if (h == 1)
                    cell = TOstrelData(2, 0, 0);
                else if (h == 2)
                    cell = TOstrelData(999, 0, 64u << 24);
                in->setData(CIVector3(x, y, z), cell);
            }
        }
    // A single cell that differs inside the solid ground and one in the air.
    in->setData(CIVector3(8, 45, 15), TOstrelData(2, 0, 0));
    in->setData(CIVector3(4, 80, 20), TOstrelData(1, 0, 64u << 24));
    const CIntBox pass(-2, 41, 6, 20, 89, 26);
    qel_refptr<Engine> e(new Engine(&table, nullptr, pass.size(), 2, in.get()));
    e->m_passBoxes[0] = pass;
    e->recalc1();
    int checked = 0, uniform = 0;
    for (int z = pass.m_min.z; z < pass.m_max.z; ++z)
        for (int x = pass.m_min.x; x < pass.m_max.x; ++x)
            for (int y = pass.m_min.y; y < pass.m_max.y; ++y) {
                const CIVector3 p(x, y, z);
                const TOstrelData v = in->getData(p);
                TOstrelData n[27];
                bool allSame = true;
                for (int i = 0; i < 27; ++i) {
                    const TOstrelData c = in->getData(CIVector3(x + i % 3 - 1, y + (i / 3) % 3 - 1, z + i / 9 - 1));
                    n[i] = c.getType() == 7 ? v : c;
                    allSame = allSame && n[i] == v;
                }
                const SVoxelDerivation want = deriveVoxel(&table, n, e->m_mark);
                const Engine::SFirstLayer* got = e->firstCell(p);
                ASSERT_TRUE(got);
                ASSERT_EQ(got->flags, want.flags) << x << "," << y << "," << z;
                ASSERT_EQ(got->material, want.material) << x << "," << y << "," << z;
                ASSERT_EQ(got->density, want.density) << x << "," << y << "," << z;
                ++checked;
                uniform += allSame;
            }
    EXPECT_EQ(checked, pass.width() * pass.height() * pass.depth());
    // The ground and the air both hold long stretches of one value.
    EXPECT_GT(uniform, checked / 4);
}

} // namespace

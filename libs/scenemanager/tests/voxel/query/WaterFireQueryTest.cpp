// The water query's visitor and the burning-voxel collector over a real
// storage whose cells and flags the tests put (no recalculation runs), and
// their node rules on single nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "control/ForceField.h"
#include "core/RefPtr.h"
#include "support/QueryJobFactory.h"
#include "support/VoxelStorageFixture.h"
#include "voxel/OctreeNode.h"
#include "voxel/PropertyTree.h"
#include "voxel/query/FireVoxelArray.h"
#include "voxel/query/WaterDepthCalculator.h"
#include "voxel/query/WaterVoxelArray.h"
#include "voxel/storage/RootNode.h"

namespace {

constexpr float kVoxelVolume = 1.0f / 64.0f;
constexpr uint16_t kWaterFlag = 0x1000;
constexpr uint16_t kActiveFlag = 0x0004;
constexpr uint16_t kDryFlag = 0x2000;

// A cell of type 0 with water: amount, type and output direction code.
TOstrelData water(uint32_t amount, uint32_t type = 0, uint32_t output = 9)
{
    TOstrelData c;
    c.setWaterAmount(amount);
    c.setWaterType(type);
    c.setWaterOutputDir(output);
    return c;
}

// A solid cell whose rule (fire) level is `level`.
TOstrelData burning(uint32_t level) { return TOstrelData(2u | (level << 20), 0, 0); }

class WaterFireQuery : public voxeltest::VoxelStorageFixture<scenetest::QueryJobFactory> {
protected:
    void SetUp() override
    {
        VoxelStorageFixture::SetUp();
        factory.made = {EVoxelJob::Water, EVoxelJob::Fire};
        storage->createBigSegment(CIVector2(0, 0));
        // Around the cells the tests put, the flag the recalculation gives
        // every voxel without water.
        for (int x = 0; x < 8; ++x)
            for (int y = 36; y < 44; ++y)
                for (int z = 0; z < 8; ++z)
                    root()->setVoxelFlags(CIVector3(x, y, z), 1, kDryFlag, true);
    }
    // The cell with exactly these flags.
    void put(const CIVector3& v, const TOstrelData& cell, uint16_t flags)
    {
        root()->setData(v, cell, false, true);
        root()->setVoxelFlags(v, 1, 0, false); // keeps no bit
        if (flags)
            root()->setVoxelFlags(v, 1, flags, true);
    }
    // The calculator's answer over the box around the point.
    SQelPHWaterInfo ask(const CVector3& point, float halfHeight)
    {
        SQelPHWaterInfo info;
        root()->getWaterDepthCalculator()->getWaterDepth(point, halfHeight, &info);
        return info;
    }
    std::vector<CVector4> fires(const CIntBox& box, int capacity)
    {
        std::vector<CVector4> list;
        storage->spreadFire(box, &list, capacity);
        return list;
    }
};

// The record as the calculator hands it on: depth, drag, value = active
// volume, further = water volume, flowing volume, flow x, y, z.
TEST_F(WaterFireQuery, ABoxWithoutWaterLeavesTheStartValues)
{
    put(CIVector3(4, 40, 4), TOstrelData(2, 0, 0), kDryFlag);
    const SQelPHWaterInfo info = ask(CVector3(1.1f, 10.1f, 1.1f), 1.0f);
    EXPECT_EQ(info.depth, 65536.0f);
    EXPECT_EQ(info.drag, 1.0f);
    EXPECT_EQ(info.value, 0.0f);
    for (float f : info.further)
        EXPECT_EQ(f, 0.0f);
}

TEST_F(WaterFireQuery, TheSurfaceOfAWaterVoxelLiesAtItsAmountInFifteenths)
{
    struct Case {
        uint32_t amount;
        float surfaceAboveBottom;
    };
    const CIVector3 v(4, 40, 4); // bottom at 10 m
    for (const Case& c : {Case{15, 0.25f}, Case{6, 0.1f}, Case{1, 0.25f / 15.0f}}) {
        put(v, water(c.amount), kWaterFlag);
        const SQelPHWaterInfo info = ask(CVector3(1.1f, 12.0f, 1.1f), 2.5f);
        EXPECT_NEAR(info.depth, 12.0f - (10.0f + c.surfaceAboveBottom), 1e-5f) << c.amount;
        EXPECT_FLOAT_EQ(info.further[0], kVoxelVolume) << c.amount;
        EXPECT_EQ(info.further[1], 0.0f); // standing water
    }
    // A voxel without amount, or without the water flag, holds no water.
    put(v, water(0), kWaterFlag);
    EXPECT_EQ(ask(CVector3(1.1f, 12.0f, 1.1f), 2.5f).depth, 65536.0f);
    put(v, water(15), kDryFlag);
    EXPECT_EQ(ask(CVector3(1.1f, 12.0f, 1.1f), 2.5f).depth, 65536.0f);
}

TEST_F(WaterFireQuery, OnlyWaterBelowTheQueryBoxTopCounts)
{
    // Amount 6: water from 10 to 10.1 m. A box whose bottom is at the
    // surface or whose top is at the voxel's bottom misses it.
    put(CIVector3(4, 40, 4), water(6), kWaterFlag);
    struct Case {
        float y0, y1;
        bool counts;
    };
    for (const Case& c : {Case{9.0f, 10.05f, true}, Case{10.1f, 11.0f, false}, Case{9.0f, 10.0f, false},
                          Case{10.09f, 11.0f, true}}) {
        SQelPHWaterInfo info;
        root()->getWaterDepthCalculator()->getWaterVolume(CVector3(1.1f, 12.0f, 1.1f),
                                                          CBox(1.0f, c.y0, 1.0f, 1.2f, c.y1, 1.2f), &info);
        EXPECT_EQ(info.further[0], c.counts ? kVoxelVolume : 0.0f) << c.y0 << ".." << c.y1;
    }
}

TEST_F(WaterFireQuery, FlowingWaterPullsAlongItsOutputDirection)
{
    struct Case {
        uint32_t code;
        CVector3 flow;
    };
    const float d = 0.7071f / std::sqrt(0.7071f * 0.7071f * 2.0f);
    for (const Case& c : {Case{0, {1, 0, 0}}, Case{1, {d, 0, d}}, Case{6, {0, 0, -1}}, Case{8, {0, -1, 0}},
                          Case{9, {0, 0, 0}}, Case{15, {0, 0, 0}}}) {
        put(CIVector3(4, 40, 4), water(15, 1, c.code), kWaterFlag);
        const SQelPHWaterInfo info = ask(CVector3(1.1f, 10.1f, 1.1f), 1.0f);
        EXPECT_FLOAT_EQ(info.further[0], kVoxelVolume) << c.code;
        EXPECT_FLOAT_EQ(info.further[1], kVoxelVolume) << c.code; // flowing, whatever the direction
        EXPECT_NEAR(info.further[2], c.flow.x, 1e-5f) << c.code;
        EXPECT_NEAR(info.further[3], c.flow.y, 1e-5f) << c.code;
        EXPECT_NEAR(info.further[4], c.flow.z, 1e-5f) << c.code;
    }
    // Two cells: the flow is the normalised sum.
    put(CIVector3(4, 40, 4), water(15, 1, 0), kWaterFlag);
    put(CIVector3(5, 40, 4), water(15, 1, 2), kWaterFlag);
    const SQelPHWaterInfo both = ask(CVector3(1.2f, 10.1f, 1.1f), 1.0f);
    EXPECT_FLOAT_EQ(both.further[1], 2 * kVoxelVolume);
    EXPECT_NEAR(both.further[2], d, 1e-5f);
    EXPECT_NEAR(both.further[4], d, 1e-5f);
}

TEST_F(WaterFireQuery, ActiveVoxelsAddToTheValueWithOrWithoutWater)
{
    put(CIVector3(4, 40, 4), burning(3), kActiveFlag | kDryFlag);
    put(CIVector3(5, 40, 4), water(15), kActiveFlag | kWaterFlag);
    const SQelPHWaterInfo info = ask(CVector3(1.2f, 10.1f, 1.1f), 1.0f);
    EXPECT_FLOAT_EQ(info.value, 2 * kVoxelVolume);
    EXPECT_FLOAT_EQ(info.further[0], kVoxelVolume);
}

TEST_F(WaterFireQuery, ABoxOutsideTheWorldHeightLeavesTheRecordAlone)
{
    put(CIVector3(4, 0, 4), water(15), kWaterFlag | kActiveFlag);
    for (float y : {-3.0f, 300.0f}) {
        SQelPHWaterInfo info;
        info.depth = 7.0f;
        root()->getWaterDepthCalculator()->getWaterDepth(CVector3(1.1f, y, 1.1f), 0.5f, &info);
        EXPECT_EQ(info.depth, 7.0f) << y;
        EXPECT_EQ(info.value, 0.0f) << y;
    }
}

// --- the node rules of the water visitor

struct WaterNodes : ::testing::Test {
    // A query box around (0..4, 0..2, 0..4) m with the reference at 10 m.
    COzeWaterVoxelArray visitor{CIntBox(0, 0, 0, 16, 8, 16), CBox(0.1f, 0.1f, 0.1f, 0.6f, 0.6f, 0.6f),
                                CVector3(0.0f, 10.0f, 0.0f), 0.25f, nullptr};
    CIntBox cube{0, 0, 0, 16, 16, 16};
    STraverseNodeInfo info()
    {
        STraverseNodeInfo i;
        i.box = &cube;
        for (int32_t& f : i.childFlags)
            f = kWaterFlag;
        return i;
    }
};

// The query box meets 3 x 3 x 3 voxels of the node: 27/64 m^3.
constexpr float kVoxelsMet = 27.0f / 64.0f;

TEST_F(WaterNodes, AnOctreeNodeOfWaterAloneLowersTheSurfaceDistanceToItsTopAndAddsTheVoxelsInTheBox)
{
    qel_refptr<COzeInnerNode> node = new COzeInnerNode();
    node->m_summary.m_updateFlags0 = kWaterFlag;
    STraverseNodeInfo i = info();
    i.mask = 0xFF;
    visitor.selectChildren(node.get(), &i);
    EXPECT_EQ(i.mask, 0); // not entered
    EXPECT_FLOAT_EQ(visitor.m_heightAboveSurface, 10.0f - 4.0f);
    EXPECT_FLOAT_EQ(visitor.m_waterVolume, kVoxelsMet);
    // Water beside other content, or active voxels, are entered.
    for (uint16_t flags : {uint16_t(0x3000), uint16_t(kWaterFlag | kActiveFlag)}) {
        node->m_summary.m_updateFlags0 = flags;
        STraverseNodeInfo j = info();
        visitor.selectChildren(node.get(), &j);
        EXPECT_NE(j.mask, 0) << flags;
    }
}

TEST_F(WaterNodes, APropertyNodeOfWaterAloneAddsOnlyItsVoxelsInTheBox)
{
    qel_refptr<CSysIProperty> node = new CSysIProperty();
    node->m_record.m_updateFlags0 = kWaterFlag;
    cube = CIntBox(0, 0, 0, 4, 4, 4); // 1 m^3, the query box covers a part
    STraverseNodeInfo i = info();
    visitor.processNode(node.get(), &i);
    EXPECT_EQ(i.mask, 0);
    EXPECT_FLOAT_EQ(visitor.m_waterVolume, kVoxelsMet);
    EXPECT_FLOAT_EQ(visitor.m_heightAboveSurface, 9.0f);
    // Outside the query box it adds nothing.
    cube = CIntBox(8, 0, 0, 12, 4, 4);
    STraverseNodeInfo j = info();
    visitor.processNode(node.get(), &j);
    EXPECT_FLOAT_EQ(visitor.m_waterVolume, kVoxelsMet);
    // A uniform node of other content selects nothing and adds nothing.
    node->m_record.m_updateFlags0 = 0x3000;
    cube = CIntBox(0, 0, 0, 4, 4, 4);
    STraverseNodeInfo k = info();
    visitor.processNode(node.get(), &k);
    EXPECT_EQ(k.mask, 0);
    EXPECT_FLOAT_EQ(visitor.m_waterVolume, kVoxelsMet);
}

// --- burning voxels

TEST_F(WaterFireQuery, BurningMeansTheActiveFlagAndARuleLevel)
{
    struct Case {
        TOstrelData cell;
        uint16_t flags;
        bool listed;
    };
    for (const Case& c : {Case{burning(5), kActiveFlag, true}, Case{burning(0), kActiveFlag, false},
                          Case{burning(5), 0x0400, false}, Case{burning(15), kActiveFlag | 0x0400, true}}) {
        put(CIVector3(9, 41, 10), c.cell, c.flags);
        const std::vector<CVector4> list = fires(CIntBox(0, 32, 0, 16, 48, 16), 10);
        ASSERT_EQ(list.size(), c.listed ? 1u : 0u) << c.cell.getFireValue() << " " << c.flags;
        if (c.listed) {
            EXPECT_EQ(list[0], CVector4(9 * 0.25f + 0.125f, 41 * 0.25f + 0.125f, 10 * 0.25f + 0.125f, 0.25f));
        }
    }
}

TEST_F(WaterFireQuery, TheListStopsAtItsCapacity)
{
    for (int x = 0; x < 5; ++x)
        put(CIVector3(x, 40, 0), burning(4), kActiveFlag);
    EXPECT_EQ(fires(CIntBox(0, 32, 0, 16, 48, 16), 3).size(), 3u);
    EXPECT_EQ(fires(CIntBox(0, 32, 0, 16, 48, 16), 10).size(), 5u);
    EXPECT_EQ(fires(CIntBox(0, 32, 0, 16, 48, 16), 0).size(), 0u);
    // A list already at its capacity gains nothing and is not descended.
    std::vector<CVector4> full(2);
    storage->spreadFire(CIntBox(0, 32, 0, 16, 48, 16), &full, 2);
    EXPECT_EQ(full.size(), 2u);
    COzeFireVoxelArray visitor(CIntBox(0, 0, 0, 16, 16, 16), &full, 2, 0.25f);
    qel_refptr<COzeInnerNode> node = new COzeInnerNode();
    CIntBox cube(0, 0, 0, 16, 16, 16);
    STraverseNodeInfo info;
    info.box = &cube;
    for (int32_t& f : info.childFlags)
        f = kActiveFlag;
    visitor.selectChildren(node.get(), &info);
    EXPECT_EQ(info.mask, 0);
    visitor.visitFullLeaf(nullptr, &info);
    EXPECT_FALSE(info.descend);
}

TEST_F(WaterFireQuery, BoxesOutsideTheWorldHeightCollectNothing)
{
    put(CIVector3(1, 0, 1), burning(4), kActiveFlag);
    put(CIVector3(1, 1023, 1), burning(4), kActiveFlag);
    EXPECT_EQ(fires(CIntBox(0, 0, 0, 4, 2, 4), 10).size(), 1u);
    EXPECT_EQ(fires(CIntBox(0, -8, 0, 4, -1, 4), 10).size(), 0u);
    EXPECT_EQ(fires(CIntBox(0, -8, 0, 4, 0, 4), 10).size(), 0u);
    EXPECT_EQ(fires(CIntBox(0, 1024, 0, 4, 1030, 4), 10).size(), 0u);
    EXPECT_EQ(fires(CIntBox(0, 1000, 0, 4, 1030, 4), 10).size(), 1u);
}

TEST(FireNodes, AUniformBurningPropertyNodeIsNotEntered)
{
    std::vector<CVector4> list;
    COzeFireVoxelArray visitor(CIntBox(0, 0, 0, 16, 16, 16), &list, 10, 0.25f);
    CIntBox cube(0, 0, 0, 2, 2, 2);
    STraverseNodeInfo info;
    info.box = &cube;
    for (int32_t& f : info.childFlags)
        f = kActiveFlag;
    qel_refptr<CSysIProperty> uniform = new CSysIProperty();
    uniform->m_record.m_updateFlags0 = kActiveFlag;
    visitor.processNode(uniform.get(), &info);
    EXPECT_EQ(info.mask, 0);
    qel_refptr<CSysIFinalNode> split = new CSysIFinalNode();
    split->m_record.m_updateFlags0 = kActiveFlag;
    visitor.processNode(split.get(), &info);
    EXPECT_EQ(info.mask, 0xFF);
}

} // namespace

// The bit octree: its level pyramid, expand() against a brute-force
// dilation of the marks (also at the region's borders and in regions whose
// extents are not powers of two), and the trimming of the collected list.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "core/Random.h"
#include "voxel/storage/BitOctree.h"

namespace {

using Voxel = std::tuple<int, int, int>;

std::set<Voxel> marked(const CBitOctree& tree)
{
    std::set<Voxel> out;
    for (int z = 0; z < tree.getSizeZ(); ++z)
        for (int x = 0; x < tree.getSizeX(); ++x)
            for (int y = 0; y < tree.getSizeY(); ++y)
                if (tree.isMarked(CIVector3(x, y, z)))
                    out.insert({x, y, z});
    return out;
}

// The marks grown by one voxel in every direction, clipped to the region.
std::set<Voxel> dilated(const std::set<Voxel>& in, int sx, int sy, int sz)
{
    std::set<Voxel> out;
    for (const auto& [x, y, z] : in)
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) {
                    const int a = x + dx, b = y + dy, c = z + dz;
                    if (a >= 0 && b >= 0 && c >= 0 && a < sx && b < sy && c < sz)
                        out.insert({a, b, c});
                }
    return out;
}

std::set<Voxel> cube(int x0, int y0, int z0, int edge)
{
    std::set<Voxel> out;
    for (int x = x0; x < x0 + edge; ++x)
        for (int y = y0; y < y0 + edge; ++y)
            for (int z = z0; z < z0 + edge; ++z)
                out.insert({x, y, z});
    return out;
}

TEST(BitOctreeTest, LevelsOfANonCubicRegion)
{
    CBitOctree tree(1024, 256, 1024);
    EXPECT_EQ(tree.getLevelCount(), 11);
    EXPECT_EQ(tree.getTopLevelCount(), 9);
    EXPECT_EQ(tree.getLevel(8).width(), 4);
    EXPECT_EQ(tree.getLevel(8).height(), 1);
    EXPECT_EQ(tree.getLevel(10).depth(), 1);
    // expand() starts at level 8 and reaches a mark anywhere.
    tree.mark(CIVector3(1000, 200, 3));
    tree.expand();
    int around = 0;
    for (int x = 998; x <= 1002; ++x)
        for (int y = 198; y <= 202; ++y)
            for (int z = 1; z <= 5; ++z)
                around += tree.isMarked(CIVector3(x, y, z)) ? 1 : 0;
    EXPECT_EQ(around, 27);
    EXPECT_TRUE(tree.isMarked(CIVector3(1001, 201, 4)));
    EXPECT_FALSE(tree.isMarked(CIVector3(1002, 200, 3)));

    CBitOctree flat(0, -3, 5);
    EXPECT_EQ(flat.getSizeX(), 1);
    EXPECT_EQ(flat.getSizeY(), 1);
    EXPECT_EQ(flat.getLevelCount(), 3);
    EXPECT_EQ(flat.getTopLevelCount(), 1);
}

TEST(BitOctreeTest, AnEmptyOctreeStaysUnchanged)
{
    CBitOctree tree(16, 8, 16);
    std::vector<std::vector<unsigned char>> before;
    for (int i = 0; i < tree.getLevelCount(); ++i)
        before.emplace_back(tree.getLevel(i).getBits(), tree.getLevel(i).getBits() + tree.getLevel(i).getByteCount());
    tree.expand();
    EXPECT_EQ(tree.getCollectedCount(), 0);
    for (int i = 0; i < tree.getLevelCount(); ++i)
        EXPECT_EQ(0, std::memcmp(before[size_t(i)].data(), tree.getLevel(i).getBits(), before[size_t(i)].size())) << i;
}

TEST(BitOctreeTest, OneInteriorVoxelGrowsToThreeThenFiveCubed)
{
    CBitOctree tree(32, 32, 32);
    tree.mark(CIVector3(13, 9, 20));
    tree.expand();
    EXPECT_EQ(marked(tree), cube(12, 8, 19, 3));
    tree.expand();
    EXPECT_EQ(marked(tree), cube(11, 7, 18, 5));
    EXPECT_EQ(tree.getCollectedCount(), 0);
}

TEST(BitOctreeTest, BordersAreClippedAndOddExtentsKeepEveryVoxel)
{
    // A corner voxel grows into the region only.
    CBitOctree corner(8, 8, 8);
    corner.mark(CIVector3(0, 0, 0));
    corner.expand();
    EXPECT_EQ(marked(corner), cube(0, 0, 0, 2));

    // Random marks in a 13 x 6 x 9 region: each expand() is the dilation,
    // also for the voxels beyond the last full 2 x 2 x 2 cell.
    qelSrand(7);
    CBitOctree tree(13, 6, 9);
    std::set<Voxel> expected;
    for (int i = 0; i < 6; ++i) {
        const CIVector3 v(qelRand() % 13, qelRand() % 6, qelRand() % 9);
        tree.mark(v);
        expected.insert({v.x, v.y, v.z});
    }
    tree.mark(CIVector3(12, 5, 8));
    expected.insert({12, 5, 8});
    tree.mark(CIVector3(13, 0, 0)); // outside: ignored
    for (int round = 0; round < 3; ++round) {
        tree.expand();
        expected = dilated(expected, 13, 6, 9);
        ASSERT_EQ(marked(tree), expected) << round;
    }
}

TEST(BitOctreeTest, TheCollectedListGrowsBy1024AndIsTrimmedAfterExpand)
{
    CBitOctree tree(64, 64, 64);
    for (int x = 0; x < 64; x += 2)
        for (int y = 0; y < 64; y += 2)
            for (int z = 0; z < 64; z += 4)
                tree.mark(CIVector3(x, y, z));
    EXPECT_EQ(tree.getCollectedRoom(), 64);
    tree.collect(CIVector3(0, 0, 0), tree.getTopLevelCount() - 1);
    EXPECT_EQ(tree.getCollectedCount(), 32 * 32 * 16);
    EXPECT_EQ(tree.getCollectedRoom(), 64 + 16 * 1024);
    tree.expand();
    EXPECT_EQ(tree.getCollectedCount(), 0);
    EXPECT_EQ(tree.getCollectedRoom(), 16384);
    // Marks in every second x and y and every fourth z (0 .. 60): the
    // dilation covers every x and y and the z values 0, 1, then 3 of 4 up
    // to 61.
    EXPECT_EQ(tree.countMarked(), 64 * 64 * (2 + 15 * 3));
}

} // namespace

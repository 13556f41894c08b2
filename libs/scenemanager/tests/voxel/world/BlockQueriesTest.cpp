// Block queries: the six cube side records, the detail levels' ground-cover
// factors, block voxel boxes, the completeness test near the world's edges
// and the tile walker.
#include <gtest/gtest.h>

#include <vector>

#include "voxel/world/BlockQueries.h"

namespace {

// A neighbouring cube's side: the side's number and the offset from the current cube to that
// neighbour.
struct Entry {
    int side, dx, dy, dz;
};

void expectEntry(const SOstrelSideList& list, const Entry& e, const char* what, int side)
{
    // The fatal check protects the read of entries[0]. It leaves only this helper, so the caller
    // goes on with its remaining checks.
    ASSERT_EQ(list.count, 1) << what << " of side " << side;
    EXPECT_EQ(list.entries[0].side, e.side) << what << " of side " << side;
    EXPECT_EQ(CIVector3(list.entries[0].dx, list.entries[0].dy, list.entries[0].dz), CIVector3(e.dx, e.dy, e.dz))
        << what << " of side " << side;
}

TEST(CubeSides, TheSixRecords)
{
    // The expected record of one side. Sides come in pairs per axis, 0 and 1 on x, 2 and 3 on y, 4
    // and 5 on z, with the lower number on the minimum face. The hider of side 0 is therefore side
    // 1 of the cube at x - 1.
    struct Row {
        Entry hider;
        int axis;
        Entry first, second;
        CIVector3 quad[4];
        int outward;
    };
    const int u = 1024;
    const Row rows[6] = {
        {{1, -1, 0, 0}, 0, {0, 0, 1, 0}, {0, 0, 0, 1},
         {CIVector3(0, 0, 0), CIVector3(0, u, 0), CIVector3(0, u, u), CIVector3(0, 0, u)}, 0},
        {{0, 1, 0, 0}, 0, {1, 0, 1, 0}, {1, 0, 0, 1},
         {CIVector3(u, 0, 0), CIVector3(u, u, 0), CIVector3(u, u, u), CIVector3(u, 0, u)}, 1},
        {{3, 0, -1, 0}, 1, {2, 1, 0, 0}, {2, 0, 0, 1},
         {CIVector3(0, 0, 0), CIVector3(u, 0, 0), CIVector3(u, 0, u), CIVector3(0, 0, u)}, 1},
        {{2, 0, 1, 0}, 1, {3, 1, 0, 0}, {3, 0, 0, 1},
         {CIVector3(0, u, 0), CIVector3(u, u, 0), CIVector3(u, u, u), CIVector3(0, u, u)}, 0},
        {{5, 0, 0, -1}, 2, {4, 1, 0, 0}, {4, 0, 1, 0},
         {CIVector3(0, 0, 0), CIVector3(u, 0, 0), CIVector3(u, u, 0), CIVector3(0, u, 0)}, 0},
        {{4, 0, 0, 1}, 2, {5, 1, 0, 0}, {5, 0, 1, 0},
         {CIVector3(0, 0, u), CIVector3(u, 0, u), CIVector3(u, u, u), CIVector3(0, u, u)}, 1},
    };
    std::vector<COstrelSideInfo> sides(3); // the wrong count is replaced
    buildCubeSideInfos(sides);
    ASSERT_EQ(sides.size(), 6u);
    for (int s = 0; s < 6; ++s) {
        const COstrelSideInfo& info = sides[size_t(s)];
        const Row& row = rows[s];
        expectEntry(info.hiders, row.hider, "hiders", s);
        expectEntry(info.alongFirst, row.first, "alongFirst", s);
        expectEntry(info.alongSecond, row.second, "alongSecond", s);
        EXPECT_EQ(info.axis, row.axis) << s;
        EXPECT_EQ(info.outward, row.outward) << s;
        EXPECT_EQ(info.quad.count, 4) << s;
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(info.quad.positions[v], row.quad[v]) << "side " << s << " vertex " << v;
        // The quad's vertices run round its edge, whereas corners are numbered first direction + 2
        // * second direction. The corner far along both is number 3 and maps to vertex 2; corner
        // 2, far along the second only, maps to vertex 3.
        EXPECT_EQ((std::vector<int>(info.cornerVertex, info.cornerVertex + 4)), (std::vector<int>{0, 1, 3, 2}));
        EXPECT_EQ(info.quad.collide, 1);
        EXPECT_EQ(info.quad.backMirrored, 1);
        EXPECT_EQ(info.quad.colours[3], 0xFFFFFFFFu);

        // The neighbour across names this side back.
        const SOstrelSideNeighbour& h = info.hiders.entries[0];
        // Flipping the lowest bit exchanges the two sides of an axis: 0 with 1, 2 with 3, 4 with
        // 5.
        EXPECT_EQ(h.side, s ^ 1);
        const SOstrelSideNeighbour& back = sides[size_t(h.side)].hiders.entries[0];
        EXPECT_EQ(back.side, s);
        EXPECT_EQ(CIVector3(back.dx, back.dy, back.dz), CIVector3(-h.dx, -h.dy, -h.dz));

        // outward agrees with the quad's winding.
        const CIVector3& p0 = info.quad.positions[0];
        const CIVector3 a = info.quad.positions[1].sub(p0), b = info.quad.positions[2].sub(p0);
        // The cross product of two edges from vertex 0. On side 0 it points to +x, towards the
        // cube's centre, so the dot product is positive and outward is 0; on side 1 the same
        // winding points away from the centre.
        const CIVector3 n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        const CIVector3 centre(512, 512, 512);
        const CIVector3 toCentre = centre.sub(p0);
        const long long dot = (long long)n.x * toCentre.x + (long long)n.y * toCentre.y + (long long)n.z * toCentre.z;
        EXPECT_EQ(dot < 0, info.outward == 1) << s;
    }
}

TEST(DetailLevels, GroundCoverFactors)
{
    struct Case {
        int level;
        std::vector<float> factors;
    };
    // Non-zero factors stand at the indices 1, 2, 4 and 8, with zeros between. Levels 1 to 4 need
    // 2, 3, 5 and 9 entries; the tested levels outside 0..4, 7 and -1, get the full nine.
    const std::vector<float> nine{0, 0.95f, 0.5f, 0, 0.25f, 0, 0, 0, 0.125f};
    const Case cases[] = {
        {0, {0}},          {1, {0, 0.85f}}, {2, {0, 0.95f, 0.5f}}, {3, {0, 0.95f, 0.5f, 0, 0.25f}},
        {4, nine},         {7, nine},       {-1, nine},
    };
    std::vector<float> factors;
    for (const Case& c : cases) {
        setDetailFactors(factors, c.level);
        EXPECT_EQ(factors, c.factors) << "level " << c.level;
    }
    // The same count keeps the storage.
    setDetailFactors(factors, 2);
    const float* storage = factors.data();
    setDetailFactors(factors, 2);
    EXPECT_EQ(factors.data(), storage);
}

TEST(BlockBoxes, VoxelBoxOfABlock)
{
    // Blocks are 128 voxels wide and 64 high here, so index (1, 2, -1) starts at (128, 128, -128).
    // With 512 the height becomes 128, and block 15 ends at 16 * 128 = 2048.
    const CIntBox box = blockVoxelBox(CIVector3(1, 2, -1), 256, 4);
    EXPECT_EQ(box.m_min, CIVector3(128, 128, -128));
    EXPECT_EQ(box.m_max, CIVector3(256, 192, 0));
    const CIntBox tall = blockVoxelBox(CIVector3(0, 15, 0), 512, 4);
    EXPECT_EQ(tall.m_max.y, 2048);
}

// A world of 32 x 32 columns (-16..15) whose blocks are all loaded and built.
class Completeness : public ::testing::Test {
protected:
    bool complete(const CIntBox& box)
    {
        return isBoxComplete(
            box, CIntBox(-16, 0, -16, 16, 1024, 16),
            [](const CIVector3& v) {
                // Plain division rounds towards zero and would put voxel -1 into block 0. This
                // gives -((1 + 127) / 128) = -1, so negative voxels land in their own block.
                auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
                return CIVector3(floorDiv(v.x, 128), floorDiv(v.y, 64), floorDiv(v.z, 128));
            },
            [this](const CIVector3& block) {
                // Records each block asked for, so a test can check how far the query reaches. By
                // default notBuilt lies outside the world and every block counts as built.
                asked.push_back(block);
                return block != notBuilt;
            });
    }
    std::vector<CIVector3> asked;
    CIVector3 notBuilt{1000, 0, 0};
};

TEST_F(Completeness, NeverNearTheWorldsEdgeOrBelowTwo)
{
    const int minX = -16 * 128, maxX = 16 * 128;
    EXPECT_TRUE(complete(CIntBox(0, 100, 0, 10, 110, 10)));
    // The largest box that passes on x and z: the minimum keeps 2 voxels from the edge and the
    // maximum 3. The cases below move one bound a single voxel further or break the height limits.
    EXPECT_TRUE(complete(CIntBox(minX + 2, 2, minX + 2, maxX - 3, 200, maxX - 3)));
    const CIntBox edges[] = {
        CIntBox(minX + 1, 100, 0, 10, 110, 10), CIntBox(0, 100, 0, maxX - 2, 110, 10),
        CIntBox(0, 100, minX + 1, 10, 110, 10), CIntBox(0, 100, 0, 10, 110, maxX - 2),
        CIntBox(0, 1, 0, 10, 110, 10),          CIntBox(0, 900, 0, 10, 1023, 10),
    };
    for (const CIntBox& box : edges)
        EXPECT_FALSE(complete(box)) << box.m_min.x << " " << box.m_min.y << " " << box.m_min.z << " - "
                                    << box.m_max.x << " " << box.m_max.y << " " << box.m_max.z;

    // Every block around the box is asked: the box grown by two voxels.
    asked.clear();
    // Grown by two, the box spans x 124..132, y 60..66 and z 8..22. It crosses into block 1 on x
    // and y but not on z, hence four blocks, and one unbuilt block among them is enough to fail.
    EXPECT_TRUE(complete(CIntBox(126, 62, 10, 130, 64, 20)));
    EXPECT_EQ(asked.size(), 2u * 2u * 1u);
    notBuilt = CIVector3(1, 1, 0);
    EXPECT_FALSE(complete(CIntBox(126, 62, 10, 130, 64, 20)));
}

TEST(TileWalker, TwelveTilesLayerByLayer)
{
    CBoxTileWalker walker;
    walker.clear();
    // The box of 10 x 20 x 6 gives 3 * 2 * 2 = 12 tiles. The last tile on an axis is cut to the
    // box, such as x 8..10, and x advances fastest, then z, then y.
    const int size[3] = {4, 16, 4};
    walker.begin(CIntBox(0, 0, 0, 10, 20, 6), size);
    std::vector<CIntBox> tiles;
    while (walker.next())
        tiles.push_back(walker.getTile());
    std::vector<CIntBox> expected;
    for (const auto& y : {std::pair{0, 16}, std::pair{16, 20}})
        for (const auto& z : {std::pair{0, 4}, std::pair{4, 6}})
            for (const auto& x : {std::pair{0, 4}, std::pair{4, 8}, std::pair{8, 10}})
                expected.push_back(CIntBox(x.first, y.first, z.first, x.second, y.second, z.second));
    EXPECT_EQ(tiles, expected);
    EXPECT_FALSE(walker.next());
    EXPECT_FALSE(walker.active);
}

// Boxes empty along an axis and tile sizes below 1 walk nothing.
TEST(TileWalker, NothingToWalk)
{
    struct Case {
        CIntBox box;
        int size[3];
    };
    // One box is empty on x, one on y, and one is reversed on z; then each axis in turn gets a
    // tile size of 0 or -1, which could never advance the walk.
    const Case cases[] = {
        {CIntBox(0, 0, 0, 0, 20, 6), {4, 16, 4}},   {CIntBox(0, 5, 0, 10, 5, 6), {4, 16, 4}},
        {CIntBox(0, 0, 9, 10, 20, 6), {4, 16, 4}},  {CIntBox(0, 0, 0, 10, 20, 6), {0, 16, 4}},
        {CIntBox(0, 0, 0, 10, 20, 6), {4, -1, 4}},  {CIntBox(0, 0, 0, 10, 20, 6), {4, 16, 0}},
    };
    for (const Case& c : cases) {
        CBoxTileWalker walker;
        walker.begin(c.box, c.size);
        EXPECT_FALSE(walker.next());
        EXPECT_FALSE(walker.hasTile);
    }
    // A walker that was cleared but never begun must also answer false.
    CBoxTileWalker never;
    never.clear();
    EXPECT_FALSE(never.next());
}

} // namespace

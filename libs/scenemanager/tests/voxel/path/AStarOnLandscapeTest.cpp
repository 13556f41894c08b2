// The route search over the landscape on a real voxel storage whose column
// records carry shaped surfaces: corridors of the coarse pass, the fine
// pass's prices and its route cost against networkx's Dijkstra on the same
// grid and corridor, the thinned path, unloaded columns, the node cap and
// findBestColumn.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/ColumnSurface.h"
#include "support/RecordingVoxelJobFactory.h"
#include "support/VoxelStorageFixture.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "voxel/path/AStarOnLandscape.h"

namespace {

constexpr int kWater = 384;

// A 32 x 32 column world (big segments -2 .. 1); big segments (0, 0) and
// (1, 0) are loaded with a flat surface at 400 unless a test shapes them.
class AStarOnLandscapeTest : public voxeltest::VoxelStorageFixture<scenetest::RecordingFactory> {
protected:
    void SetUp() override
    {
        VoxelStorageFixture::SetUp();
        load(CIVector2(0, 0));
        load(CIVector2(1, 0));
        terrain = new CStorageRouteTerrain(storage.get(), kWater);
        search = new CAStarOnLandscape(terrain.get());
    }
    void load(const CIVector2& bigSegment, int height = 400)
    {
        storage->createBigSegment(bigSegment);
        scenetest::setFlatBigSegmentSurface(storage.get(), bigSegment, height);
    }
    void shape(const CIVector2& bigSegment, const std::function<int(int, int)>& height)
    {
        scenetest::setBigSegmentSurface(storage.get(), bigSegment, height);
    }
    std::vector<CIVector2> corridor() const
    {
        std::vector<CIVector2> out;
        const BlockSaver& c = search->getCorridor();
        for (int z = c.getZ0(); z < c.getZ1(); ++z)
            for (int x = c.getX0(); x < c.getX1(); ++x)
                if (c.contains(CIVector2(x, z)))
                    out.emplace_back(x, z);
        return out;
    }
    std::vector<CIVector2> path()
    {
        std::vector<CIVector2> out;
        search->getPath(out);
        return out;
    }

    qel_refptr<CStorageRouteTerrain> terrain;
    qel_refptr<CAStarOnLandscape> search;
};

TEST_F(AStarOnLandscapeTest, ColumnsOfNegativeVoxelsAreFloored)
{
    EXPECT_EQ(CAStarOnLandscape::columnOf(CIVector2(-1, -129)), CIVector2(-1, -2));
    EXPECT_EQ(CAStarOnLandscape::columnOf(CIVector2(-128, 127)), CIVector2(-1, 0));
    EXPECT_EQ(CAStarOnLandscape::columnOf(CIVector2(128, 0)), CIVector2(1, 0));
}

TEST_F(AStarOnLandscapeTest, StartAndGoalInOneColumnGiveAOneColumnCorridor)
{
    search->setTask(CIVector2(130, 10), CIVector2(250, 100), 1);
    ASSERT_TRUE(search->search());
    EXPECT_TRUE(search->isCoarseFound());
    EXPECT_EQ(corridor(), std::vector<CIVector2>{CIVector2(1, 0)});
    const std::vector<CIVector2> p = path();
    ASSERT_GE(p.size(), 2u);
    EXPECT_EQ(p.front(), CIVector2(130, 10));
    EXPECT_EQ(p.back(), CIVector2(250, 100));
}

TEST_F(AStarOnLandscapeTest, AStartOffTheGoalsMetreGridIsReachedFromTheCellsNextToIt)
{
    // 250 - 131 and 100 - 9 are no multiples of 4: the last step is shorter.
    search->setTask(CIVector2(131, 9), CIVector2(250, 100), 1);
    ASSERT_TRUE(search->search());
    std::vector<CIVector2> chain;
    search->getFinePass().getChain(chain);
    ASSERT_GE(chain.size(), 2u);
    EXPECT_EQ(chain[0], CIVector2(131, 9));
    EXPECT_LE(std::abs(chain[1].x - 131), 4);
    EXPECT_LE(std::abs(chain[1].y - 9), 4);
    EXPECT_EQ((chain[1].x - 250) % 4, 0);
    EXPECT_EQ((chain[1].y - 100) % 4, 0);
}

TEST_F(AStarOnLandscapeTest, StartEqualToGoalReturnsThatPosition)
{
    search->setTask(CIVector2(77, 33), CIVector2(77, 33), 1);
    EXPECT_TRUE(search->search());
    EXPECT_FLOAT_EQ(search->getRouteCost(), 0.0f);
    EXPECT_EQ(path(), std::vector<CIVector2>{CIVector2(77, 33)});
}

TEST_F(AStarOnLandscapeTest, ADiagonalCoarseStepOpensTheTwoByTwoSquare)
{
    search->setTask(CIVector2(64, 64), CIVector2(192, 192), 1);
    ASSERT_TRUE(search->search());
    EXPECT_EQ(corridor(), (std::vector<CIVector2>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    // On flat ground the fine route is the diagonal, thinned to pieces of at
    // most 20 m (14 diagonal metre steps).
    EXPECT_NEAR(search->getRouteCost(), std::sqrt(2.0f) * 32.0f, 1e-3f);
    EXPECT_EQ(path(), (std::vector<CIVector2>{{64, 64}, {120, 120}, {176, 176}, {192, 192}}));
}

TEST_F(AStarOnLandscapeTest, AStraightFlatRouteIsThinnedToTwentyMetrePieces)
{
    search->setTask(CIVector2(8, 20), CIVector2(8 + 160, 20), 1);
    ASSERT_TRUE(search->search());
    EXPECT_EQ(path(), (std::vector<CIVector2>{{8, 20}, {88, 20}, {168, 20}}));
    // getPath empties the fine pass.
    EXPECT_EQ(search->getFinePass().getNodeCount(), 0);
}

TEST_F(AStarOnLandscapeTest, PriceTypeTwoOfAFineStepFollowsTheWaterLevel)
{
    // The start cell's surface is shaped; a one-metre step into it from the
    // goal costs 1 m plus 0, 2 or 4 by its height against the water level,
    // and above 500 voxels at most (h - 500) / 524 times 4.
    struct Case {
        int height;
        float extra;
    } cases[] = {{kWater - 9, 0.0f},
                 {kWater - 8, 2.0f},
                 {kWater - 1, 2.0f},
                 {kWater, 4.0f},
                 {kWater + 40, 4.0f},
                 {762, 4.0f * 262.0f / 524.0f}};
    for (const Case& c : cases) {
        scenetest::setColumnSurface(storage.get(), CIVector2(0, 0),
                                    [&](int x, int z) { return x == 40 && z == 40 ? c.height : 400; });
        search->setTask(CIVector2(40, 40), CIVector2(44, 40), 2);
        ASSERT_TRUE(search->search());
        EXPECT_NEAR(search->getRouteCost(), 1.0f + c.extra, 1e-4f) << c.height;
    }
}

TEST_F(AStarOnLandscapeTest, TypeOneWeighsTheClimbFourTimes)
{
    // A 2 m step between goal and start: climbing it over a 1 m step costs
    // sqrt((4 x 2)^2 + 1), the flat step 1.
    scenetest::setColumnSurface(storage.get(), CIVector2(0, 0), [](int x, int) { return x >= 44 ? 408 : 400; });
    search->setTask(CIVector2(48, 40), CIVector2(40, 40), 1);
    ASSERT_TRUE(search->search());
    EXPECT_NEAR(search->getRouteCost(), 1.0f + std::sqrt(65.0f), 1e-4f);
}

TEST_F(AStarOnLandscapeTest, UnloadedColumnsAreImpassable)
{
    // Big segment (0, 1) is not loaded, (1, 1) is: the route from (0, 0) to
    // (1, 1) may not cut the corner.
    load(CIVector2(1, 1));
    search->setTask(CIVector2(4 * 128 + 64, 7 * 128 + 64), CIVector2(12 * 128 + 64, 12 * 128 + 64), 1);
    ASSERT_TRUE(search->search());
    std::vector<CIVector2> chain;
    search->getFinePass().getChain(chain);
    ASSERT_GT(chain.size(), 200u);
    for (const CIVector2& v : chain)
        ASSERT_NE(storage->getSegmentData(CAStarOnLandscape::columnOf(v)), nullptr) << v.x << " " << v.y;
    const std::vector<CIVector2> p = path();
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.back(), CIVector2(12 * 128 + 64, 12 * 128 + 64));

    // A goal in an unloaded big segment has no route; the path is the start.
    search->setTask(CIVector2(64, 64), CIVector2(64, 8 * 128 + 64), 1);
    EXPECT_FALSE(search->search());
    EXPECT_FALSE(search->isCoarseFound());
    EXPECT_EQ(corridor(), std::vector<CIVector2>{CIVector2(0, 0)});
    EXPECT_EQ(path(), std::vector<CIVector2>{CIVector2(64, 64)});
    // And so has a start there.
    search->setTask(CIVector2(-64, 64), CIVector2(64, 64), 1);
    EXPECT_FALSE(search->search());
    EXPECT_EQ(path(), std::vector<CIVector2>{CIVector2(-64, 64)});
}

TEST_F(AStarOnLandscapeTest, ANodeCapEndsTheSearchWithoutARoute)
{
    search->setNodeCap(50);
    search->setTask(CIVector2(8, 8), CIVector2(120, 120), 1);
    EXPECT_FALSE(search->search());
    EXPECT_TRUE(search->getFinePass().hitNodeCap());
    EXPECT_EQ(path(), std::vector<CIVector2>{CIVector2(8, 8)});
    // With room the same task succeeds.
    search->setNodeCap(100000);
    EXPECT_TRUE(search->search());
}

TEST_F(AStarOnLandscapeTest, FindBestColumnTakesTheFirstStrictlyHigherScore)
{
    // Spans: column (2, 3) 40, (5, 4) 40, everything else 0; column (6, 1)
    // is dry land, all others stand in water.
    shape(CIVector2(0, 0), [](int x, int z) {
        const int cx = x / 128, cz = z / 128;
        if ((cx == 2 && cz == 3) || (cx == 5 && cz == 4))
            return (x % 128) == 0 ? 300 : 340;
        return cx == 6 && cz == 1 ? 400 : 300;
    });
    EXPECT_EQ(search->findBestColumn(CIVector2(3, 3), 3, 3), CIVector2(2, 3));
    EXPECT_EQ(search->findBestColumn(CIVector2(5, 4), 3, 3), CIVector2(5, 4));
    EXPECT_EQ(search->findBestColumn(CIVector2(3, 3), 3, 2), CIVector2(6, 1));
    // Every other cost type scores 0: the centre stays.
    EXPECT_EQ(search->findBestColumn(CIVector2(3, 3), 3, 1), CIVector2(3, 3));
    // The square is clipped to the world; unloaded columns never win.
    EXPECT_EQ(search->findBestColumn(CIVector2(-16, -16), 2, 3), CIVector2(-16, -16));
    EXPECT_EQ(search->findBestColumn(CIVector2(-1, 3), 3, 3), CIVector2(2, 3));
}

TEST_F(AStarOnLandscapeTest, TheFineRouteCostsWhatNetworkxFinds)
{
    // Rolling hills around the water level over the 16 x 8 columns.
    auto hills = [](int x, int z) {
        return 380 + int(std::lround(18.0 * std::sin(x / 37.0) + 14.0 * std::cos(z / 23.0) + 6.0 * std::sin((x + z) / 11.0)));
    };
    shape(CIVector2(0, 0), hills);
    shape(CIVector2(1, 0), hills);
    testsupport::TempFolder folder;
    struct Task {
        CIVector2 start, goal;
        int costType;
    } tasks[] = {{{30, 40}, {330, 292}, 1}, {{30, 40}, {330, 292}, 2}, {{1000, 500}, {1288, 92}, 3},
                 {{600, 900}, {200, 700}, 0}};
    for (const Task& t : tasks) {
        search->setTask(t.start, t.goal, t.costType);
        ASSERT_TRUE(search->search());
        std::ostringstream grid;
        grid << t.costType << " " << kWater << "\n"
             << t.start.x << " " << t.start.y << " " << t.goal.x << " " << t.goal.y << "\n";
        size_t cells = 0;
        for (const CIVector2& c : corridor())
            for (int x = c.x * 128 + ((t.goal.x % 4) + 4) % 4; x < (c.x + 1) * 128; x += 4)
                for (int z = c.y * 128 + ((t.goal.y % 4) + 4) % 4; z < (c.y + 1) * 128; z += 4) {
                    grid << x << " " << z << " " << hills(x, z) << "\n";
                    ++cells;
                }
        ASSERT_GT(cells, 1000u);
        const std::string file = folder.file("grid.txt");
        testsupport::writeFile(file, grid.str());
        std::string out;
        ASSERT_EQ(testsupport::runTool({"/usr/bin/python3",
                                        std::string(ORB_SCENEMANAGER_SCRIPTS) + "/route_reference.py", file},
                                       &out),
                  0)
            << "the route reference needs Debian's python3-networkx";
        const double expected = std::stod(out);
        EXPECT_NEAR(search->getRouteCost(), expected, 1e-4 * expected) << "cost type " << t.costType;
        const std::vector<CIVector2> p = path();
        EXPECT_EQ(p.front(), t.start);
        EXPECT_EQ(p.back(), t.goal);
    }
}

TEST(BlockSaverTest, StampsWrapAndTheGridGrowsByDoubling)
{
    BlockSaver corridor;
    EXPECT_EQ(corridor.getStamp(), 1);
    corridor.markRoute({{5, 5}});
    EXPECT_EQ(corridor.getStamp(), 2);
    EXPECT_TRUE(corridor.contains(CIVector2(5, 5)));
    EXPECT_FALSE(corridor.contains(CIVector2(6, 5)));
    for (int i = 0; i < 64998; ++i)
        corridor.markRoute({{i % 7, 0}});
    EXPECT_EQ(corridor.getStamp(), 65000);
    corridor.markRoute({{3, 4}});
    EXPECT_EQ(corridor.getStamp(), 1);
    EXPECT_TRUE(corridor.contains(CIVector2(3, 4)));

    // A route of 200 columns in x: the grid doubles to 256 wide, is cleared
    // and starts again at stamp 1; the old corridor is gone.
    std::vector<CIVector2> route;
    for (int x = 0; x < 200; ++x)
        route.emplace_back(-100 + x, 7);
    corridor.markRoute(route);
    EXPECT_EQ(corridor.getGridWidth(), 256);
    EXPECT_EQ(corridor.getGridHeight(), 128);
    EXPECT_EQ(corridor.getStamp(), 1);
    EXPECT_TRUE(corridor.contains(CIVector2(-100, 7)));
    EXPECT_TRUE(corridor.contains(CIVector2(99, 7)));
    EXPECT_FALSE(corridor.contains(CIVector2(100, 7)));
    EXPECT_FALSE(corridor.contains(CIVector2(0, 8)));
    EXPECT_FALSE(corridor.contains(CIVector2(3, 4)));
}

} // namespace

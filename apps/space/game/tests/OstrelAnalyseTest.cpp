// The column analysis of a voxel area, the place search over it and the
// voxel march of a ray.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "server/OstrelAnalyse.h"
#include "support/RecordingNet.h"
#include "support/VoxelCells.h"
#include "support/VoxelWorldFixture.h"

using namespace QelGame;

namespace {

constexpr TOstrelData kStone(2, 0, 0);
constexpr TOstrelData kAir(0, 0, 0);
// Water voxels have no block type; word 1 marks the voxel.
constexpr TOstrelData kWater(0, 77, 3);

// Columns drawn bottom up: 'S' stone, '.' air, 'w' water.
TOstrelData voxelOf(char c) { return c == 'S' ? kStone : c == 'w' ? kWater : kAir; }

// A world whose column (x, z) follows columns[z][x] from y 0 upward.
qel_refptr<Array3DYContainer<TOstrelData>> worldOf(const std::vector<std::vector<std::string>>& columns)
{
    const int d = static_cast<int>(columns.size()), w = static_cast<int>(columns[0].size());
    const int h = static_cast<int>(columns[0][0].size());
    return voxeltest::cellsOf(CIntBox(0, 0, 0, w, h, d),
                              [&](const CIVector3& p) { return voxelOf(columns[p.z][p.x][p.y]); });
}

TEST(OstrelAnalyse, ColumnsGiveTheirGapWaterAndGround)
{
    struct Case {
        const char* column;
        int gapLow, gapHigh, waterLow, waterHigh;
        TOstrelData ground;
    } cases[] = {
        {"SSSSSSSS", 8, 8, 8, 8, kAir},      // solid from y0 to y1
        {"........", 0, 8, 8, 8, kAir},      // open from y0
        {"SS..S...", 2, 4, 8, 8, kAir},      // the run ends at the next block
        {"SSwww..S", 2, 7, 2, 5, kWater},    // water at the run's bottom
        {"Swwwwwww", 1, 8, 1, 8, kWater},    // water up to y1
        {"S.wwS...", 1, 4, 2, 8, kAir},      // water up to the run's top: high stays y1
        {"S.w.w..S", 1, 7, 2, 3, kAir},      // only the first stretch of water
    };
    std::vector<std::string> row;
    for (const Case& c : cases)
        row.push_back(c.column);
    auto world = worldOf({row});
    qel_refptr<COstrelAnalyseData> record(new COstrelAnalyseData());
    const CIntBox area(0, 0, 0, static_cast<int>(row.size()), 8, 1);
    ASSERT_TRUE(record->analyse(area, *world));
    EXPECT_EQ(record->getArea(), area);
    for (size_t i = 0; i < row.size(); ++i) {
        const Case& c = cases[i];
        const int x = static_cast<int>(i);
        EXPECT_EQ(record->getGapSlice(x, 0).low, c.gapLow) << c.column;
        EXPECT_EQ(record->getGapSlice(x, 0).high, c.gapHigh) << c.column;
        EXPECT_EQ(record->getWaterSlice(x, 0).low, c.waterLow) << c.column;
        EXPECT_EQ(record->getWaterSlice(x, 0).high, c.waterHigh) << c.column;
        EXPECT_EQ(record->getGroundVoxel(x, 0), c.ground) << c.column;
    }

    // An area that starts above the world's bottom, read from a larger box:
    // its columns are addressed from the area's minimum.
    const CIntBox upper(3, 4, 0, 6, 8, 1);
    const TSliceData* before = record->getGapStorage();
    ASSERT_TRUE(record->analyse(upper, *world));
    EXPECT_NE(record->getGapStorage(), before);
    EXPECT_EQ(record->getGapSlice(0, 0).low, 4); // "SSwww..S" from y 4
    EXPECT_EQ(record->getGapSlice(0, 0).high, 7);
    EXPECT_EQ(record->getWaterSlice(0, 0).low, 4);
    EXPECT_EQ(record->getWaterSlice(0, 0).high, 5);
    EXPECT_EQ(record->getWaterSlice(1, 0).low, 4); // "Swwwwwww" from y 4
    EXPECT_EQ(record->getGapSlice(2, 0).low, 5); // "S.wwS..." past the block at 4
    EXPECT_EQ(record->getGapSlice(2, 0).high, 8);
    EXPECT_EQ(record->getWaterSlice(2, 0).low, 8);
    // The same size again keeps the storage.
    const TSliceData* kept = record->getGapStorage();
    ASSERT_TRUE(record->analyse(CIntBox(0, 1, 0, 3, 7, 1), *world));
    EXPECT_EQ(record->getGapStorage(), kept);
    EXPECT_EQ(record->getGapSlice(0, 0).high, 7); // solid: (y1, y1) of the new area
}

TEST(OstrelAnalyse, WaterDepthIsTheWaterAboveTheVoxelInWorldUnits)
{
    auto world = worldOf({{"SSSSSSSS", "........", "SSwww..S", "S.wwS..."}});
    qel_refptr<COstrelAnalyseData> record(new COstrelAnalyseData());
    ASSERT_TRUE(record->analyse(CIntBox(0, 0, 0, 4, 8, 1), *world));
    struct Case {
        CIVector3 voxel;
        float depth;
    } cases[] = {
        {CIVector3(0, 3, 0), 0.0f},   // no open run
        {CIVector3(1, 0, 0), 0.0f},   // no water
        {CIVector3(2, 2, 0), 0.75f},  // three voxels of water above
        {CIVector3(2, 4, 0), 0.25f},
        {CIVector3(2, 6, 0), 0.0f},   // above the water
        {CIVector3(3, 0, 0), 2.0f},   // the water slice reaches y1
        {CIVector3(4, 2, 0), 0.0f},   // outside the area
        {CIVector3(2, 2, -1), 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(record->getWaterDepth(c.voxel), c.depth) << c.voxel.x << " " << c.voxel.y;
}

TEST(OstrelAnalyse, AreasThatDoNotFitAreRefusedAndLeaveTheRecord)
{
    auto world = voxeltest::cellsOf(CIntBox(-2, 0, -2, 2, 4, 2), [](const CIVector3&) { return kAir; });
    qel_refptr<COstrelAnalyseData> record(new COstrelAnalyseData());
    const CIntBox good(-2, 0, -2, 2, 4, 2);
    ASSERT_TRUE(record->analyse(good, *world));
    struct Case {
        CIntBox area;
        const char* why;
    } cases[] = {
        {CIntBox(0, 0, 0, -1, 4, 1), "inverted"},
        {CIntBox(0, 3, 0, 1, 2, 1), "inverted"},
        {CIntBox(-2, -1, -2, 2, 4, 2), "heights outside"},
        {CIntBox(0, 0, 0, 1, 65536, 1), "heights outside"},
        {CIntBox(0, 0, 0, 513, 1, 513), "more than 262144 columns"},
        {CIntBox(INT32_MIN, 0, INT32_MIN, INT32_MAX, 1, INT32_MAX), "more than 262144 columns"},
        {CIntBox(-2, 0, -2, 3, 4, 2), "do not cover"},
        {CIntBox(-2, 0, -2, 2, 5, 2), "do not cover"},
    };
    for (const Case& c : cases) {
        testsupport::LogCapture log;
        EXPECT_FALSE(record->analyse(c.area, *world)) << c.why;
        EXPECT_EQ(log.countContaining(c.why), 1) << c.why;
        EXPECT_EQ(record->getArea(), good);
    }
    // A compressed box has no cells to read.
    auto packed = voxeltest::cellsOf(good, [](const CIVector3&) { return kStone; });
    ASSERT_TRUE(packed->compress());
    testsupport::QuietLog quiet;
    EXPECT_FALSE(record->analyse(good, *packed));
    // The largest heights the slices hold are taken.
    auto tall = voxeltest::cellsOf(CIntBox(0, 65530, 0, 1, 65535, 1), [](const CIVector3&) { return kAir; });
    ASSERT_TRUE(record->analyse(tall->getBox(), *tall));
    EXPECT_EQ(record->getGapSlice(0, 0).low, 65530);
    EXPECT_EQ(record->getGapSlice(0, 0).high, 65535);
}

TEST(OstrelAnalyse, TheServerStepReadsTheAreaThroughTheNetSystem)
{
    qel_refptr<entitytest::RecordingNetSystem> net(new entitytest::RecordingNetSystem());
    net->voxelWorld = worldOf({{"SS......", "SSwww..S", "SSSSSSSS"}});
    qel_refptr<COstrelAnalyseData> record(new COstrelAnalyseData());
    ASSERT_TRUE(analyseVoxelArea(net.get(), CIntBox(1, 0, 0, 3, 8, 1), record.get()));
    ASSERT_EQ(net->voxelReads.size(), 1u);
    EXPECT_EQ(net->voxelReads[0], CIntBox(1, 0, 0, 3, 8, 1));
    EXPECT_EQ(record->getWaterSlice(0, 0).low, 2);
    EXPECT_EQ(record->getWaterSlice(0, 0).high, 5);
    EXPECT_EQ(record->getGapSlice(1, 0).low, 8);
    // Voxels the world does not give read as air.
    ASSERT_TRUE(analyseVoxelArea(net.get(), CIntBox(2, 0, 0, 4, 8, 1), record.get()));
    EXPECT_EQ(record->getGapSlice(1, 0).low, 0);
    // A refused area is not read.
    testsupport::QuietLog quiet;
    EXPECT_FALSE(analyseVoxelArea(net.get(), CIntBox(0, -5, 0, 1, 1, 1), record.get()));
    EXPECT_EQ(net->voxelReads.size(), 2u);
}

// An area of 6 columns by 3 rows, 12 high, rows drawn z = 0 first.
struct FindPlace : ::testing::Test {
    void analyse(const std::vector<std::vector<std::string>>& columns)
    {
        auto world = worldOf(columns);
        record = new COstrelAnalyseData();
        ASSERT_TRUE(record->analyse(world->getBox(), *world));
    }
    qel_refptr<COstrelAnalyseData> record;
};

TEST_F(FindPlace, EachKindPlacesTheShapeItsWay)
{
    const std::string dry = "SS..........";      // floor 2, ceiling 12
    const std::string low = "SS......S...";      // ceiling 8
    const std::string pool = "SSwww.......";     // water 2..5
    const std::string deep = "SSwwwwww....";     // water 2..8
    analyse({{dry, low, dry, pool, pool, deep}, {dry, dry, dry, pool, deep, deep}, {dry, dry, dry, dry, dry, dry}});
    const CIntBox shape(0, 0, 0, 1, 2, 1); // one column, 2 high
    struct Case {
        int kind;
        CIntBox shape;
        bool found;
        CIVector3 translation;
        int room;
    } cases[] = {
        {0, shape, true, {0, 2, 0}, 8},
        {3, CIntBox(0, 0, 0, 2, 2, 1), true, {0, 6, 0}, 0},  // top at the lower ceiling of two columns
        {3, CIntBox(-1, 1, 0, 0, 3, 1), true, {1, 9, 0}, 0}, // shape coordinates shift the translation
        {1, shape, true, {3, 2, 0}, 8},                       // the first pool column
        // Only deep water is 4 deep; the last column (5, 0) is never tried.
        {1, CIntBox(0, 0, 0, 1, 4, 1), true, {4, 2, 1}, 6},
        {2, shape, true, {3, 5, 0}, 5},                       // on the surface
        {2, CIntBox(0, 0, 0, 1, 5, 1), true, {3, 5, 0}, 2},
        {2, CIntBox(0, 0, 0, 1, 8, 1), false, {}, 0},         // no room above any surface
        {0, CIntBox(0, 0, 0, 1, 11, 1), false, {}, 0},        // taller than any gap
        {7, shape, true, {0, 2, 0}, 8},                       // any other kind: the floor
    };
    for (const Case& c : cases) {
        CIVector3 t(-99, -99, -99);
        int room = -99;
        ASSERT_EQ(record->findPlace(c.shape, c.kind, &t, &room), c.found) << c.kind;
        if (!c.found) {
            EXPECT_EQ(t, CIVector3(-99, -99, -99));
            EXPECT_EQ(room, -99);
            continue;
        }
        EXPECT_EQ(t, c.translation) << c.kind << " " << c.shape.m_max.x;
        EXPECT_EQ(room, c.room) << c.kind;
    }
    // Null out values are skipped.
    EXPECT_TRUE(record->findPlace(shape, 0, nullptr, nullptr));
}

TEST_F(FindPlace, DryColumnsHoldNoWaterPlaceAndWaterNoDryOne)
{
    const std::string dry = "SS..........";
    const std::string pool = "SSwww.......";
    analyse({{dry, dry, dry, dry, dry, dry}, {dry, dry, dry, dry, dry, dry}, {dry, dry, dry, dry, dry, dry}});
    const CIntBox shape(0, 0, 0, 1, 1, 1);
    EXPECT_FALSE(record->findPlace(shape, COstrelAnalyseData::placeUnderWater, nullptr, nullptr));
    EXPECT_FALSE(record->findPlace(shape, COstrelAnalyseData::placeOnWater, nullptr, nullptr));
    analyse({{pool, pool, pool, pool, pool, pool}, {pool, pool, pool, dry, pool, pool}, {pool, pool, pool, pool, pool, pool}});
    EXPECT_FALSE(record->findPlace(CIntBox(0, 0, 0, 2, 1, 1), 0, nullptr, nullptr));
    // Rows outer, columns inner: the one dry column of row 1 wins.
    CIVector3 t;
    ASSERT_TRUE(record->findPlace(shape, COstrelAnalyseData::placeDryFloor, &t, nullptr));
    EXPECT_EQ(t, CIVector3(3, 2, 1));
    ASSERT_TRUE(record->findPlace(shape, COstrelAnalyseData::placeUnderCeiling, &t, nullptr));
    EXPECT_EQ(t, CIVector3(3, 11, 1));
}

// The trace over a real world controller (voxels of 0.25).
class TraceVoxels : public scenetest::VoxelWorldFixture {
protected:
    struct Hit {
        CVector3 position;
        CIVector3 voxel;
        float distance;
    };
    std::vector<Hit> trace(const CVector3& start, const CVector3& direction, float length, int stopAfter = 100)
    {
        std::vector<Hit> hits;
        traceVoxels(*controller, start, direction, length, *voxels,
                    [&](const CVector3& p, const CIVector3& v, float d) {
                        hits.push_back({p, v, d});
                        return static_cast<int>(hits.size()) < stopAfter;
                    });
        return hits;
    }
    // Stone at x = 3 and x = 6, water at x = -2, on the row y = 0, z = 0.
    qel_refptr<Array3DYContainer<TOstrelData>> voxels = voxeltest::cellsOf(
        CIntBox(-4, 0, 0, 8, 1, 1),
        [](const CIVector3& p) { return p.x == 3 || p.x == 6 ? kStone : p.x == -2 ? kWater : kAir; });
};

TEST_F(TraceVoxels, EachBlockOrWaterVoxelIsReportedOnceUntilTheCallbackStops)
{
    ASSERT_FLOAT_EQ(controller->getVoxelSize(), 0.25f);
    std::vector<Hit> hits = trace(CVector3(0.1f, 0.1f, 0.1f), CVector3(1, 0, 0), 10.0f);
    ASSERT_EQ(hits.size(), 2u); // then the trace leaves the voxels at x = 8
    EXPECT_EQ(hits[0].voxel, CIVector3(3, 0, 0));
    EXPECT_FLOAT_EQ(hits[0].distance, 0.75f);
    EXPECT_NEAR(hits[0].position.x, 0.85f, 1e-5f);
    EXPECT_EQ(hits[1].voxel, CIVector3(6, 0, 0));
    EXPECT_FLOAT_EQ(hits[1].distance, 1.5f);

    EXPECT_EQ(trace(CVector3(0.1f, 0.1f, 0.1f), CVector3(1, 0, 0), 10.0f, 1).size(), 1u);
    // The length bounds the distance: the step at 0.75 is not taken.
    EXPECT_TRUE(trace(CVector3(0.1f, 0.1f, 0.1f), CVector3(1, 0, 0), 0.75f).empty());
    EXPECT_EQ(trace(CVector3(0.1f, 0.1f, 0.1f), CVector3(1, 0, 0), 0.76f).size(), 1u);
    // Negative positions round down: -0.3 lies in voxel -2 (water).
    hits = trace(CVector3(-0.3f, 0.1f, 0.1f), CVector3(-1, 0, 0), 10.0f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].voxel, CIVector3(-2, 0, 0));
    EXPECT_FLOAT_EQ(hits[0].distance, 0.0f);
    // Starting outside the voxels, or with no length, traces nothing.
    EXPECT_TRUE(trace(CVector3(0.1f, 1.1f, 0.1f), CVector3(0, -1, 0), 10.0f).empty());
    EXPECT_TRUE(trace(CVector3(0.85f, 0.1f, 0.1f), CVector3(1, 0, 0), 0.0f).empty());
    EXPECT_TRUE(trace(CVector3(0.85f, 0.1f, 0.1f), CVector3(1, 0, 0), -1.0f).empty());
}

TEST_F(TraceVoxels, TracesThatCannotEndOnTheirOwnEnd)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Standing still on stone for an endless length: one report.
    EXPECT_EQ(trace(CVector3(0.85f, 0.1f, 0.1f), CVector3(0, 0, 0), inf).size(), 1u);
    // A step too small to move in float, for a length beyond what 0.125
    // steps of a float distance can count.
    EXPECT_EQ(trace(CVector3(0.85f, 0.1f, 0.1f), CVector3(1e-30f, 0, 0), 1e9f).size(), 1u);
    // Positions that are no number, or too far out for a voxel index.
    EXPECT_TRUE(trace(CVector3(nan, 0.1f, 0.1f), CVector3(1, 0, 0), 10.0f).empty());
    EXPECT_EQ(trace(CVector3(0.85f, 0.1f, 0.1f), CVector3(nan, 0, 0), 10.0f).size(), 1u);
    EXPECT_TRUE(trace(CVector3(3e30f, 0.1f, 0.1f), CVector3(1, 0, 0), 10.0f).empty());
    EXPECT_TRUE(trace(CVector3(0.85f, 0.1f, 0.1f), CVector3(1, 0, 0), nan).empty());
}

} // namespace

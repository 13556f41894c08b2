// The column surface job of the landscape creation: the surface search, the
// words of a column's surface record, the surface rule and the far-view
// material it leads to, the snow cover pass, the busy flag of the records
// from the job's creation to the hand-over, and the creation hearing of
// every job, also of one that throws.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/LogCapture.h"
#include "support/ScriptedTerrainGenerator.h"
#include "support/VoxelWorldFixture.h"
#include "voxel/far/FarUpdate.h"
#include "voxel/generate/CalculatedHeightJob.h"
#include "voxel/generate/SurfaceRule.h"
#include "voxel/generate/TerrainGenerator.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/world/GeneratorCache.h"
#include "voxel/world/Landscape.h"

using scenetest::ScriptedTerrainGenerator;
using scenetest::SColumnScript;

namespace {

constexpr int kWater = 96 * 4; // the water surface in voxels
// Dirt keeps code 1 and plant colours start at 16, so codes of 55 and up on stone, sand, snow and
// warm ground let a wrong far material be traced to the block it came from.
constexpr uint32_t kStoneCode = 120, kSandCode = 55, kSnowCode = 77, kWarmCode = 90;

// Fails in the column step, which is the first thing asked of a generator for a column. The voxel
// question still has to be answered to make the class concrete, and 0 is the empty type.
class ThrowingGenerator : public CBaseGenerator {
public:
    void generateColumn(TGeneratorInput*, TGeneratorSliceOutput*, TGenerationInfo*, CGeneratorCache*) const override
    {
        throw CQelException(CQelString(u"no terrain here"));
    }
    void calcHeight(TGeneratorInput*, const TGeneratorSliceOutput*, int* type, CGeneratorCache*) const override
    {
        *type = 0;
    }
};

// A world of 2 x 2 column records (-1..0 in x and z) whose block types have
// far-view codes of their own; dirt keeps code 1.
class CalculatedHeights : public scenetest::VoxelWorldFixture {
protected:
    void SetUp() override
    {
        VoxelWorldFixture::SetUp();
        // Half sizes of 1 give columns -1 and 0 on both axes, so 2 x 2 = 4 records of 128 x 128
        // voxel columns. The tests rely on this number: startLevel(0) must return 4, and records()
        // names exactly these four.
        controller->setHalfWidth(1);
        controller->setHalfHeight(1);
        ASSERT_EQ(controller->loadWorld(path("maps/Heights.ozemap")), 1);
        // Read after the load, because the settings belong to the loaded world. The voxel size
        // taken from here is a quarter of a metre, which is why scripts in metres appear as voxels
        // times 4 in the checks: 100 m is voxel 400.
        world = SGeneratorWorld::fromSettings(controller->getWorldSettings());
        controller->defineCubeBlock(u"Stone", btStone, int32_t(kStoneCode), nullptr);
        controller->defineCubeBlock(u"Sand", btSand, int32_t(kSandCode), nullptr);
        controller->defineCubeBlock(u"Snow", btSnow, int32_t(kSnowCode), nullptr);
        // kSurfaceWarmGround serves both as a surface class and as a block type (206), so the
        // block has to be defined under that same number for the warm band to find a far-view
        // code.
        controller->defineCubeBlock(u"Warm", kSurfaceWarmGround, int32_t(kWarmCode), nullptr);
        create = new COzeCreateLandscape(controller.get(), 3);
        create->createSegments();
    }
    void TearDown() override
    {
        // The creation was built on the fixture's controller, so its reference is dropped before
        // the fixture's own teardown runs.
        create = nullptr;
        VoxelWorldFixture::TearDown();
    }
    // Has to be called before runHeights(), since the jobs ask whatever generator the controller
    // has by then. The script gets voxel coordinates. The member keeps a reference so that a test
    // can read the call counters after the run.
    void use(const std::function<SColumnScript(int x, int z)>& script)
    {
        generator = new ScriptedTerrainGenerator(world, script);
        controller->setTerrainGenerator(generator.get());
    }
    // Runs the height level to its end (false when it never ends).
    bool runHeights()
    {
        // One job per column record is expected. Any other number is reported as a failure here,
        // before waiting for anything.
        if (create->startLevel(0) != 4)
            return false;
        // The time limit turns a job that does not report into a failed test instead of a hanging
        // one. It is looked at only after waitLevel() has said "not yet", so a level that
        // completes late still counts as done.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!create->waitLevel(0, 10))
            if (std::chrono::steady_clock::now() > until)
                return false;
        return true;
    }
    TGenerationInfo at(int x, int z) { return controller->getGenerationInfoAtVoxel(x, 0, z); }
    std::vector<COstrelSegmentData128*> records() const
    {
        return {column(-1, -1), column(0, -1), column(-1, 0), column(0, 0)};
    }

    // Describes the world loaded in SetUp. A test that loads another world must read the settings
    // again, as the test of the real generators does with its own w.
    SGeneratorWorld world;
    qel_refptr<ScriptedTerrainGenerator> generator;
    qel_refptr<COzeCreateLandscape> create;
};

} // namespace

// Traced for a top at voxel 403: the start is 408, the first multiple of 4 at least 5 above it.
// Then 404 is empty, 400 is ground, and the climb asks 401, 402, 403 and the empty 404, which
// makes 7 questions. For a top at 2 the questions are 8, 4, 1, 2, 3: the descent does not ask at
// 0, it takes 0 as the floor and climbs from there.
TEST_F(CalculatedHeights, TheSearchStartsFiveToEightVoxelsAboveTheTopAndClimbsBackAtMostFourSteps)
{
    struct Case {
        float height; // metres
        int top;      // the last voxel at or below it
    };
    // Every remainder of the start by 4, a top between voxels, and a surface
    // so low that the descent ends at 0 without finding ground.
    for (const Case c : {Case{100.0f, 400}, Case{100.25f, 401}, Case{100.5f, 402}, Case{100.75f, 403},
                         Case{100.1f, 400}, Case{0.5f, 2}}) {
        ScriptedTerrainGenerator g(world, [&](int, int) { return SColumnScript{c.height, btStone}; });
        TGeneratorInput in = TGeneratorInput::make(world, CIVector3(5, 0, 7), false);
        TGeneratorSliceOutput slice{};
        TGenerationInfo info;
        CGeneratorCache cache;
        // The column step fills the slice that both the search and the check of its starting point
        // read, so it has to come before them.
        g.generateColumn(&in, &slice, &info, &cache);
        in.setVoxel(CIVector3(5, 0, 7), world.voxelSize);
        // Switched on just before the search, so that the list holds the search's own questions in
        // their order.
        g.recordAsked = true;
        int type = 0;
        EXPECT_EQ(findSurface(g, in, slice, &type, world.voxelSize, cache), c.top) << c.height;
        // The last question was answered "empty", yet the type must be that of the ground: the
        // search has to keep the type of the last solid voxel and not the latest answer.
        EXPECT_EQ(type, btStone) << c.height;

        const int above = floorToInt(slice.heightTop / world.voxelSize);
        ASSERT_FALSE(g.asked.empty());
        EXPECT_EQ(g.asked[0] % 4, 0) << c.height;
        EXPECT_GE(g.asked[0] - above, 5) << c.height;
        EXPECT_LE(g.asked[0] - above, 8) << c.height;
        EXPECT_EQ(g.asked.back(), c.top + 1) << "the first empty voxel ends the climb";
        EXPECT_LE(g.asked.size(), 9u) << c.height;
        // Down in 4s (the descent stops above 0), then up in 1s.
        for (size_t i = 1; i < g.asked.size(); ++i)
            EXPECT_TRUE(g.asked[i] == g.asked[i - 1] - 4 || g.asked[i] == g.asked[i - 1] + 1 ||
                        (g.asked[i - 1] == 4 && g.asked[i] == 1))
                << c.height << " at " << i;
    }
}

// The script's x & 7 also works for negative x in two's complement: x = -3 gives 5, so that
// column's surface is voxel 605. Every record contains whole stripes, hence the same lowest 600
// and highest 607 in all four.
TEST_F(CalculatedHeights, EachColumnsRecordHoldsItsSurfaceWaterClimateAndMoistureInItsWords)
{
    // Dry plain ground (climate 0.5, moisture 0.5, above the water, no snow
    // at 150 m) rising by one voxel per x within each stripe of 8.
    use([](int x, int) { return SColumnScript{150.0f + float(x & 7) * 0.25f, btStone, 4, 0.5f, 0.5f}; });
    ASSERT_TRUE(runHeights());
    for (COstrelSegmentData128* record : records()) {
        EXPECT_FALSE(record->isBusy());
        EXPECT_TRUE(record->isChanged()) << "the far view is made again";
        EXPECT_EQ(record->generationInfo().getState(), ZipArrayStore::StateCompressed);
        EXPECT_EQ(record->m_heightMin, 600);
        EXPECT_EQ(record->m_heightMin2, 600);
        EXPECT_EQ(record->m_heightMax, 607);
        EXPECT_EQ(record->m_heightMax2, 607);
    }
    // One voxel column from each of the four records, most of them on a record's edge, where a
    // mistake in turning negative coordinates into record and offset would show.
    for (const auto& [x, z] : {std::pair{-128, -128}, {-3, 5}, {77, 127}, {127, -1}}) {
        const uint32_t n = 600 + uint32_t(x & 7);
        const TGenerationInfo g = at(x, z);
        // Dirt with dry grass (plant type 1) colours the far view with 16.
        const uint32_t top = 1u | 16u << 10;
        // Word 0 from the low end: surface height in 12 bits, soil depth (4) in 6 bits, surface
        // class (1) from bit 18, and the mark of a computed column in bit 30.
        EXPECT_EQ(g.word[0], n | 4u << 12 | 1u << 18 | 1u << 30) << x << " " << z;
        // Words 1 and 3 share a layout: block type in 10 bits, far material in 10 bits, a water
        // height in the upper 12. Without snow the pair in word 3 repeats the one in word 1.
        EXPECT_EQ(g.word[1], uint32_t(kWater) << 20 | top);
        // Fractions are cut, not rounded: 0.5 x 4095 = 2047.5 is stored as 2047 and 0.5 x 63 =
        // 31.5 as 31. The height from bit 18 is the top height, equal to the surface here because
        // nothing covers the ground.
        EXPECT_EQ(g.word[2], n << 18 | 31u << 12 | 2047u) << "climate 0.5 x 4095, moisture 0.5 x 63";
        EXPECT_EQ(g.word[3], uint32_t(kWater) << 20 | top);
        EXPECT_EQ(g.word[4], 0u);
        EXPECT_EQ(g.word[5], 0u);
        EXPECT_EQ(g.surfaceClass(), 1u);
        EXPECT_EQ(g.farMaterial(), 16u);
    }
    EXPECT_EQ(generator->warpedCalls.load(), 0) << "every voxel asked at the column's own x and z";
    // Four records of 128 x 128 columns at 9 questions each, the same limit the search test sets
    // for a single column. A search that walked down voxel by voxel from far above would exceed
    // it.
    EXPECT_LE(generator->calls.load(), 9L * 4 * 128 * 128) << "a few calls per column";
}

TEST_F(CalculatedHeights, TheSurfaceRuleGivesClassTopTypeAndFarMaterialOfEachKindOfGround)
{
    struct Kind {
        const char* name;
        SColumnScript script;
        uint32_t surfaceClass, topType, farMaterial;
    };
    // The first three rows differ in moisture or water alone: dry dirt carries the plant that
    // colours it 16, while lush or flooded dirt shows its own code 1. Coal and granite turn to
    // clay where other rock would become the band's sand or warm ground. Without soil the rule is
    // not applied and the stone stays, with class 0.
    const Kind kinds[] = {
        {"dry plain ground", {150.0f, btStone, 4, 0.5f, 0.5f}, 1, btDirt, 16},
        {"lush plain ground", {150.0f, btStone, 4, 0.5f, 0.9f}, 1, btDirt, 1},
        {"ground under water", {75.0f, btStone, 4, 0.5f, 0.5f}, 1, btDirt, 1},
        {"shore", {95.0f, btStone, 4, 0.5f, 0.5f}, 5, btSand, kSandCode},
        {"warm dry band", {150.0f, btStone, 4, 0.9f, 0.5f, 1.0f}, 206, kSurfaceWarmGround, kWarmCode},
        {"no soil", {150.0f, btStone, 0, 0.5f, 0.5f}, 0, btStone, kStoneCode},
        {"coal at the shore", {95.0f, btCoal, 4, 0.5f, 0.5f}, 5, btClay, 1},
        {"granite in the warm band", {150.0f, btGranite, 4, 0.9f, 0.5f, 1.0f}, 206, btClay, 1},
    };
    // One stripe of 16 voxel columns per kind.
    use([&](int x, int) { return kinds[(x & 127) / 16].script; });
    ASSERT_TRUE(runHeights());
    for (int k = 0; k < 8; ++k) {
        // x = 16k + 3 lies inside stripe k, since (16k + 3) / 16 = k, and stays below 128 for all
        // eight kinds.
        const TGenerationInfo g = at(16 * k + 3, -20);
        EXPECT_EQ(g.surfaceClass(), kinds[k].surfaceClass) << kinds[k].name;
        EXPECT_EQ(g.topType(), kinds[k].topType) << kinds[k].name;
        EXPECT_EQ(g.farMaterial(), kinds[k].farMaterial) << kinds[k].name;
        // The base pair describes the ground under a cover. With no cover it must still be filled,
        // as a copy of the top pair, so that readers need no special case.
        EXPECT_EQ(g.baseType(), kinds[k].topType) << kinds[k].name << ": no snow";
        EXPECT_EQ(g.baseFarMaterial(), kinds[k].farMaterial) << kinds[k].name;
        EXPECT_EQ(g.topHeight(), g.surfaceHeight()) << kinds[k].name;
    }
}

// Snow of 2 m is 8 voxels, so the top moves from 400 to 408 while the surface height stays.
// Negative x has soil and non-negative x has none, which shows that the covered pair keeps the
// dressed dirt with its plant colour 16 as well as bare stone.
TEST_F(CalculatedHeights, ASnowCoveredColumnKeepsItsGroundBelowTheSnowInWordThree)
{
    // Cold (climate 0) at 100 m: 2 m of snow on the ground at voxel 400.
    use([](int x, int) { return SColumnScript{100.0f, btStone, x < 0 ? 4 : 0, 0.0f, 0.5f}; });
    ASSERT_TRUE(runHeights());
    struct Expect {
        int x;
        uint32_t surfaceClass, baseType, baseFarMaterial;
    };
    for (const Expect e : {Expect{-50, 1, btDirt, 16}, Expect{50, 0, btStone, kStoneCode}}) {
        const TGenerationInfo g = at(e.x, 9);
        EXPECT_EQ(g.surfaceHeight(), 400u) << e.x;
        EXPECT_EQ(g.topHeight(), 408u) << e.x;
        EXPECT_EQ(g.topType(), uint32_t(btSnow)) << e.x;
        EXPECT_EQ(g.farMaterial(), kSnowCode) << e.x;
        EXPECT_EQ(g.surfaceClass(), e.surfaceClass) << e.x << ": the class of the ground, not of the snow";
        EXPECT_EQ(g.baseType(), e.baseType) << e.x;
        EXPECT_EQ(g.baseFarMaterial(), e.baseFarMaterial) << e.x;
    }
    EXPECT_EQ(column(0, 0)->m_heightMax, 408) << "the highest surface is the snow's";
    // The minimum follows the top of the snow too: on flat ground it equals the maximum and is not
    // the ground's 400.
    EXPECT_EQ(column(0, 0)->m_heightMin, 408);
}

TEST_F(CalculatedHeights, TheWorldsOwnGeneratorsGiveConsistentRecords)
{
    for (int version : {1, 3}) {
        SCOPED_TRACE(version);
        // The creation belongs to the world loaded before, so it is let go before another world is
        // loaded. The generator, settings and creation are all taken anew after the load.
        create = nullptr;
        controller->setGeneratorVersion(version);
        ASSERT_EQ(controller->loadWorld(path("maps/Real" + std::to_string(version) + ".ozemap")), 1);
        const CBaseGenerator* real = controller->getTerrainGenerator();
        ASSERT_NE(real, nullptr);
        const SGeneratorWorld w = SGeneratorWorld::fromSettings(controller->getWorldSettings());
        create = new COzeCreateLandscape(controller.get(), 3);
        create->createSegments();
        ASSERT_TRUE(runHeights());
        int soiled = 0;
        qel_refptr<COzeLandscapeAccess> cursor(new COzeLandscapeAccess(nullptr, controller.get()));
        for (COstrelSegmentData128* record : records()) {
            const CIVector2 c = record->getColumn();
            // Start values outside the range of any height, so that the first column replaces
            // both.
            int lowest = 1 << 30, highest = -1;
            for (int x = 0; x < 128; ++x)
                for (int z = 0; z < 128; ++z) {
                    const TGenerationInfo g = cursor->getRecord(c.x * 128 + x, c.y * 128 + z);
                    ASSERT_TRUE(g.columnReady());
                    ASSERT_EQ(g.waterTop(), uint32_t(kWater));
                    ASSERT_GE(g.topHeight(), g.surfaceHeight());
                    if (g.topHeight() > g.surfaceHeight()) {
                        ASSERT_EQ(g.topType(), uint32_t(btSnow)) << "only snow lies above the ground";
                    }
                    // Checked in both directions: no soil means class 0, and class 0 means no
                    // soil. The count on the next line guards against a world where every column
                    // is bare and half of this check would say nothing.
                    ASSERT_EQ(g.soilDepth() == 0, g.surfaceClass() == 0);
                    soiled += g.soilDepth() > 0;
                    lowest = std::min(lowest, int(g.topHeight()));
                    highest = std::max(highest, int(g.topHeight()));
                }
            EXPECT_EQ(record->m_heightMin, lowest);
            EXPECT_EQ(record->m_heightMax, highest);
        }
        // The cursor is used again after release(), by the loop below.
        cursor->release();
        EXPECT_GT(soiled, 0);

        // The recorded surface is ground with empty space above it, as the
        // generator answers voxel by voxel.
        CGeneratorCache cache;
        cache.surfaceDetail = 0;
        for (int i = 0; i < 64; ++i) {
            const CIVector3 voxel(-128 + i * 4 + 1, 0, -100 + i * 3);
            const TGenerationInfo g = cursor->getRecord(voxel.x, voxel.z);
            TGeneratorInput in = TGeneratorInput::make(w, voxel, false);
            TGeneratorSliceOutput slice{};
            TGenerationInfo scratch;
            // The column step is repeated to fill the slice that calcHeight() reads. Its record
            // goes into a scratch object, so the stored record is compared with the generator's
            // voxel answers and not with a fresh copy of itself.
            real->generateColumn(&in, &slice, &scratch, &cache);
            int ground = 0, above = 0;
            in.setVoxel(CIVector3(voxel.x, int(g.surfaceHeight()), voxel.z), w.voxelSize);
            real->calcHeight(&in, &slice, &ground, &cache);
            // The voxel above the surface height must be empty even in a snowy column, because the
            // snow is laid by the job's own pass and the generator knows nothing of it. That is
            // why topHeight() would be the wrong height to ask at.
            in.setVoxel(CIVector3(voxel.x, int(g.surfaceHeight()) + 1, voxel.z), w.voxelSize);
            real->calcHeight(&in, &slice, &above, &cache);
            EXPECT_NE(ground, 0) << voxel.x << " " << voxel.z;
            EXPECT_EQ(above, 0) << voxel.x << " " << voxel.z;
        }
        cursor->release();
    }
}

TEST_F(CalculatedHeights, RecordsAreBusyFromTheJobsCreationToTheHandOverAndTheFarViewWaits)
{
    use([](int, int) { return SColumnScript{150.0f, btStone, 4}; });
    auto* oze = dynamic_cast<COzeVoxelStorage*>(storage());
    ASSERT_NE(oze, nullptr);
    // The far view may scan the column's octree once its blocks are idle.
    for (int y = 0; y < 16; ++y)
        segment(0, y, 0)->setState(0);
    for (COstrelSegmentData128* record : records())
        EXPECT_FALSE(record->isBusy());
    ASSERT_EQ(create->startLevel(0), 4);
    // Expected however fast the workers are: finishing the computation does not clear the flag,
    // the hand-over during waitLevel() does.
    for (COstrelSegmentData128* record : records())
        EXPECT_TRUE(record->isBusy());
    // A refusal must also leave the flag set, as it belongs to the running job. The same call
    // succeeds below once the records are handed over.
    EXPECT_FALSE(updateFarData(oze->getRoot(), CIVector2(0, 0))) << "a busy record is left alone";
    EXPECT_TRUE(column(0, 0)->isBusy());
    while (!create->waitLevel(0, 10)) {
    }
    for (COstrelSegmentData128* record : records())
        EXPECT_FALSE(record->isBusy());
    EXPECT_TRUE(updateFarData(oze->getRoot(), CIVector2(0, 0)));

    // A job released without running leaves the records as they were.
    const int highest = column(-1, 0)->m_heightMax;
    const uint32_t word0 = at(-5, 5).word[0];
    {
        // The constructor alone marks the records, before the job is queued. The rectangle's upper
        // corner is exclusive, so (-1, -1) to (1, 1) covers the four records. The end of the scope
        // drops the last reference, and the release must clear the flags without a run.
        qel_refptr<CCalculatedHeightJob> job(
            new CCalculatedHeightJob(nullptr, controller.get(), CIntRect(-1, -1, 1, 1)));
        for (COstrelSegmentData128* record : records())
            EXPECT_TRUE(record->isBusy());
    }
    for (COstrelSegmentData128* record : records())
        EXPECT_FALSE(record->isBusy());
    // Height and record word are compared with the values taken before the job existed, since a
    // release that also handed over would overwrite them with uncomputed ones.
    EXPECT_EQ(column(-1, 0)->m_heightMax, highest);
    EXPECT_EQ(at(-5, 5).word[0], word0);
}

TEST_F(CalculatedHeights, AJobThatThrowsStillTellsTheCreationAndLeavesItsRecords)
{
    controller->setTerrainGenerator(new ThrowingGenerator());
    testsupport::LogCapture log;
    // Completion counts reports, not successes: a job that left by an exception without reporting
    // would keep the level waiting until the time limit.
    ASSERT_TRUE(runHeights()) << "every job reported, none computed";
    EXPECT_EQ(create->pendingJobCount(), 0);
    for (COstrelSegmentData128* record : records()) {
        EXPECT_FALSE(record->isBusy());
        // -1 is the value of a record whose heights were not computed; a computed one has at least
        // 0.
        EXPECT_EQ(record->m_heightMax, -1);
    }
    EXPECT_EQ(at(3, 3).word[0], 0u);
    EXPECT_TRUE(log.contains("The heights of column (0, 0) could not be calculated"));
    EXPECT_TRUE(log.contains("The heights of column (-1, -1) could not be calculated"));
}

TEST_F(CalculatedHeights, TheControllersFarMaterialFollowsTheSameRuleAsTheRecords)
{
    // Plain ground (dirt of code 1) is coloured by its plant type.
    const uint32_t byPlant[8] = {1, 16, 1, 32, 64, 65, 66, 1};
    // Plants 1, 3, 4, 5 and 6 replace dirt's code with 16, 32, 64, 65 and 66; the others leave it
    // at 1. The replacement hangs on the code being 1 as well as on the plant, so dirt defined
    // with code 40 shows 40 whatever grows on it.
    for (uint32_t plant = 0; plant < 8; ++plant) {
        TOstrelData dirt(uint32_t(btDirt), 0, 0);
        dirt.setPlantType(plant);
        EXPECT_EQ(farMaterialOfTop(1, dirt), byPlant[plant]) << plant;
        EXPECT_EQ(controller->getFarMaterialOf(dirt), byPlant[plant]) << plant;
        EXPECT_EQ(farMaterialOfTop(40, dirt), 40u) << "dirt of another code keeps it";
        TOstrelData stone(uint32_t(btStone), 0, 0);
        stone.setPlantType(plant);
        EXPECT_EQ(controller->getFarMaterialOf(stone), kStoneCode);
    }
    // Defining dirt again must reach the controller's next answer and a code table built
    // afterwards.
    controller->defineCubeBlock(u"Dirt", btDirt, 40, nullptr);
    TOstrelData dry(uint32_t(btDirt), 0, 0);
    dry.setPlantType(1);
    EXPECT_EQ(controller->getFarMaterialOf(dry), 40u);
    EXPECT_EQ(CFarMaterialCodes(*controller).materialOf(dry), 40u);
    EXPECT_EQ(CFarMaterialCodes(*controller).codeOf(5000), 0u) << "outside the table";
}

TEST(SurfaceRule, DressesTheGroundByShoreClimateAndWaterAndChangesOnlyTypeAndPlant)
{
    // The shore band includes its bottom and excludes its top: 370 is sand, 390 is plain ground
    // again. Climate, land factor and lushness are set anew for each case, the band stays.
    TClimateValues cv{};
    cv.shoreBottom = 370;
    cv.shoreTop = 390;
    cv.climate = 0.5f;
    struct Case {
        const char* name;
        int surface;
        uint32_t type;
        float climate, landFactor;
        bool lush, underWater, top;
        int result;
        uint32_t newType, plant;
    };
    // Each cell enters with plant 7, so a 7 in the last column means the rule left the plant
    // alone. It sets a plant only on the top voxel of plain ground: 0 if lush or under water,
    // otherwise 1. The warm band needs both a high climate and a high land factor, and each is
    // missed once.
    const Case cases[] = {
        {"below the shore", 369, btStone, 0.5f, 0, false, true, true, 1, btDirt, 0},
        {"shore bottom", 370, btStone, 0.5f, 0, false, false, true, 5, btSand, 7},
        {"shore top is plain", 390, btStone, 0.5f, 0, false, false, true, 1, btDirt, 1},
        {"lush", 400, btStone, 0.5f, 0, true, false, true, 1, btDirt, 0},
        {"not the top voxel", 400, btStone, 0.5f, 0, false, false, false, 1, btDirt, 7},
        {"warm band", 400, btStone, 0.85f, 0.4f, false, false, true, 206, 206, 7},
        {"beside the warm band", 400, btStone, 0.79f, 1.0f, false, false, true, 1, btDirt, 1},
        {"land factor too far", 400, btStone, 0.9f, 0.25f, false, false, true, 1, btDirt, 1},
        {"coal in sand", 380, btCoal, 0.5f, 0, false, false, true, 5, btClay, 7},
        {"granite in the warm band", 400, btGranite, 0.9f, 1.0f, false, false, true, 206, btClay, 7},
        {"coal under plain ground", 400, btCoal, 0.5f, 0, false, false, true, 1, btDirt, 1},
    };
    for (const Case& c : cases) {
        cv.climate = c.climate;
        cv.landFactor = c.landFactor;
        cv.lush = c.lush;
        // Type in the low bits, plant type 7 from bit 24, grow level 5 from bit 28. The other two
        // words hold patterns with no zero digit in common use as defaults, so clearing or
        // overwriting them would be noticed.
        TOstrelData cell(c.type | 7u << 24 | 5u << 28, 0x12345678u, 0x9ABCDEF0u);
        EXPECT_EQ(applySurfaceRule(c.surface, cv, &cell, c.underWater, c.top), c.result) << c.name;
        EXPECT_EQ(cell.getType(), c.newType) << c.name;
        EXPECT_EQ(cell.getPlantType(), c.plant) << c.name;
        EXPECT_EQ(cell.getGrowLevel(), 5u) << c.name;
        EXPECT_EQ(cell.getData2(), 0x12345678u) << c.name;
        EXPECT_EQ(cell.getData3(), 0x9ABCDEF0u) << c.name;
    }
}

// Growth of small-plant cells: the fire rule first, the pass selection, the
// chances, the deaths (ground, crowd, climate, water), the full-grown modes,
// the refused settings, the draws the default ranges save, and a seeded run
// of many passes that repeats.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "core/Random.h"
#include "math/Numeric.h"
#include "support/StorageBuildHelper.h"
#include "support/UpdateRulesFixture.h"
#include "voxel/types/SmallPlant.h"
#include "voxel/types/UpdateRules.h"
#include "voxel/update/SlowFastUpdate.h"
#include "voxel/world/BuildJob.h"

using namespace ostrelcell;

namespace {

// Puts one seedling on dirt, runs single update passes over it and compares both the returned
// flags and the cell left in the live storage. Each test starts with growing on and a grow chance
// of 1, so the chance of an attempt decides nothing unless a test lowers it. Most tests go through
// grow(); those that call a rule directly take the snapshot and build the context themselves,
// after the cells are written. Random numbers come from the shared qelRand sequence, so a test
// that compares two runs seeds it again before each.
class Growth : public scenetest::UpdateRulesFixture {
protected:
    void SetUp() override
    {
        UpdateRulesFixture::SetUp();
        plant = new CSmallPlantInfo(controller.get());
        plant->setGrowing(true);
        plant->setGrowChance(1.0f);
        put(below, block(kDirt));
        put(p, seedling(0));
    }
    void TearDown() override
    {
        plant = nullptr;
        UpdateRulesFixture::TearDown();
    }
    // The slow-update flag belongs to the cell because a pass selects cells by it; the field test
    // at the end skips every cell without it.
    static TOstrelData seedling(uint32_t level)
    {
        TOstrelData c = block(kPlant, kSlowUpdate);
        c.setGrowLevel(level);
        return c;
    }
    TOstrelUpdateResult grow(int pass = 0) { return run(plant.get(), p, pass); }
    // The fire rule's heat branch reports a seedling as changed (it lets its
    // slow-update flag go): what growth keeps; growth adds the full update
    // when it changes the cell.
    static TOstrelUpdateResult kept()
    {
        return result({&TOstrelUpdateResult::cellChanged, &TOstrelUpdateResult::requestRecalc});
    }
    // Growing, dying and turning into another type all return this same set, so a test has to look
    // at the cell as well to tell them apart.
    static TOstrelUpdateResult changed()
    {
        return result({&TOstrelUpdateResult::cellChanged, &TOstrelUpdateResult::requestRecalc,
                       &TOstrelUpdateResult::requestFullUpdate});
    }

    const CIVector3 p{5, 5, 5};
    const CIVector3 below{5, 4, 5};
    const CIVector3 above{5, 6, 5};
    qel_refptr<CSmallPlantInfo> plant;
};

} // namespace

TEST_F(Growth, WithoutGrowingTheResultIsTheFireRulesAndTheCellIsLeftToIt)
{
    qelSrand(7);
    plant->setGrowing(false);
    const TOstrelUpdateResult r = grow();
    const TOstrelData after = at(p);
    put(p, seedling(0));
    // The first run used up random numbers and changed the cell. Both are put back before the fire
    // rule runs alone, otherwise the two results could differ without growth having any part in
    // it.
    qelSrand(7);
    takeSnapshot();
    TOstrelUpdateContext c = context(p, 0);
    EXPECT_EQ(r, updateFire(controller.get(), c));
    EXPECT_EQ(after, at(p));
    EXPECT_FALSE(has(after, kSlowUpdate)); // the heat branch let it go; growth did not set it again
    EXPECT_EQ(after.getGrowLevel(), 0u);
}

TEST_F(Growth, GrowthIsTriedOnlyOnThePassesOfItsPhase)
{
    EXPECT_FALSE(plant->setGrowPeriod(0));
    EXPECT_EQ(plant->getGrowPeriod(), 1);
    EXPECT_TRUE(plant->setGrowPeriod(5));
    std::vector<int> grown;
    for (int pass = 0; pass <= 12; ++pass) {
        const uint32_t before = at(p).getGrowLevel();
        grow(pass);
        // The fire rule drops the flag in each pass, so growth has to set it again even in a pass
        // where it attempts nothing. Without that the plant would never be reached in pass 5.
        EXPECT_TRUE(has(at(p), kSlowUpdate)) << "stays selected in pass " << pass;
        if (at(p).getGrowLevel() != before)
            grown.push_back(pass);
    }
    EXPECT_EQ(grown, (std::vector<int>{0, 5, 10}));
    // A remainder by 5 is 0 to 4, so phase 5 is never met: the level stays at the 3 reached in
    // passes 0, 5 and 10.
    plant->setGrowPhase(5);
    for (int pass = 0; pass <= 12; ++pass)
        grow(pass);
    EXPECT_EQ(at(p).getGrowLevel(), 3u);
}

TEST_F(Growth, APlantDiesOnTheWrongGroundUnderTheWrongWaterAndOutsideItsSurvivalRange)
{
    struct Case {
        const char* what;
        std::function<void()> set;
    };
    const std::vector<Case> cases = {
        {"on stone", [&] { put(below, block(kStone)); }},
        {"under water", [&] { put(above, stillWater()); }},
        {"without the water it wants", [&] { plant->setLiquidAbove(true); }},
        {"too cold", [&] { plant->setSurviveTemperature(TOstrelClimateRange(10, 20, 30, 40)); }},
        {"too high", [&] { plant->setSurviveHeight(TOstrelClimateRange(0.5f, 0.6f, 1, 1)); }},
    };
    for (const Case& c : cases) {
        // Clears the stone or water an earlier case left behind. The plant is also made anew
        // below, since some cases narrow its survival ranges and would kill it in the cases after
        // them.
        live->m_array.fill(TOstrelData());
        put(below, block(kDirt));
        put(p, seedling(3));
        plant = new CSmallPlantInfo(controller.get());
        plant->setGrowing(true);
        plant->setGrowChance(1.0f);
        c.set();
        EXPECT_EQ(grow(), changed()) << c.what;
        EXPECT_EQ(at(p), TOstrelData()) << c.what;
    }
    // A plant that wants water grows under it.
    plant->setSurviveHeight(TOstrelClimateRange(-1, -1, 1, 1));
    // The plant here is still the one of the last case, which is why its height range had to be
    // opened first. The water that killed a plant before is now what lets this one grow from 3 to
    // 4.
    plant->setLiquidAbove(true);
    put(p, seedling(3));
    put(above, stillWater());
    EXPECT_EQ(grow(), changed());
    EXPECT_EQ(at(p).getGrowLevel(), 4u);
}

TEST_F(Growth, AFailedGrowRangeOrACrowdKillsOnlySometimes)
{
    // Deaths in 100 attempts at level 2; a survivor never grows.
    auto deaths = [&] {
        int dead = 0;
        for (int i = 0; i < 100; ++i) {
            // Replants for each attempt, so a death does not carry over and each attempt starts
            // from level 2.
            put(p, seedling(2));
            grow();
            if (at(p) == TOstrelData())
                ++dead;
            else
                EXPECT_EQ(at(p).getGrowLevel(), 2u);
        }
        return dead;
    };
    plant->setGrowClimate(TOstrelClimateRange(2, 3, 4, 5)); // climate 0 is below it: no draw
    int dead = deaths();
    // No seed is set here, so the bounds are wide: 3 to 24 deaths pass for a failed grow range, 31
    // to 69 for the crowd below.
    EXPECT_GT(dead, 2);
    EXPECT_LT(dead, 25);

    // Climate 0 passes this range, as the growth at the end of the test shows, so the deaths
    // counted next come from the neighbour alone.
    plant->setGrowClimate(TOstrelClimateRange(0, 0, 1, 1));
    put(CIVector3(6, 5, 5), block(kPlant));
    dead = deaths();
    EXPECT_GT(dead, 30);
    EXPECT_LT(dead, 70);
    // Out of the crowd's radius it grows.
    plant->setCrowdRadius(0);
    put(p, seedling(2));
    grow();
    EXPECT_EQ(at(p).getGrowLevel(), 3u);
}

TEST_F(Growth, FullGrownPlantsStayOrTurnIntoTheNextType)
{
    EXPECT_FALSE(plant->setMaxGrowLevel(0));
    ASSERT_TRUE(plant->setMaxGrowLevel(6));
    plant->setFullGrownMode(0);
    // Only the type part of the next type reaches the cell: 0x10000 | 77 becomes type 77. With the
    // limit at 6, level 4 grows to 5 and keeps its other words, while the step from 5 would reach
    // 6 and replaces the cell, clearing both words.
    plant->setNextType(0x10000 | 77);
    TOstrelData c = seedling(4);
    c.m_data[1] = 0x1234;
    c.m_data[2] = 0x5;
    put(p, c);
    EXPECT_EQ(grow(), changed());
    EXPECT_EQ(at(p).getGrowLevel(), 5u);
    EXPECT_EQ(at(p).m_data[1], 0x1234u);
    EXPECT_EQ(grow(), changed());
    EXPECT_EQ(at(p), TOstrelData(77 | kSlowUpdate, 0, 0));

    // Mode 1 stops one below and reports the cell again; mode 2 without a
    // structure does the same.
    EXPECT_FALSE(plant->setMaxGrowLevel(16)); // the cell holds levels 0..15
    // The refused 16 must leave the limit at 6, since levels 5 and 6 are chosen around it.
    for (int mode : {1, 2}) {
        plant->setFullGrownMode(mode);
        put(p, seedling(5));
        EXPECT_EQ(grow(), changed()) << mode;
        EXPECT_EQ(at(p), seedling(5)) << mode;
        put(p, seedling(6));
        EXPECT_EQ(grow(), kept()) << mode; // full grown
    }
}

TEST_F(Growth, AFullGrownPlantOfModeTwoHandsItsStructureToTheBuildingJobs)
{
    COstrelSlow_FastUpdate* queue = controller->getSlowFastUpdate();
    qel_refptr<scenetest::StorageBuildHelper> helper(new scenetest::StorageBuildHelper(controller.get()));
    queue->setBuildHelper(helper.get());
    qel_refptr<scenetest::ScriptedStructure> tree(new scenetest::ScriptedStructure(block(kWood)));
    ASSERT_TRUE(plant->setMaxGrowLevel(6));
    plant->setFullGrownMode(2);
    plant->setStructure(tree.get());
    plant->setStructureYOffset(4);
    // One step below the limit of 6, so a single attempt completes the plant. Unlike the modes
    // above, the cell does move on to level 6, which marks the structure as handed over.
    TOstrelData c = seedling(5);
    c.m_data[1] = 0x77;
    put(p, c);
    EXPECT_EQ(grow(), changed());
    ASSERT_EQ(queue->getBuildJobCount(), 1);
    const auto* job = dynamic_cast<const COzeGenerateBuildJob*>(queue->getBuildJob(0));
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->getAnchor(), p);
    EXPECT_EQ(job->getFloorY(), p.y + 4);
    EXPECT_EQ(tree->asked, std::vector<CIVector3>{p});
    EXPECT_FALSE(has(at(p), kSlowUpdate));
    EXPECT_EQ(at(p).getGrowLevel(), 6u);
    EXPECT_EQ(at(p).m_data[1], 0x77u);
    // Woken again at the full level, it is done: no second tree, and it
    // stays inactive.
    TOstrelData woken = at(p);
    woken.m_data[0] |= kSlowUpdate;
    put(p, woken);
    grow();
    EXPECT_EQ(queue->getBuildJobCount(), 1);
    EXPECT_FALSE(has(at(p), kSlowUpdate));
    EXPECT_EQ(at(p).getGrowLevel(), 6u);

    // Without a build helper nothing is built and the plant stays as in
    // mode 1.
    queue->setBuildHelper(nullptr);
    put(p, seedling(5));
    EXPECT_EQ(grow(), changed());
    EXPECT_EQ(at(p), seedling(5));
    EXPECT_EQ(queue->getBuildJobCount(), 1);
    plant->setStructure(nullptr);
    // Only the test's own reference is left, although the job is still queued: a job does not hold
    // a counted reference to the structure.
    EXPECT_EQ(tree->getRefCount(), 1);
}

TEST_F(Growth, DefaultRangesInsideTheirFullBandsDrawNoNumber)
{
    // Counts the numbers an update draws by replaying the seed. The number that follows the update
    // is looked up in the fresh sequence: after one draw it is the second value, found at n = 1.
    // Without a match in eight values the result is -1, which fails both checks below.
    auto drawsOf = [&](float temperature) {
        put(p, seedling(1));
        qelSrand(99);
        takeSnapshot();
        TOstrelUpdateContext c = context(p, 0);
        c.temperature = temperature;
        plant->updateVoxel(c);
        const int next = qelRand();
        qelSrand(99);
        for (int n = 0; n < 8; ++n)
            if (qelRand() == next)
                return n;
        return -1;
    };
    plant->setGrowChance(0.85f);
    for (float t : {-30.0f, 0.0f, 30.0f})
        EXPECT_EQ(drawsOf(t), 1) << t; // the chance of the attempt only
    EXPECT_GE(drawsOf(35.0f), 2);
}

TEST_F(Growth, ASeededFieldOfPlantsRepeatsOverTwoHundredPasses)
{
    auto runField = [&] {
        qelSrand(2026);
        live->m_array.fill(TOstrelData());
        for (int x = 0; x < 10; ++x)
            for (int z = 0; z < 10; ++z) {
                put(CIVector3(x, 2, z), block(kDirt));
                if ((x + z) % 3 == 0)
                    put(CIVector3(x, 3, z), seedling(0));
            }
        put(CIVector3(4, 3, 4), burning(3, kWood));
        plant->setGrowChance(0.3f);
        plant->setFullGrownMode(0);
        plant->setNextType(int32_t(kWood));
        for (int pass = 0; pass < 200; ++pass) {
            // Cells are selected from the state at the start of the pass, so a cell that gains the
            // flag during a pass waits for the next one.
            takeSnapshot();
            for (int x = 1; x < 9; ++x)
                for (int z = 1; z < 9; ++z)
                    for (int y = 1; y < 9; ++y) {
                        const CIVector3 q(x, y, z);
                        if (!has(snapshot->getData(q), kSlowUpdate))
                            continue;
                        TOstrelUpdateContext c = context(q, pass);
                        // Plants that have turned into wood, and the burning cell, go to the fire
                        // rule directly.
                        if (snapshot->getData(q).getType() == kPlant)
                            plant->updateVoxel(c);
                        else
                            updateFire(controller.get(), c);
                    }
        }
        std::vector<TOstrelData> cells;
        // The index is x + 10 y + 100 z, so the plants' layer y = 3 is found at x + 30 + 100 z
        // below.
        for (int i = 0; i < 1000; ++i)
            cells.push_back(live->getData(CIVector3(i % 10, (i / 10) % 10, i / 100)));
        return cells;
    };
    const std::vector<TOstrelData> first = runField();
    int changed = 0;
    for (int x = 0; x < 10; ++x)
        for (int z = 0; z < 10; ++z)
            if ((x + z) % 3 == 0 && !(first[size_t(x + 30 + 100 * z)] == seedling(0)))
                ++changed;
    // A field in which nothing happened would repeat as well, so the run must have changed some of
    // its 34 seedlings. The loops update only coordinates 1 to 8, which leaves 22 of them in
    // reach.
    EXPECT_GT(changed, 10);
    EXPECT_TRUE(first == runField());
}

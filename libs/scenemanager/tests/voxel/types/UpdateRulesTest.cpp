/*
 * Drives voxel update rules for fire, dirt, wood and water one cell at a time and checks the
 * changed cells together with the flags each run returns. A test lays out a few cells around p in
 * the live grid, runs a rule on one position, then reads the live grid back. The rules decide
 * whether to act from flags in a snapshot of that grid, so flags have to be in place before a run.
 * The fire and water chains depend on running cells in order, as a later cell builds on what an
 * earlier run wrote. Chances are pinned to 0 or 1 where an exact outcome is expected; otherwise
 * many trials are averaged.
 */
#include <gtest/gtest.h>

#include <vector>

#include "containers/Array3DYContainer.h"
#include "core/Random.h"
#include "support/RecordingUpdateServer.h"
#include "support/UpdateRulesFixture.h"
#include "voxel/mesh/PaintPolygon.h"
#include "voxel/types/NodeContexts.h"
#include "voxel/types/UpdateRules.h"

using namespace ostrelcell;

namespace {

using R = TOstrelUpdateResult;
// Member pointers name the flags a test expects. Results are mostly compared whole, so a flag that
// is set but not listed fails the test as well.
constexpr auto kChanged = &R::cellChanged;
constexpr auto kNeighbours = &R::neighboursChanged;
constexpr auto kFull = &R::requestFullUpdate;
constexpr auto kRecalc = &R::requestRecalc;
constexpr auto kWater = &R::requestWaterUpdate;

// Far enough from the grid's edges that the neighbours two cells away used below still exist.
const CIVector3 p(5, 5, 5);

// Turns an offset from p into a grid position, with y pointing up: at3(0, -1, 0) is (5, 4, 5), the
// cell under p.
CIVector3 at3(int dx, int dy, int dz) { return CIVector3(p.x + dx, p.y + dy, p.z + dz); }

// Holds one object per rule for the length of a test. Settings made on them, such as the sand
// ground of the wood rule, last until the test changes them again.
class Rules : public scenetest::UpdateRulesFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs before its controller is handed to the rule objects.
        UpdateRulesFixture::SetUp();
        burnable = new COstrelBurnableInfo(controller.get());
        dirt = new COstrelDirtInfo(controller.get());
        wood = new COstrelWoodInfo(controller.get());
        water = new COstrelGeneralFastInfo(controller.get());
    }
    // Fire grows every time and never goes out by chance.
    void certainGrowth(uint32_t type = kWood)
    {
        // With these two values one run adds exactly one level, for example 5 to 6, so tests can
        // compare exact numbers. The values belong to the block type passed in, not to a single
        // cell.
        info(type).fireGrowChance = 1.0f;
        info(type).fireExtinguishChance = 0.0f;
    }

    qel_refptr<COstrelBurnableInfo> burnable;
    qel_refptr<COstrelDirtInfo> dirt;
    qel_refptr<COstrelWoodInfo> wood;
    qel_refptr<COstrelGeneralFastInfo> water;
};

// --- fire and heat

TEST_F(Rules, FireLeavesACellAloneWithoutTheSlowFlagInItsSnapshot)
{
    fill(kAir);
    TOstrelData c = burning(5);
    put(p, c);
    takeSnapshot();
    // The flag is cleared in the snapshot while the live cell keeps it. If the rule looked at the
    // live cell instead, it would run and this test would fail.
    snapshot->getData(p).m_data[0] &= ~kSlowUpdate;
    TOstrelUpdateContext ctx = context(p, 1);
    EXPECT_FALSE(burnable->updateVoxel(ctx).any());
    EXPECT_EQ(at(p), c);
}

TEST_F(Rules, FireGoesOutWhenEnclosedOrNearWater)
{
    struct Case {
        const char* name;
        uint32_t around;
        bool waterBelowBeside;
        bool goesOut;
    } cases[] = {{"enclosed in stone", kStone, false, true},
                 {"in the open beside water", kAir, true, true},
                 {"in the open", kAir, false, false}};
    // With both chances at 0 the level cannot move by luck, so a fire that goes out does so
    // because of its surroundings.
    info(kWood).fireExtinguishChance = 0.0f;
    info(kWood).fireGrowChance = 0.0f;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fill(k.around);
        put(p, burning(5));
        if (k.waterBelowBeside)
            put(at3(1, -1, 0), stillWater());
        const R r = run(burnable.get(), p);
        // The block above (not burnable, not burning) is flagged in each case.
        EXPECT_TRUE(has(at(at3(0, 1, 0)), kSlowUpdate));
        // The returned flags are the same in both outcomes. What tells them apart is the level, 0
        // or still 5, and the dropped slow flag.
        if (k.goesOut) {
            EXPECT_EQ(fireLevel(at(p)), 0u);
            EXPECT_FALSE(has(at(p), kSlowUpdate));
            EXPECT_EQ(r, result({kChanged, kNeighbours, kRecalc}));
        } else {
            EXPECT_EQ(fireLevel(at(p)), 5u);
            EXPECT_EQ(r, result({kChanged, kNeighbours, kRecalc}));
        }
    }
}

TEST_F(Rules, FireBurningPastFifteenLeavesAirAndIgnitesAroundButNotAbove)
{
    certainGrowth();
    fill(kWood);
    // Level 15 is the last one a cell can hold; certain growth pushes it past that, and the cell
    // is reset to default data instead of storing 16.
    put(p, burning(15));
    // Leaves p open on one side. Air also does not end its column, unlike water in the ignition
    // test further down: the wood above it at (1, 1, 0) and below it at (1, -1, 0) is lit.
    put(at3(1, 0, 0), block(kAir));
    const R r = run(burnable.get(), p);
    EXPECT_EQ(r, result({kChanged, kNeighbours, kFull}));
    EXPECT_EQ(at(p), TOstrelData());
    // Directly above: flagged, not lit.
    EXPECT_EQ(fireLevel(at(at3(0, 1, 0))), 0u);
    EXPECT_TRUE(has(at(at3(0, 1, 0)), kSlowUpdate));
    for (const CIVector3& lit : {at3(0, -1, 0), at3(-1, 1, 0), at3(-1, -1, 1), at3(1, 1, 0), at3(1, -1, 0),
                                 at3(0, 1, 1), at3(1, 0, -1)}) {
        SCOPED_TRACE(testing::Message() << lit.x << "," << lit.y << "," << lit.z);
        EXPECT_EQ(fireLevel(at(lit)), 1u);
        EXPECT_TRUE(has(at(lit), kSlowUpdate));
    }
    // Ignition reaches one cell up or down, so wood two cells away stays unlit.
    EXPECT_EQ(fireLevel(at(at3(0, 2, 0))), 0u);
    EXPECT_EQ(fireLevel(at(at3(0, -2, 0))), 0u);
}

TEST_F(Rules, HeatRisesAboveABurningCellLosingHeatLossPerCell)
{
    fill(kAir);
    put(CIVector3(5, 1, 5), burning(5));
    // This is the one cell that starts with the slow flag. Those above it can run only after the
    // rule has flagged them from below, so going upwards in y lets the heat climb.
    put(CIVector3(5, 2, 5), block(kAir, kSlowUpdate));
    for (int round = 0; round < 3; ++round)
        for (int y = 2; y <= 7; ++y)
            run(burnable.get(), CIVector3(5, y, 5));
    // The cell right above the fire gets the full 15 whatever the fire's own level. Each further
    // cell loses 4: 15, 11, 7, 3. Another 4 off 3 would be negative, so the level stops at 0 and
    // both flags are gone there.
    const uint32_t expected[] = {15, 11, 7, 3, 0, 0};
    for (int y = 2; y <= 7; ++y) {
        SCOPED_TRACE(y);
        const TOstrelData& c = at(CIVector3(5, y, 5));
        EXPECT_EQ(fireLevel(c), expected[y - 2]);
        EXPECT_EQ(has(c, kHeated), expected[y - 2] > 0);
        EXPECT_EQ(has(c, kSlowUpdate), expected[y - 2] > 0);
    }
    EXPECT_EQ(fireLevel(at(CIVector3(5, 1, 5))), 5u) << "the burning cell itself did not run";
}

TEST_F(Rules, ABlockThatSmeltsTurnsIntoItsSmeltTypeInHeat)
{
    for (float chance : {1.0f, 0.0f}) {
        SCOPED_TRACE(chance);
        info(kOre).smeltChance = chance;
        fill(kAir);
        put(at3(0, -1, 0), burning(5));
        TOstrelData ore = block(kOre, kSlowUpdate | kHeated);
        // Starting at 7 makes the 15 below meaningful: the level is replaced by the heat of the
        // burning cell, and it survives the change of type when the ore smelts.
        setFireLevel(ore, 7);
        put(p, ore);
        run(burnable.get(), p);
        EXPECT_EQ(at(p).getType(), chance > 0 ? kStone : kOre);
        EXPECT_EQ(fireLevel(at(p)), 15u) << "heat from the burning cell below";
    }
}

TEST_F(Rules, SpreadingFireTellsTheListenerAndLightsOnlyExposedCellsInsideTheBox)
{
    certainGrowth();
    scenetest::RecordingBurnListener recorder;
    // p is exposed through one air cell; the wood at (-1, -1, 0) is not.
    fill(kStone);
    put(p, burning(5));
    put(at3(1, 1, 0), block(kAir));
    // Exposure looks one cell around. This wood sits at x = -1 while the air and the placeholder
    // are at x = 1, so neither touches it. The wood at (0, 1, 1) does touch the air cell and
    // catches fire.
    put(at3(-1, -1, 0), block(kWood));
    put(at3(1, 0, 0), block(kPlaceholder));
    put(at3(0, 1, 1), block(kWood));

    // Without a listener the placeholder is left alone.
    R r = run(burnable.get(), p);
    EXPECT_EQ(fireLevel(at(p)), 6u);
    EXPECT_EQ(at(at3(1, 0, 0)), block(kPlaceholder));
    EXPECT_EQ(fireLevel(at(at3(-1, -1, 0))), 0u) << "enclosed and inside the box";
    EXPECT_EQ(fireLevel(at(at3(0, 1, 1))), 1u) << "beside the air cell";
    EXPECT_EQ(r, result({kChanged, kNeighbours, kRecalc}));

    listener = &recorder;
    // The first run changed the live cells, so the second needs a new snapshot to start from them.
    takeSnapshot();
    TOstrelUpdateContext ctx = context(p, 1);
    // The box now starts at p, which puts (-1, -1, 0) below its lower corner. That wood is still
    // enclosed, but the exposure test is applied inside the box only, so this time it is lit.
    ctx.box = CIntBox(p, at3(1, 1, 1));
    burnable->updateVoxel(ctx);
    ASSERT_EQ(recorder.burning.size(), 1u);
    EXPECT_EQ(recorder.burning[0], at3(1, 0, 0));
    EXPECT_EQ(fireLevel(at(at3(-1, -1, 0))), 1u) << "outside the box it is lit without the test";
}

TEST_F(Rules, FireThatDoesNotSpreadOnlyGrows)
{
    certainGrowth();
    info(kWood).fireSpreads = 0;
    fill(kAir);
    put(p, burning(3));
    // This wood stands in open air beside the fire and would be a candidate for ignition; the
    // switched off spreading is what keeps it at 0.
    put(at3(-1, 0, 0), block(kWood));
    const R r = run(burnable.get(), p);
    EXPECT_EQ(fireLevel(at(p)), 4u);
    EXPECT_EQ(fireLevel(at(at3(-1, 0, 0))), 0u);
    EXPECT_EQ(r, result({kChanged, kNeighbours, kRecalc}));
}

TEST_F(Rules, ExposureAndIgnitionLookAtTheirCellsOnly)
{
    fill(kStone);
    put(p, block(kWood));
    // Exposure and ignition are called directly on the live array here, so no snapshot is taken.
    // Each put changes one condition and the next check shows its effect.
    EXPECT_FALSE(isExposedToAir(controller.get(), live.get(), p));
    put(at3(0, 1, 0), block(kAir));
    EXPECT_FALSE(isExposedToAir(controller.get(), live.get(), p)) << "straight above is not looked at";
    // A placeholder counts as open space, and a corner cell is enough.
    put(at3(1, 1, 1), block(kPlaceholder));
    EXPECT_TRUE(isExposedToAir(controller.get(), live.get(), p));
    // One water cell among the neighbours overrules the opening found before.
    put(at3(-1, -1, -1), stillWater());
    EXPECT_FALSE(isExposedToAir(controller.get(), live.get(), p));
    EXPECT_FALSE(isExposedToAir(controller.get(), live.get(), at3(1, 0, 0))) << "stone does not burn";

    // Water ends a column of the ignition.
    fill(kWood);
    put(at3(1, 0, 0), stillWater());
    igniteNeighbours(controller.get(), live.get(), p);
    // Lit below the water but not above it: the column is walked upwards and stops at the water
    // cell.
    EXPECT_EQ(fireLevel(at(at3(1, -1, 0))), 1u);
    EXPECT_EQ(fireLevel(at(at3(1, 1, 0))), 0u);
    EXPECT_EQ(fireLevel(at(at3(0, -1, 0))), 1u);
    // Neither the centre nor the cell straight above it is lit, although both are wood.
    EXPECT_EQ(fireLevel(at(p)), 0u);
    EXPECT_EQ(fireLevel(at(at3(0, 1, 0))), 0u);
    // Cells outside the array are skipped.
    igniteNeighbours(controller.get(), live.get(), CIVector3(0, 0, 0));
    EXPECT_FALSE(isExposedToAir(controller.get(), live.get(), CIVector3(-4, 0, 0)));
}

TEST_F(Rules, IgnitionNeedsABurnableCellWithAirAndNoWaterAround)
{
    // Unlike the exposure test, the cell straight above counts and water in
    // the cell itself forbids it.
    fill(kStone);
    put(p, block(kWood));
    EXPECT_FALSE(canIgniteVoxel(controller.get(), live.get(), p)) << "enclosed";
    put(at3(0, 1, 0), block(kAir));
    EXPECT_TRUE(canIgniteVoxel(controller.get(), live.get(), p)) << "air straight above";
    // Closing the top again leaves the placeholder at the corner as the single opening for the
    // next check.
    put(at3(0, 1, 0), block(kStone));
    put(at3(-1, 1, 1), block(kPlaceholder));
    EXPECT_TRUE(canIgniteVoxel(controller.get(), live.get(), p)) << "a placeholder at a corner";
    put(at3(1, -1, -1), stillWater());
    EXPECT_FALSE(canIgniteVoxel(controller.get(), live.get(), p)) << "water at the opposite corner";
    // The corner water is removed first, so that the refusal below comes from the water inside the
    // cell.
    put(at3(1, -1, -1), block(kStone));
    TOstrelData wet = block(kWood);
    wet.setWaterAmount(3);
    put(p, wet);
    EXPECT_FALSE(canIgniteVoxel(controller.get(), live.get(), p)) << "water in the cell itself";
    put(at3(1, 0, 0), block(kAir));
    EXPECT_FALSE(canIgniteVoxel(controller.get(), live.get(), at3(-1, 0, 0))) << "stone does not burn";
    EXPECT_FALSE(canIgniteVoxel(nullptr, live.get(), p));
    EXPECT_FALSE(canIgniteVoxel(controller.get(), live.get(), CIVector3(-4, 0, 0))) << "outside the array";
}

// --- dirt and grass

TEST_F(Rules, DirtKeepsItsCellScheduledOnEvenPasses)
{
    fill(kAir);
    put(p, block(kDirt));
    // Pass 2 is even: the cell gains the slow flag it did not have, and no grass appears although
    // the space above is open.
    const R r = run(dirt.get(), p, 2);
    EXPECT_EQ(r, result({kChanged, kRecalc}));
    EXPECT_TRUE(has(at(p), kSlowUpdate));
    EXPECT_EQ(at(p).getPlantType(), 0u);
}

TEST_F(Rules, GrassGrowsBelowOpenSpaceWithAQuarterChancePerOddPass)
{
    fill(kAir);
    int grass = 0;
    const int trials = 4000;
    for (int i = 0; i < trials; ++i) {
        // The dirt is put back for every trial, because a cell that grew grass has lost its flag
        // and would not give an independent draw.
        put(p, block(kDirt, kSlowUpdate));
        EXPECT_EQ(run(dirt.get(), p, 1), result({kChanged, kRecalc}));
        if (at(p).getPlantType() == 1) {
            ++grass;
            // Grown grass has nothing left to wait for and drops the flag; bare dirt keeps it and
            // gets another chance later.
            EXPECT_FALSE(has(at(p), kSlowUpdate));
        } else {
            EXPECT_TRUE(has(at(p), kSlowUpdate));
        }
    }
    // With 4000 trials the standard deviation of the share is about 0.007, so a margin of 0.03 is
    // more than four deviations wide.
    EXPECT_NEAR(double(grass) / trials, 0.25, 0.03);
}

TEST_F(Rules, CoveredGrassDiesAndCoveredDirtStopsWaiting)
{
    struct Case {
        uint32_t above;
        uint32_t plant;
        uint32_t plantAfter;
    } cases[] = {{kStone, 1, 0}, {kAir, 1, 1}, {kStone, 0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "above " << k.above << " plant " << k.plant);
        fill(kAir);
        TOstrelData d = block(kDirt, kSlowUpdate);
        d.setPlantType(k.plant);
        put(p, d);
        put(at3(0, 1, 0), block(k.above));
        // Pass 3 is odd, the kind in which dirt acts on its cover. All three cases end without the
        // slow flag: the grass has died, is settled, or cannot grow under stone.
        run(dirt.get(), p, 3);
        EXPECT_EQ(at(p).getPlantType(), k.plantAfter);
        EXPECT_FALSE(has(at(p), kSlowUpdate));
    }
}

// --- wood and tree support

TEST_F(Rules, WoodStaysOnTreeCellsOrItsGroundAndFallsOtherwise)
{
    struct Case {
        const char* name;
        uint32_t below;
        bool belowChecked;
        bool sandGround;
        int pass;
        bool stays;
    } cases[] = {{"on wood", kWood, false, false, 0, true},
                 {"on a leaf", kLeaf, false, false, 0, true},
                 {"on dirt", kDirt, false, false, 0, true},
                 {"on sand", kSand, false, false, 0, false},
                 {"on sand as a palm", kSand, false, true, 0, true},
                 {"on wood that is itself checked", kWood, true, false, 0, false},
                 {"on air", kAir, false, false, 0, false},
                 {"on air in an odd pass", kAir, false, false, 1, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The same wood object serves all cases, so the setting is written each time; otherwise
        // the palm case would carry over to the ones after it.
        wood->setSandGround(k.sandGround);
        fill(kAir);
        put(p, block(kWood, kSupportCheck | kSlowUpdate));
        // A supporting block that is itself waiting for its check does not count as support.
        // Otherwise two unsupported pieces could hold each other up.
        put(at3(0, -1, 0), block(k.below, k.belowChecked ? kSupportCheck : 0));
        put(at3(1, 0, 0), block(kWood));
        put(at3(0, 1, -1), block(kLeaf));
        put(at3(1, -1, 0), block(kWood));
        const R r = run(wood.get(), p, k.pass);
        if (k.stays) {
            EXPECT_EQ(at(p).getType(), kWood);
            // In an odd pass the support is not judged, so even wood over air stays and its flags
            // are not compared.
            if (k.pass == 0) {
                EXPECT_FALSE(has(at(p), kSupportCheck | kSlowUpdate));
                EXPECT_TRUE(r.cellChanged);
            }
            EXPECT_FALSE(has(at(at3(1, 0, 0)), kSupportCheck));
        } else {
            EXPECT_EQ(at(p), TOstrelData());
            EXPECT_EQ(r, result({kChanged, kNeighbours, kFull}));
            // A falling piece hands the check to wood and leaves beside and above it, so the rest
            // of an unsupported tree follows in later runs.
            EXPECT_TRUE(has(at(at3(1, 0, 0)), kSupportCheck | kSlowUpdate));
            EXPECT_TRUE(has(at(at3(0, 1, -1)), kSupportCheck | kSlowUpdate));
            EXPECT_FALSE(has(at(at3(1, -1, 0)), kSupportCheck)) << "the check climbs up and out only";
        }
    }
    EXPECT_FALSE(COstrelWoodInfo(controller.get()).getSandGround());
}

// --- water

class Water : public Rules {
protected:
    void SetUp() override
    {
        Rules::SetUp();
        // Air everywhere with a stone floor at y = 4, so water in the layer of p, at y = 5, rests
        // on ground and spreads sideways instead of falling.
        fill(kAir);
        for (int x = 0; x < 10; ++x)
            for (int z = 0; z < 10; ++z)
                put(CIVector3(x, 4, z), block(kStone));
    }
    // The cell gets the fast flag, then the water rule runs on it.
    R flow(const CIVector3& c)
    {
        // Written to the live cell before the run, since the rule looks for the flag in the
        // snapshot.
        at(c).m_data[0] |= kFastUpdate;
        return run(water.get(), c);
    }
};

TEST_F(Water, AnAirCellBesideStillWaterOnGroundGetsTwelveFlowingAway)
{
    put(at3(1, 0, 0), stillWater());
    const R r = flow(p);
    EXPECT_EQ(r, result({kChanged, kNeighbours, kWater}));
    const TOstrelData& c = at(p);
    EXPECT_EQ(c.getWaterType(), 1u);
    // Still water feeds a side cell as 15, and one step over ground costs 3, which gives 12.
    EXPECT_EQ(c.getWaterAmount(), 12u);
    EXPECT_EQ(c.getWaterOutputDir(), 4u) << "towards -x, away from the source";
    EXPECT_EQ(c.getWaterInputDir(), 0u);
    // The level is the height of the source, and it is passed along with the flow. Here the source
    // stands at the same height as the cell.
    EXPECT_EQ(waterSourceLevel(c), uint32_t(p.y));
    EXPECT_TRUE(has(c, kFastUpdate)) << "woken again with its neighbours";
    // The open cells around were scheduled; stone below was not.
    EXPECT_TRUE(fastSet.find(at3(-1, 0, 0)));
    EXPECT_TRUE(has(at(at3(-1, 0, 0)), kFastUpdate));
    EXPECT_TRUE(fastSet.find(p));
    EXPECT_FALSE(fastSet.find(at3(0, -1, 0)));
    EXPECT_FALSE(has(at(at3(0, -1, 0)), kFastUpdate));
}

TEST_F(Water, ARowOverGroundLosesThreePerCellUntilDry)
{
    put(CIVector3(8, 5, 5), stillWater());
    // From 15 at the source the cells at x = 7, 6, 5, 4 get 12, 9, 6, 3, and x = 3 ends dry.
    // Running away from the source matters: a cell visited before its feeding neighbour would find
    // no water there.
    const uint32_t expected[] = {12, 9, 6, 3, 0, 0};
    for (int x = 7; x >= 2; --x) {
        SCOPED_TRACE(x);
        const R r = flow(CIVector3(x, 5, 5));
        EXPECT_EQ(at(CIVector3(x, 5, 5)).getWaterAmount(), expected[7 - x]);
        // The first dry cell takes the flow direction once, then it is still.
        EXPECT_EQ(r.neighboursChanged, x >= 3);
    }
}

TEST_F(Water, ADryCellBelowWaterNoSideFeedsGetsFallingWater)
{
    struct Case {
        const char* name;
        TOstrelData above;
        uint32_t amount;
        uint32_t level;
    } cases[] = {{"below still water", stillWater(), 15, 6}, {"below flowing water", flowing(5, 9, 2), 6, 9}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        put(p, block(kAir));
        put(at3(0, 1, 0), k.above);
        flow(p);
        EXPECT_EQ(at(p).getWaterType(), 1u);
        EXPECT_EQ(at(p).getWaterAmount(), k.amount);
        EXPECT_EQ(at(p).getWaterOutputDir(), 8u);
        EXPECT_EQ(waterSourceLevel(at(p)), k.level);
    }
}

TEST_F(Water, AWaterCellThatEndsAsItsSnapshotWakesNobody)
{
    put(at3(1, 0, 0), stillWater());
    // Exactly what the rule works out for a cell beside this source: amount 12, level 5, direction
    // 4, away from +x. The run therefore ends where it began, and the neighbour flag stays unset.
    TOstrelData settled = flowing(12, 5, 4);
    settled.m_data[0] |= kFastUpdate;
    put(p, settled);
    fastSet.add(p, 0);
    const R r = flow(p);
    EXPECT_EQ(r, result({kChanged, kWater}));
    EXPECT_EQ(at(p), settled) << "kept its fast flag: it is in the list";
    // The cell was already in the set, and the run adds neither a second entry nor a neighbour.
    EXPECT_EQ(fastSet.getCount(), 1);
    EXPECT_FALSE(has(at(at3(-1, 0, 0)), kFastUpdate));
}

TEST_F(Water, OnlyCellsWithTheFastFlagAndRoomForWaterRun)
{
    put(at3(1, 0, 0), stillWater());
    EXPECT_FALSE(run(water.get(), p).any()) << "no fast flag in the snapshot";
    put(p, block(kStone, kFastUpdate));
    // Dropping the flag is itself a change to the cell, hence the two flags, but the neighbours
    // are left out because no water moved.
    EXPECT_EQ(run(water.get(), p), result({kChanged, kWater}));
    EXPECT_EQ(at(p), block(kStone)) << "flag dropped, nothing else";
    TOstrelData still = stillWater();
    still.m_data[0] |= kFastUpdate;
    put(p, still);
    EXPECT_EQ(run(water.get(), p), result({kChanged, kWater}));
    EXPECT_EQ(at(p), stillWater());
}

TEST_F(Water, AChangedFlowWakesAlongItsOldDirectionToo)
{
    // Flowing water without a source dries up; its old flow pointed to +x,
    // where stone stands, which only the wake along the direction reaches.
    put(p, flowing(5, 5, 0));
    // Stone on both sides makes the difference visible: it is not woken as an open cell, so the
    // flag on the +x stone can come only from the old direction 0, while the -x stone stays
    // unflagged.
    put(at3(1, 0, 0), block(kStone));
    put(at3(-1, 0, 0), block(kStone));
    const R r = flow(p);
    EXPECT_EQ(r, result({kChanged, kNeighbours, kWater}));
    EXPECT_EQ(at(p).getWaterAmount(), 0u);
    EXPECT_TRUE(has(at(at3(1, 0, 0)), kFastUpdate));
    EXPECT_FALSE(has(at(at3(-1, 0, 0)), kFastUpdate));
    EXPECT_TRUE(fastSet.find(at3(0, 1, 0))) << "and the cell above";
}

// --- the plant search, the climate range and the shading

TEST_F(Rules, APlantNearbyIsFoundWithinTheRadiusButNotInTheCentre)
{
    fill(kAir);
    put(p, block(kPlant));
    takeSnapshot();
    TOstrelUpdateContext ctx = context(p, 0);
    EXPECT_FALSE(isPlantNearby(ctx, 3));
    // Offset (2, 0, -1) from p: outside a radius of 1, inside a radius of 2. The context made
    // earlier is used again and sees the snapshot taken after this put.
    put(CIVector3(7, 5, 4), block(kPlant));
    takeSnapshot();
    EXPECT_FALSE(isPlantNearby(ctx, 1));
    EXPECT_TRUE(isPlantNearby(ctx, 2));
    ctx.position = CIVector3(9, 9, 9);
    EXPECT_TRUE(isPlantNearby(ctx, 100)) << "clipped to the snapshot";
}

TEST(ClimateRange, IsCertainInsideItsFullRangeAndZeroOutside)
{
    qelSrand(7);
    // The chance is 0 below 10, certain from 10 to 20, and falls to 0 at 30. Equal first and
    // second values give a hard lower edge, so 9.99 fails and 10 passes.
    const TOstrelClimateRange hard(10.0f, 10.0f, 20.0f, 30.0f);
    for (float v : {-5.0f, 9.99f, 10.0f})
        EXPECT_EQ(hard.test(v), v >= 10.0f) << v;
    EXPECT_TRUE(hard.test(20.0f));
    EXPECT_FALSE(hard.test(30.0f));
    EXPECT_FALSE(TOstrelClimateRange().test(1.0f));
    EXPECT_TRUE(TOstrelClimateRange().test(0.0f));
    // Halfway down the soft side: about every second value passes.
    int passed = 0;
    for (int i = 0; i < 2000; ++i)
        passed += hard.test(25.0f) ? 1 : 0;
    // At 25 the chance is (30 - 25) / (30 - 20) = 0.5. For 2000 draws the deviation is about
    // 0.011, well within the margin of 0.05.
    EXPECT_NEAR(passed / 2000.0, 0.5, 0.05);
    // The full range draws no number.
    qelSrand(7);
    // Remembers the first number after the seed. If either test below drew one, the sequence would
    // have moved on and the last comparison would fail; 40 shows that a value outside the range
    // draws nothing either.
    const int first = qelRand();
    qelSrand(7);
    hard.test(15.0f);
    hard.test(40.0f);
    EXPECT_EQ(qelRand(), first);
}

TEST(PaintContext, ShadesTheThirdColourByteAlongTheDirectionAndByDistance)
{
    COstrelPaintPolygon polygon;
    const int heights[4] = {0, 512, 1024, 4096};
    for (int i = 0; i < 4; ++i) {
        polygon.vertex[i].y = heights[i];
        polygon.vertex[i].colour = 0x11223344u;
    }
    TOstrelPaintContext ctx;
    ctx.shadePolygon(polygon);
    // The shade falls from 1 at height 0 to 0 at 1024 and stays 0 beyond. Halfway, 0.5 * 255 =
    // 127.5 is cut to 127.
    const uint32_t along[4] = {255, 127, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ((polygon.vertex[i].colour >> 16) & 0xFF, along[i]) << i;
        EXPECT_EQ(polygon.vertex[i].colour & 0xFF00FFFFu, 0x11003344u) << "the other bytes stay";
    }
    // A scale of 2 stretches the fade to 2048: at 512 the shade is 0.75, and 191.25 becomes 191.
    // The byte is overwritten, not multiplied, as vertex 2 rises from 0 back to 127.
    ctx.partScale = 2.0f;
    ctx.shadePolygonByDistance(polygon);
    const uint32_t near[4] = {255, 191, 127, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((polygon.vertex[i].colour >> 16) & 0xFF, near[i]) << i;
    // A distance scale of 0 and shades outside 0..1 stay in the byte.
    ctx.partScale = 0.0f;
    // Out of range on purpose: 3 is held at 1 and gives 255 for distance 0, and -1 is held at 0
    // for the vertex at 512, so nothing spills into the other colour bytes.
    ctx.shadeLow = -1.0f;
    ctx.shadeHigh = 3.0f;
    ctx.shadePolygonByDistance(polygon);
    EXPECT_EQ((polygon.vertex[0].colour >> 16) & 0xFF, 255u);
    EXPECT_EQ((polygon.vertex[1].colour >> 16) & 0xFF, 0u);
}

TEST_F(Rules, NodeTypesAskForTheSnapshotAndKeepTheirBaseRules)
{
    for (COstrelNodeInfo* n : std::vector<COstrelNodeInfo*>{burnable.get(), dirt.get(), wood.get(), water.get()})
        EXPECT_TRUE(n->getTypeFlagA());
    qel_refptr<COstrelGridInfo> grid = new COstrelGridInfo(controller.get(), 7);
    EXPECT_EQ(grid->getValue(), 7);
    // A node type built on the wood type (as the leaves are) runs its rule.
    qel_refptr<COstrelNodeInfo> leaf = new COstrelNodeInfo(controller.get());
    ASSERT_TRUE(leaf->setBaseNodeInfo(wood.get()));
    fill(kAir);
    // A leaf over air with its check pending, run in even pass 0. The plain node type has the wood
    // rule as its base, and that rule empties the cell.
    put(p, block(kLeaf, kSupportCheck | kSlowUpdate));
    run(leaf.get(), p, 0);
    EXPECT_EQ(at(p), TOstrelData());
}

} // namespace

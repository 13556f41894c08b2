// Plant life cycles: the two phase builders and the seed descriptions, the
// 37 cycles of the game in their order with their phases, pick-ups and
// saplings, the node types their phases draw with (growth settings by
// kind, material 255 registered as the leaves), and growth from seed to
// plant with the seeded generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/blocks/BlockCatalogue.h"
#include "core/RefPtr.h"
#include "plant/PlantCycles.h"
#include "plant/PlantLifeCycle.h"
#include "support/GameFixture.h"
#include "text/TextConvert.h"
#include "voxel/generate/population/EntityPostGenerator.h"
#include "voxel/generate/population/Trees.h"
#include "voxel/types/SmallPlant.h"
#include "voxeltool/VoxelBlock.h"
#include "voxeltool/VoxelBlockDescription.h"

namespace {

using namespace QelGame;

// Builds plant cycles and reads their phases back. BareCycle drives the phase builders with block
// types chosen by the test, while PlantCyclesTest lets the game server create its list and finds
// cycles by index or name. A phase carries its block type, its pick-ups and the type it grows
// into, and createPlantInfo() turns it into the node that grows and is drawn. Phases are addressed
// by index, so their order within a cycle matters: plants list the mature phase first and the seed
// last, trees start with the sapling. Names are compared as UTF-8 text.
std::string text(const CQelString& s) { return toUtf8(s); }

// A cycle without a look of its own, to drive the builders.
class BareCycle : public PlantLifeCycle {
public:
    // The builder tests look at phases alone and ask for no node, so null is enough.
    CSmallPlantInfo* createPlantInfo(COstrelController*, PlantOneLifeCycle*) override { return nullptr; }
};

CVoxelBlockDescription* described(const char16_t* name)
{
    // A new description has no counted reference: a refptr and one phase together make 2 further
    // down. The result therefore has to go to something that holds it.
    auto* d = new CVoxelBlockDescription();
    d->setName(CQelString(name));
    // Name and item name start out equal, so the different suffixes the seed helpers append to
    // them can be told apart.
    d->setItemName(CQelString(name));
    d->setWeight(2.0f);
    return d;
}

TEST(PlantPhaseBuilders, PlantPhasesAreMatureThenSeedAndDropTheirPlantOnlyWhenAsked)
{
    for (bool drops : {false, true}) {
        qel_refptr<BareCycle> cycle(new BareCycle());
        // Plant type 71, seed type 72, 2 to 4 seeds. The two descriptions are separate objects
        // because makeSeedDescription() renames the one it is given; a shared one would rename the
        // plant as well.
        cycle->addPlantPhases(71, 72, 2, 4, described(u"BoneCorn"), makeSeedDescription(described(u"BoneCorn")),
                              drops);
        ASSERT_EQ(cycle->getPhaseCount(), 2);
        PlantOneLifeCycle* plant = cycle->getPhase(0);
        PlantOneLifeCycle* seed = cycle->getPhase(1);
        EXPECT_EQ(plant->getKind(), ppMaturePlant);
        EXPECT_EQ(plant->getBlockType(), 71);
        EXPECT_FALSE(plant->getGrows());
        EXPECT_TRUE(plant->getDeleteOnPickUp());
        // After type 0 with the delete flag means that nothing takes the plant's place. A
        // seed-bearing plant names its young type here instead.
        EXPECT_EQ(plant->getAfterPickUpType(), 0);
        // The seeds are pick-up 0 in both cases; the plant itself follows as pick-up 1 only when
        // it was asked for. Code that reads the seeds by index depends on this.
        ASSERT_EQ(plant->getPickUpCount(), drops ? 2 : 1);
        EXPECT_EQ(plant->getPickUp(0)->getBlockType(), 72);
        EXPECT_EQ(plant->getPickUp(0)->getMinCount(), 2);
        EXPECT_EQ(plant->getPickUp(0)->getMaxCount(), 4);
        EXPECT_FLOAT_EQ(plant->getPickUp(0)->getProbability(), 1.0f);
        if (drops) {
            EXPECT_EQ(plant->getPickUp(1)->getBlockType(), 71);
            EXPECT_EQ(plant->getPickUp(1)->getMinCount(), 1);
            EXPECT_EQ(plant->getPickUp(1)->getMaxCount(), 1);
        }
        EXPECT_EQ(seed->getKind(), ppGrowthPeriod);
        EXPECT_EQ(seed->getBlockType(), 72);
        EXPECT_TRUE(seed->getGrows());
        // This closes the circle: the plant 71 drops seed 72, and seed 72 grows into 71.
        EXPECT_EQ(seed->getGrowsIntoType(), 71);
        EXPECT_EQ(seed->getPickUpCount(), 0);
        EXPECT_EQ(text(seed->getDescription()->getName()), "BoneCornSeed");
    }
}

TEST(PlantPhaseBuilders, SeedBearingPhasesRipenAndTurnBackIntoTheYoungPlantWhenHarvested)
{
    qel_refptr<BareCycle> cycle(new BareCycle());
    // The types come in the order young, seed, ripe, like the descriptions Y, S and R. The seed
    // grows into 10, 10 ripens into 12, and harvesting 12 leaves 10 again.
    cycle->addSeedBearingPhases(10, 11, 12, 3, 5, described(u"Y"), described(u"S"), described(u"R"));
    ASSERT_EQ(cycle->getPhaseCount(), 3);
    PlantOneLifeCycle* young = cycle->getPhase(0);
    PlantOneLifeCycle* ripe = cycle->getPhase(1);
    PlantOneLifeCycle* seed = cycle->getPhase(2);
    EXPECT_EQ(young->getKind(), ppMaturePlant);
    // The young plant has the mature kind and still grows, unlike the plant of a two-phase cycle.
    // The kind alone therefore does not tell whether a phase grows.
    EXPECT_TRUE(young->getGrows());
    EXPECT_EQ(young->getGrowsIntoType(), 12);
    EXPECT_EQ(young->getAfterPickUpType(), 0);
    ASSERT_EQ(young->getPickUpCount(), 1);
    EXPECT_EQ(young->getPickUp(0)->getMaxCount(), 1);
    EXPECT_EQ(ripe->getKind(), ppMatureWithSeeds);
    EXPECT_FALSE(ripe->getGrows());
    // The delete flag is set here too, but with after type 10 the harvest puts the young plant
    // back, so the next crop needs no new seed.
    EXPECT_EQ(ripe->getAfterPickUpType(), 10);
    EXPECT_TRUE(ripe->getDeleteOnPickUp());
    ASSERT_EQ(ripe->getPickUpCount(), 1);
    EXPECT_EQ(ripe->getPickUp(0)->getMinCount(), 3);
    EXPECT_EQ(ripe->getPickUp(0)->getMaxCount(), 5);
    EXPECT_EQ(seed->getKind(), ppGrowthPeriod);
    EXPECT_EQ(seed->getGrowsIntoType(), 10);
}

TEST(PlantPhaseBuilders, SeedDescriptionsAppendTheirSuffixAndMakeASmallLightBlock)
{
    qel_refptr<CVoxelBlockDescription> d(described(u"BoneCorn"));
    // The description is changed in place and the same pointer comes back. Two calls therefore add
    // up: BoneCorn becomes BoneCornSeed and then BoneCornSeedSeed.
    EXPECT_EQ(makeSeedDescription(makeSeedDescription(d.get())), d.get());
    EXPECT_EQ(text(d->getName()), "BoneCornSeedSeed");
    EXPECT_EQ(text(d->getItemName()), "BoneCorn Seed Seed");
    EXPECT_FLOAT_EQ(d->getWeight(), 0.01f);
    EXPECT_FALSE(d->getTotalFilled());

    qel_refptr<CVoxelBlockDescription> ripe(described(u"VinePlant"));
    makeSeedBearingDescription(ripe.get());
    EXPECT_EQ(text(ripe->getName()), "VinePlantFinishWithSeed");
    EXPECT_EQ(text(ripe->getItemName()), "VinePlant Plant with Seeds");
    // The seed-bearing form changes just the names: the weight of 2 and the filled flag stay,
    // while a seed gets 0.01 and is not filled.
    EXPECT_FLOAT_EQ(ripe->getWeight(), 2.0f);
    EXPECT_TRUE(ripe->getTotalFilled());
}

TEST(PlantPhaseBuilders, PhaseReferencesAreHeldAndReleasedWithTheCycle)
{
    qel_refptr<CVoxelBlockDescription> d(described(u"Fern"));
    qel_refptr<VoxelBlock_PickUp> pickUp(newPlantPickUp(1, 1, 1));
    {
        qel_refptr<BareCycle> cycle(new BareCycle());
        auto* phase = new PlantOneLifeCycle();
        // The cycle takes the new phase over and releases it at the end of this block, so the bare
        // pointer must not be used after it.
        cycle->addPhase(phase);
        phase->setDescription(d.get());
        phase->setDescription(d.get()); // the same again: one reference
        phase->addPickUp(pickUp.get());
        // One reference from the refptr here and one from the phase. Setting the same description
        // twice must not count twice, or 3 would show here and one would remain after the cycle is
        // gone.
        EXPECT_EQ(d->getRefCount(), 2);
        EXPECT_EQ(pickUp->getRefCount(), 2);
        EXPECT_EQ(cycle->indexOfPhase(phase), 0);
        EXPECT_EQ(cycle->indexOfPhase(nullptr), -1);
        // A phase without a material of its own registers with 86; a value that was set replaces
        // it.
        EXPECT_EQ(phase->getRegisteredMaterial(), 86);
        phase->setMaterial(189);
        EXPECT_EQ(phase->getRegisteredMaterial(), 189);
    }
    // Back to the refptr's own reference: the end of the cycle released the phase, and the phase
    // released its description and pick-up.
    EXPECT_EQ(d->getRefCount(), 1);
    EXPECT_EQ(pickUp->getRefCount(), 1);
}

// ---- the game's cycles

struct PlantCyclesTest : ::testing::Test, gametest::GameFixture {
    void SetUp() override { gameServer()->createPlantLifeCycles(); }
    // Asks the server on each call, so it follows the list when that is built again.
    PlantLifeCycle* cycle(int index) const { return gameServer()->getPlantLifeCycle(index); }
    PlantLifeCycle* cycleNamed(const char* name) const
    {
        // Returns the first match, or null when no cycle has the name.
        for (int i = 0; i < gameServer()->getPlantLifeCycleCount(); ++i)
            if (text(cycle(i)->getName()) == name)
                return cycle(i);
        return nullptr;
    }
};

TEST_F(PlantCyclesTest, ThirtySevenCyclesInTableOrderTheThirtiethEmpty)
{
    // The position in this list is the cycle's index. The empty entry holds place 29; without it
    // Cactus and the cycles after it would move down by one.
    const std::vector<std::string> names{
        "SimpleTree", "BoneCorn",       "Farberwaid",     "Cotton",         "Schlehdorn",     "VinePlant",
        "Fungus",     "HealPlant3",     "HealPlant2",     "HealPlant1",     "FernSun2",       "FernSun",
        "Fern2",      "Fern",           "LowWaterPlant",  "WaterPlant",     "ShrubBig",       "ShrubSmaller",
        "ShrubSmall", "Shrub",          "TropicalPlant1", "TropicalPlant2", "TropicalPlant3", "TropicalPlant4",
        "TropicalPlant5", "Flower",     "FlowerRed",      "FlowerYellow",   "FlowerHeal",     "",
        "Cactus",     "Fir",            "Oak",            "Beech",          "Savanna",        "PalmTree",
        "SmallPalmTree"};
    ASSERT_EQ(gameServer()->getPlantLifeCycleCount(), 37);
    for (int i = 0; i < 37; ++i) {
        EXPECT_EQ(text(cycle(i)->getName()), names[i]) << i;
        EXPECT_EQ(text(cycle(i)->getClassName()), "PlantLifeCycle") << i;
    }
    EXPECT_EQ(cycle(29)->getPhaseCount(), 0);
    // The empty cycle is still a flower, variant 4, but has no phases. Code that walks the cycles
    // must cope with a phase count of 0.
    EXPECT_EQ(dynamic_cast<FlowerLifeCycle*>(cycle(29))->getVariant(), 4);
    // Built again on the next world load: the list starts over.
    gameServer()->createPlantLifeCycles();
    // A second build that appended to the first would give 74.
    EXPECT_EQ(gameServer()->getPlantLifeCycleCount(), 37);
}

TEST_F(PlantCyclesTest, EveryPhaseHasADescriptionOfItsOwnAndUniqueBlockTypes)
{
    std::vector<CVoxelBlockDescription*> seen;
    std::vector<int> types;
    for (int i = 0; i < gameServer()->getPlantLifeCycleCount(); ++i)
        for (int p = 0; p < cycle(i)->getPhaseCount(); ++p) {
            PlantOneLifeCycle* phase = cycle(i)->getPhase(p);
            ASSERT_NE(phase->getDescription(), nullptr);
            // Counted before the phase is added to the list, so the expected number of earlier
            // uses is 0.
            EXPECT_EQ(std::count(seen.begin(), seen.end(), phase->getDescription()), 0);
            EXPECT_EQ(std::count(types.begin(), types.end(), phase->getBlockType()), 0) << phase->getBlockType();
            seen.push_back(phase->getDescription());
            types.push_back(phase->getBlockType());
        }
    // 68 types: 26 plants with two phases, vine and cotton with three, six trees with just a
    // sapling, and two palms with sapling and crown. With the empty cycle that makes the 37.
    EXPECT_EQ(types.size(), 2u * 26 + 3 * 2 + 6 + 2 * 2);
}

TEST_F(PlantCyclesTest, BoneCornAloneDoesNotDropItselfAndFlowersGiveTenToTwentySeeds)
{
    for (int i = 0; i < gameServer()->getPlantLifeCycleCount(); ++i) {
        PlantLifeCycle* c = cycle(i);
        // Leaves the plants with a mature phase and a seed. The kind is needed as well as the
        // count, because a palm also has two phases but starts with its sapling.
        if (c->getPhaseCount() != 2 || c->getPhase(0)->getKind() != ppMaturePlant)
            continue;
        const bool flower = dynamic_cast<FlowerLifeCycle*>(c) != nullptr;
        EXPECT_EQ(c->getPhase(0)->getPickUpCount(), text(c->getName()) == "BoneCorn" ? 1 : 2) << text(c->getName());
        EXPECT_EQ(c->getPhase(0)->getPickUp(0)->getMinCount(), flower ? 10 : 2);
        EXPECT_EQ(c->getPhase(0)->getPickUp(0)->getMaxCount(), flower ? 20 : 4);
    }
}

TEST_F(PlantCyclesTest, VineAndCottonHarvestsYieldSeedsAndCotton)
{
    for (const char* name : {"VinePlant", "Cotton"}) {
        PlantLifeCycle* c = cycleNamed(name);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->getPhaseCount(), 3);
        PlantOneLifeCycle* ripe = c->getPhase(1);
        // The builder gives a ripe phase one pick-up, its seeds. The second, block 168, is what
        // these two cycles add.
        ASSERT_EQ(ripe->getPickUpCount(), 2);
        EXPECT_EQ(ripe->getPickUp(1)->getBlockType(), 168);
        EXPECT_EQ(ripe->getPickUp(1)->getMinCount(), 4);
        EXPECT_EQ(ripe->getPickUp(1)->getMaxCount(), 8);
        EXPECT_EQ(ripe->getAfterPickUpType(), c->getPhase(0)->getBlockType());
        EXPECT_TRUE(text(ripe->getDescription()->getName()).ends_with("FinishWithSeed"));
    }
}

TEST_F(PlantCyclesTest, SaplingsAreNamedAfterTheirLeavesAndBuildTheServersTrees)
{
    struct Row {
        const char* cycle;
        const char* seedClass;
        // Compared by address: the sapling's generator has to refer to the server's own tree
        // object, not to an equal one.
        COstrelTreeEntity* tree;
        int value;
    };
    Server* s = gameServer();
    const Row rows[] = {{"SimpleTree", "LeafsSeed", s->getSimpleTree(), 1},
                        {"Cactus", "CactusSeed", s->getKaktus(), 1},
                        {"Fir", "LeafFirSeed", s->getFir(), 0},
                        {"Oak", "LeafOakSeed", s->getEiche(), 1},
                        {"Beech", "LeafBeechSeed", s->getBuche(), 1},
                        {"Savanna", "LeafSavannaSeed", s->getSavannaTree(), 1},
                        {"PalmTree", "LeafPalmTreeSeed", s->getPalmTree(), 1},
                        {"SmallPalmTree", "LeafSmallPalmTreeSeed", s->getSmallPalmTree(), 1}};
    for (const Row& row : rows) {
        PlantLifeCycle* c = cycleNamed(row.cycle);
        ASSERT_NE(c, nullptr) << row.cycle;
        PlantOneLifeCycle* sapling = c->getPhase(0);
        EXPECT_EQ(sapling->getKind(), ppGrowthPeriod);
        EXPECT_TRUE(sapling->getGrows());
        EXPECT_EQ(text(sapling->getDescription()->getName()), row.seedClass);
        auto* generator = dynamic_cast<CEntityPostGenerator*>(sapling->getGenerator());
        ASSERT_NE(generator, nullptr) << row.cycle;
        EXPECT_EQ(generator->getObject(), row.tree) << row.cycle;
        EXPECT_EQ(generator->getVariant(), row.value) << row.cycle;
    }
    // The palm crown: frond material, 3 to 8 palm seeds, removed when taken.
    PlantOneLifeCycle* crown = cycleNamed("PalmTree")->getPhase(1);
    EXPECT_EQ(crown->getKind(), ppCrown);
    // Three neighbouring numbers with different roles: the crown's block type is 191, it is drawn
    // with material 189, and taking it yields 190.
    EXPECT_EQ(crown->getBlockType(), 191);
    EXPECT_EQ(crown->getMaterial(), 189);
    EXPECT_FALSE(crown->getGrows());
    ASSERT_EQ(crown->getPickUpCount(), 1);
    EXPECT_EQ(crown->getPickUp(0)->getBlockType(), 190);
    EXPECT_EQ(crown->getPickUp(0)->getMinCount(), 3);
    EXPECT_EQ(crown->getPickUp(0)->getMaxCount(), 8);
}

// The growth settings of each cycle's phases: (kind, growing, period,
// chance, needs water).
TEST_F(PlantCyclesTest, NodeTypesGrowOnlyInTheirGrowingPhasesWithTheirIntervalAndChance)
{
    struct Row {
        const char* cycle;
        int period;
        float chance;
        bool water;
    };
    const Row rows[] = {{"Fern", 5, 0.85f, false},       {"Shrub", 5, 0.85f, false},
                        {"Flower", 5, 0.85f, false},     {"HealPlant1", 8, 0.85f, false},
                        {"HealPlant2", 12, 0.85f, false}, {"HealPlant3", 20, 0.85f, false},
                        {"WaterPlant", 5, 0.85f, true},  {"LowWaterPlant", 5, 0.85f, true},
                        {"SimpleTree", 5, 0.2f, false},  {"PalmTree", 5, 0.2f, false},
                        {"VinePlant", 5, 0.85f, false},  {"Cotton", 5, 0.85f, false}};
    for (const Row& row : rows) {
        PlantLifeCycle* c = cycleNamed(row.cycle);
        ASSERT_NE(c, nullptr);
        for (int p = 0; p < c->getPhaseCount(); ++p) {
            PlantOneLifeCycle* phase = c->getPhase(p);
            // The refptr owns the node that createPlantInfo() makes; these checks need no
            // controller, so null is passed.
            qel_refptr<CSmallPlantInfo> info(c->createPlantInfo(nullptr, phase));
            ASSERT_NE(info, nullptr) << row.cycle << " " << p;
            EXPECT_TRUE(info->getRandomRotation());
            EXPECT_GT(info->getChildrenCount(), 0);
            // Seeds and saplings grow, and so does a mature phase that has a next type. For
            // VinePlant that makes phase 0 (young) and phase 2 (seed) grow, but not phase 1
            // (ripe); for Fern just the seed.
            const bool grows = phase->getKind() == ppGrowthPeriod ||
                               (phase->getKind() == ppMaturePlant && phase->getGrows());
            EXPECT_EQ(info->getGrowing(), grows) << row.cycle << " " << p;
            EXPECT_EQ(info->getFullGrownMode(), 1); // left to the registration
            EXPECT_EQ(info->getStructure(), nullptr);
            if (!grows)
                continue;
            EXPECT_EQ(info->getGrowPeriod(), row.period) << row.cycle;
            EXPECT_FLOAT_EQ(info->getGrowChance(), row.chance) << row.cycle;
            // Level 10 is the number of successful tries. With period 5 and chance 0.85 that takes
            // about 10 * 5 / 0.85, or 59 passes.
            EXPECT_EQ(info->getMaxGrowLevel(), 10);
            EXPECT_EQ(info->getLiquidAbove(), row.water) << row.cycle;
        }
    }
}

TEST_F(PlantCyclesTest, PalmCrownsAreDrawnAsOneLargeFernRotation)
{
    qel_refptr<CSmallPlantInfo> info(cycleNamed("PalmTree")->createPlantInfo(nullptr, cycleNamed("PalmTree")->getPhase(1)));
    ASSERT_NE(info, nullptr);
    EXPECT_FLOAT_EQ(info->getParamA(), 0.25f);
    EXPECT_FALSE(info->getGrowing());
    // The node is nested: the plant holds a rotation, and the rotation holds the fern that carries
    // material and height.
    auto* rotation = dynamic_cast<CSmallPlantRotation*>(info->getChildren(0));
    ASSERT_NE(rotation, nullptr);
    auto* fern = dynamic_cast<CSmallPlantFern*>(rotation->getChildren(0));
    ASSERT_NE(fern, nullptr);
    EXPECT_EQ(fern->getMaterial(), 190);
    EXPECT_FLOAT_EQ(fern->getHeight(), 6.0f);
    EXPECT_TRUE(fern->getDistanceShading());
}

} // namespace

// The world population on a server with content over voxels: the
// population table in order with unique object IDs, the game-type rule,
// the distribution groups per level, the cached trees shared with the
// plant cycles, the record handed to the mods once, and the animal entries
// whose class is missing (reported and left out); every creature an
// entry or a spawn rule names is a registered class, and the fish is
// placed only once a class of its name is registered.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/GameEntity.h"
#include "movement/MovementModul.h"
#include "plant/PlantCycles.h"
#include "rules/FirstPersonGameRules.h"
#include "server/AutomaticMonsterSpawn.h"
#include "server/EntityFactory.h"
#include "support/ContentWorld.h"
#include "support/ServerWorld.h"
#include "text/TextConvert.h"
#include "voxel/generate/population/EntityPostGenerator.h"
#include "voxel/generate/population/PlacedObjects.h"
#include "voxel/generate/population/Rocks.h"
#include "voxel/generate/population/Trees.h"
#include "voxel/types/LeafNodeInfo.h"
#include "voxel/types/SmallPlant.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/VoxelBlock.h"
#include "voxeltool/VoxelModul.h"

namespace {

using namespace QelGame;

std::string text(const CQelString& s) { return toUtf8(s); }

// The helpers read the controller afresh on each call, so they show the table as it stands at that
// moment. A test that needs entries has to call populateWorld first, and has to set the game type
// before that.
struct PopulationTest : gametest::ContentWorld {
    COstrelController* voxels() const { return controller.get(); }
    std::vector<std::string> entryNames() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < voxels()->getEntitiesCount(); ++i)
            out.push_back(text(voxels()->getEntities(i)->getName()));
        return out;
    }
    // Returns the first entry with exactly this name, or null when the table has none, which is
    // how a test tells a left-out entry from a placed one.
    COstrelEntity* entryNamed(const char* name) const
    {
        for (int i = 0; i < voxels()->getEntitiesCount(); ++i)
            if (text(voxels()->getEntities(i)->getName()) == name)
                return voxels()->getEntities(i);
        return nullptr;
    }
    // Matches on the number a level carries, not on its index in the list. A level that does not
    // exist counts 0 groups, the same as an empty one.
    int groupsOfLevel(int level) const
    {
        for (int i = 0; i < voxels()->getDistributionLevelsCount(); ++i)
            if (voxels()->getDistributionLevels(i)->getLevel() == level)
                return voxels()->getDistributionLevels(i)->getClassesCount();
        return 0;
    }
};

// The entries that game type 1 drops. Frog and Fish are not among them because they are placed
// under both types, so the table shrinks by these six, from 55 to 49.
const std::vector<std::string> kAnimals{"RedFrog", "BlueFrog", "SnowSpider", "SmallSpider", "SmallSpider2", "Spider"};

TEST_F(PopulationTest, TheTableRegistersItsEntriesInOrderWithUniqueObjectIDs)
{
    // The capture has to exist before the world is populated, otherwise a message about a left-out
    // fish would be missed and the check below would pass without meaning.
    testsupport::LogCapture log;
    content()->populateWorld();
    const std::vector<std::string> names = entryNames();
    // The fish's entry places the built-in fish.
    ASSERT_EQ(names.size(), 55u);
    EXPECT_FALSE(log.contains("the entry \"Fish\" is left out"));
    const std::vector<std::string> head{"BaseRock", "BaseRockMultilayer", "SandStoneRock", "IceRock", "Frog",
                                        "RedFrog",  "BlueFrog",           "SnowSpider",    "SmallSpider",
                                        "SmallSpider2", "Spider", "Fish", "Group of Rocks"};
    // The length was asserted above, so the iterators 13 from the front and 11 from the back stay
    // inside the list. Entries between the two slices are checked only through the total and the
    // IDs.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 13), head);
    const std::vector<std::string> tail{"ShrubDead", "Kaktus", "Simple Tree", "Buche", "Buche Big", "Eiche",
                                        "Eiche Big", "BigRoots", "Fir", "Palm Tree", "Small Palm Tree"};
    EXPECT_EQ(std::vector<std::string>(names.end() - 11, names.end()), tail);
    // This tree must not appear under any position, including the unchecked middle of the table.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Savanna Tree"), 0);
    std::set<int> ids;
    // A set drops duplicates, so 55 distinct IDs for 55 entries means that no two entries share
    // one.
    for (int i = 0; i < voxels()->getEntitiesCount(); ++i)
        ids.insert(voxels()->getEntities(i)->getObjectID());
    EXPECT_EQ(ids.size(), 55u);
    // Levels 1 to 4: rocks, ring, ocean and groups; trees, cactus, roots;
    // flowers, bone corn, ferns; frogs and the other animals.
    EXPECT_EQ(groupsOfLevel(1), 4);
    EXPECT_EQ(groupsOfLevel(2), 3);
    EXPECT_EQ(groupsOfLevel(3), 3);
    EXPECT_EQ(groupsOfLevel(4), 2);
}

TEST_F(PopulationTest, AnotherGameTypeLeavesTheAnimalsOutButKeepsFrogAndFish)
{
    // The type is read while the table is being filled, so setting it after populateWorld would
    // leave the animals in.
    content()->setGameType(1);
    content()->populateWorld();
    const std::vector<std::string> names = entryNames();
    EXPECT_EQ(names.size(), 49u);
    for (const std::string& animal : kAnimals)
        EXPECT_EQ(std::count(names.begin(), names.end(), animal), 0) << animal;
    EXPECT_NE(entryNamed("Frog"), nullptr);
    ASSERT_NE(entryNamed("Fish"), nullptr);
    // With all animals the fish stands at index 11, behind four rocks, the frog and the six
    // animals. Without those six it moves up to 11 - 6 = 5, so the order of the remaining entries
    // is kept.
    EXPECT_EQ(names[5], "Fish") << "in its place of the table";
    EXPECT_EQ(entryNamed("Fish")->getObjectID(), 604);
    // Frog and fish share one distribution object, and groups are formed per distribution. That is
    // why level 4 keeps a single group here, where the full table has two.
    EXPECT_EQ(entryNamed("Fish")->getDistributionType(), entryNamed("Frog")->getDistributionType());
    EXPECT_EQ(text(dynamic_cast<COstrelGameEntity*>(entryNamed("Fish"))->getEntityClass()), "Monster_BasicFish");
    EXPECT_EQ(groupsOfLevel(4), 1);
}

// Every creature the content names, where the world places it or the
// spawn system brings it, is a class the factory knows by that name; the
// game-type rule's spider among them.
TEST_F(PopulationTest, EveryCreatureTheContentNamesIsARegisteredClass)
{
    for (int type : {0, 1}) {
        content()->setGameType(type);
        // Empties the table between the two passes. Without it the second pass would still hold
        // the entries of type 0 and the count of 2 would not come out.
        voxels()->clearEntities();
        content()->populateWorld();
        std::vector<std::string> named, unknown;
        // Only entries that place a game entity carry a class name; rocks, plants and trees fail
        // the cast and are skipped.
        for (int i = 0; i < voxels()->getEntitiesCount(); ++i)
            if (auto* g = dynamic_cast<COstrelGameEntity*>(voxels()->getEntities(i))) {
                named.push_back(text(g->getEntityClass()));
                if (!content()->getEntityFactory()->isEntity(g->getEntityClass()))
                    unknown.push_back(named.back());
            }
        // Type 0 gives the frog, the fish and six animals, so 8. Type 1 leaves just the frog and
        // the fish, so 2. The exact count also keeps the empty list of unknown names from passing
        // merely because nothing was looked at.
        EXPECT_EQ(named.size(), type == 0 ? 8u : 2u) << type << ": the frog, the fish and the animals of type 0";
        EXPECT_EQ(unknown, std::vector<std::string>{}) << type;
    }
    // The spawn rule of game type 1.
    content()->createMonsterSpawnSystem();
    // The loop above ends with type 1, and the spawn system is created under that setting.
    // Swapping the order of the types would test another rule here.
    CAutomaticMonsterSpawnSystem* spawns = content()->ostrel_getAutomaticSpawnSystem();
    ASSERT_EQ(spawns->getEntityClassesCount(), 1);
    EXPECT_TRUE(content()->getEntityFactory()->isEntity(spawns->getEntityClasses(0)->getEntityClass()->getEntityName()));
    // Walks every monster slot the server has, so a slot whose class is not registered under its
    // own name is reported with its number.
    for (int slot = 0; slot < Server::kMonsterClassCount; ++slot)
        EXPECT_TRUE(content()->getEntityFactory()->isEntity(content()->getMonsterClass(slot)->getEntityName())) << slot;
}

TEST_F(PopulationTest, EntriesCarryTheirKindLevelDistributionAndSettings)
{
    content()->populateWorld();
    auto* frog = dynamic_cast<COstrelGameEntity*>(entryNamed("Frog"));
    ASSERT_NE(frog, nullptr);
    EXPECT_EQ(frog->getLevel(), 4);
    EXPECT_EQ(text(frog->getEntityClass()), "Monster_Frog");
    // The cast checks the kind of distribution as well: it gives null for any other kind, and the
    // assertion then stops the test before the settings are read.
    auto* frogs = dynamic_cast<CPoisonDiskDistribution*>(frog->getDistributionType());
    ASSERT_NE(frogs, nullptr);
    EXPECT_FALSE(frogs->getSinglePlacement());
    EXPECT_FLOAT_EQ(frogs->getGridSize().x, 64.0f);

    auto* ocean = dynamic_cast<COstrelRock*>(entryNamed("Rock Ocean"));
    ASSERT_NE(ocean, nullptr);
    EXPECT_EQ(ocean->getRockMode(), 2);
    EXPECT_FLOAT_EQ(ocean->getMaxSize().x, 1.7f);
    // Both are rock entries, yet they must not share a distribution object, since sharing one
    // would merge them into one group of the level.
    EXPECT_NE(ocean->getDistributionType(), entryNamed("Group of Rocks")->getDistributionType());

    auto* fern = dynamic_cast<COstrelSimplePlantEntity*>(entryNamed("Fern"));
    ASSERT_NE(fern, nullptr);
    EXPECT_EQ(fern->getPlantType(), 67);
    // The entry and its distribution keep separate condition lists, 5 on the fern and 2 on what it
    // shares. Index 4 is therefore the last of the fern's own conditions.
    EXPECT_EQ(fern->getConditionsCount(), 5);
    EXPECT_EQ(text(fern->getConditions(4)->getClassName()), "COzeAngleCondition");
    EXPECT_EQ(fern->getDistributionType()->getConditionsCount(), 2);
    // Pointer equality is meant: the shrub uses the very same distribution object as the fern, not
    // one with equal settings.
    EXPECT_EQ(entryNamed("ShrubBig")->getDistributionType(), fern->getDistributionType());

    COstrelTreeEntity* roots = content()->getBigRoots();
    EXPECT_FLOAT_EQ(roots->getRandomOffset().y, -32.0f);
    EXPECT_FLOAT_EQ(roots->getTreeRadius(), 48.0f);
    // The roots have a distribution of their own, apart from the one the ordinary trees share, so
    // their spacing can be set without touching the trees.
    EXPECT_NE(roots->getDistributionType(), content()->getTreeDistribution());
    EXPECT_TRUE(content()->getFir()->getFir());
    // The fir is marked by its flag and has no plant instances, so it has no models to check and
    // is not in the list of the loop below.
    EXPECT_EQ(content()->getFir()->getPlantsInstanceCount(), 0);
    EXPECT_EQ(content()->getPalmTree()->getPlantsInstanceCount(), 2);
    // The models come from the game folder (plantgen).
    for (COstrelTreeEntity* tree : {content()->getSimpleTree(), content()->getPalmTree(), content()->getKaktus(),
                                    roots, content()->getEicheBig()})
        for (int i = 0; i < tree->getPlantsInstanceCount(); ++i)
            EXPECT_NE(tree->getPlantsInstance(i)->getElement(), nullptr) << text(tree->getName()) << " " << i;
    EXPECT_FLOAT_EQ(roots->getPlantsInstance(0)->getMovement().y, -3.0f);
}

TEST_F(PopulationTest, TreeGettersBuildOnceAndTheCyclesAndThePopulationShareThem)
{
    // Asks for the tree before the cycles or the population exist, so the getter itself has to
    // build it. Every later user must then receive this same object.
    COstrelTreeEntity* simple = content()->getSimpleTree();
    EXPECT_EQ(content()->getSimpleTree(), simple);
    EXPECT_EQ(simple->getDistributionType(), content()->getTreeDistribution());
    content()->createPlantLifeCycles();
    content()->populateWorld();
    EXPECT_EQ(entryNamed("Simple Tree"), simple);
    // The first phase of the first cycle generates through a post generator. The object it places
    // has to be the cached tree, so that a grown sapling and a tree placed with the world come
    // from one definition.
    auto* sapling = dynamic_cast<CEntityPostGenerator*>(content()->getPlantLifeCycle(0)->getPhase(0)->getGenerator());
    ASSERT_NE(sapling, nullptr);
    EXPECT_EQ(sapling->getObject(), simple);
}

// A mod server that adds an entry to the ocean rocks' distribution of the
// record it is handed.
class StoneMod : public gametest::RecordingModServer {
public:
    explicit StoneMod(Server* s) : server(s) {}
    void loadGenerateEntities(SOstrelDistributionInfo* info, ReferenceADR* context) override
    {
        // The base class records the call, and the count of loadGenerateEntities checked later
        // depends on it.
        RecordingModServer::loadGenerateEntities(info, context);
        handed = info;
        auto* rock = new COstrelRock();
        rock->setName(CQelString(u"ModRock"));
        rock->setObjectID(9001);
        // Taking over the pointer from the record is what joins the rock to the existing group; a
        // new distribution with the same settings would form another one. A null record leaves the
        // rock without a distribution.
        rock->setDistributionType(info ? info->m_groupofstones : nullptr);
        server->ostrel_addEntity(rock);
    }
    Server* server;
    SOstrelDistributionInfo* handed = nullptr;
};

TEST_F(PopulationTest, ModsGetTheRecordOnceAndTheirEntriesJoinTheBuiltInGroups)
{
    qel_refptr<StoneMod> mod(new StoneMod(content()));
    // The mod has to be added before the world is populated, so that the record reaches it while
    // entries can still join the groups.
    content()->addModServer(mod.get());
    content()->populateWorld();
    ASSERT_NE(mod->handed, nullptr);
    EXPECT_EQ(mod->count("loadGenerateEntities"), 1);
    // Each field of the record is compared by address with the distribution of an entry known to
    // use it, so a copy or two swapped fields would fail.
    EXPECT_EQ(mod->handed->m_trees, content()->getTreeDistribution());
    EXPECT_EQ(mod->handed->m_cactus, content()->getKaktus()->getDistributionType());
    EXPECT_EQ(mod->handed->m_groupofstones, entryNamed("Rock Ocean")->getDistributionType());
    EXPECT_EQ(mod->handed->m_stones, entryNamed("BaseRock")->getDistributionType());
    EXPECT_EQ(mod->handed->m_fern, entryNamed("Fern")->getDistributionType());
    EXPECT_EQ(mod->handed->m_smallplants, entryNamed("Flower")->getDistributionType());
    EXPECT_EQ(mod->handed->m_stonering, entryNamed("Stone Ring")->getDistributionType());
    // The mod's rock sits in the ocean rocks' group, after them.
    bool found = false;
    // The group is looked for on every level by its distribution, which keeps the check
    // independent of level and group positions. The found flag makes the test fail if no group
    // matches at all.
    for (int l = 0; l < voxels()->getDistributionLevelsCount(); ++l) {
        CDistributionLevel* level = voxels()->getDistributionLevels(l);
        for (int c = 0; c < level->getClassesCount(); ++c) {
            CDistributionClass* group = level->getClasses(c);
            if (group->getDistributionType() != mod->handed->m_groupofstones)
                continue;
            // Exactly two entries in this order: the built-in rock at index 0, then the mod's at
            // index 1, since entries are kept in the order they were added.
            ASSERT_EQ(group->getEntitiesCount(), 2);
            EXPECT_EQ(text(group->getEntities(0)->getName()), "Rock Ocean");
            EXPECT_EQ(text(group->getEntities(1)->getName()), "ModRock");
            found = true;
        }
    }
    EXPECT_TRUE(found);

    // A mod added late gets the record too, once.
    qel_refptr<gametest::RecordingModServer> late(new gametest::RecordingModServer());
    content()->addModServer(late.get());
    content()->loadVoxelContent();
    // The count covers both steps, adding the server and loading the voxel content, so together
    // they hand the record over just once.
    EXPECT_EQ(late->count("loadGenerateEntities"), 1);
}

TEST_F(PopulationTest, AnAnimalWhoseClassIsMissingIsReportedAndLeftOut)
{
    testsupport::LogCapture log;
    qel_refptr<COstrelGameEntity> entry(new COstrelGameEntity());
    // An unknown class returns false and is logged, but the entry still keeps the name it was
    // given. A caller therefore has to go by the return value, not by whether a name is set.
    EXPECT_FALSE(setEntityClassInGameEntity(content(), entry.get(), CQelString(u"Monster_Nobody")));
    EXPECT_EQ(text(entry->getEntityClass()), "Monster_Nobody");
    EXPECT_TRUE(log.contains("setEntityClassInGameEntity: The EntityClass 'Monster_Nobody' was not found."));
    EXPECT_TRUE(setEntityClassInGameEntity(content(), entry.get(), CQelString(u"Monster_Frog")));
}

TEST_F(PopulationTest, APlacedFishIsTheBuiltInSwimmer)
{
    GameEntity* fish = content()->getBasicFishClass();
    ASSERT_NE(fish, nullptr);
    // The factory must return the same class object as the getter, because a population entry
    // finds the fish by name only.
    EXPECT_EQ(content()->getEntityFactory()->findEntityClass(CQelString(Server::kBasicFishClassName)), fish);
    auto* movement = dynamic_cast<MovementModul*>(fish->getMovement());
    ASSERT_NE(movement, nullptr);
    EXPECT_TRUE(movement->getFish()) << "it breathes in water and runs out of air outside it";
    auto* rules = dynamic_cast<FirstPersonGameRules*>(fish->getGameRules());
    ASSERT_NE(rules, nullptr);
    EXPECT_TRUE(rules->getAllowInSafeZone()) << "a harmless creature may swim near the start";
}

TEST_F(PopulationTest, ModFactoriesMakeNodeTypesOfTheLoadedWorld)
{
    // The caller owns what these factories return, so the unique pointers delete both objects at
    // the end of the test.
    std::unique_ptr<CSmallPlantInfo> plant(content()->ostrel_createSmallPlantInfo());
    ASSERT_NE(plant, nullptr);
    std::unique_ptr<CLeaf2NodeInfo> leaf(content()->ostrel_createLeaf2Info());
    ASSERT_NE(leaf, nullptr);
}

} // namespace

namespace {

// Taking plants with the real tool: the after-pick-up type replaces the
// block type; a ripe plant keeps growing as the young plant, a plant taken
// down to air leaves no grow level and no active mark behind.
struct PlantHarvestTest : gametest::ContentWorld {};

TEST_F(PlantHarvestTest, ARipePlantKeepsItsGrowthAndAPlantTakenToAirLeavesNone)
{
    // The active mark is a bit above the block type in the first data word: 176 | 65536 is stored
    // as 65712, while getType still reads 176.
    constexpr uint32_t kActive = 1u << 16;
    VoxelBlock* ripe = blockClass(176);
    // The ripe plant, type 176, names the young one, 141, as its replacement. The fern below gets
    // none, so the same pick-up leaves air.
    ripe->setReplacementType(141);
    ripe->setDeleteOnPickUp(true);
    // The young plant grows: its block type carries the grows flag.
    blockClass(141)->setTriggerOnChange(true);
    VoxelBlock* fern = blockClass(67);
    fern->setDeleteOnPickUp(true);
    kind.value = 9; // takes at once
    pen.value = 0;
    EntityInstance* t = heldTool();
    for (uint32_t type : {176u, 67u}) {
        TOstrelData planted(type | kActive, 0, 0);
        planted.setGrowLevel(7);
        // The whole cell is overwritten in each pass, so nothing the first plant left behind can
        // reach the check of the second.
        cell(4, 3, 4) = planted;
        tool->useTool(t, hitOn(CIVector3(4, 3, 4), CVector3(0, 1, 0)));
        const TOstrelData& after = cell(4, 3, 4);
        // For the replaced plant both the grow level 7 and the active bit must survive the type
        // change, otherwise it would stop growing. For air both must be cleared, or the empty cell
        // would still count as active.
        if (type == 176) {
            EXPECT_EQ(after.getType(), 141u);
            EXPECT_EQ(after.getGrowLevel(), 7u);
            EXPECT_NE(after.m_data[0] & kActive, 0u);
        } else {
            EXPECT_EQ(after.getType(), 0u);
            EXPECT_EQ(after.getGrowLevel(), 0u);
            EXPECT_EQ(after.m_data[0] & kActive, 0u);
        }
    }
}

} // namespace

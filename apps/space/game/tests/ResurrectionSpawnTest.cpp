// The resurrection server (come back at the start, or leave the world once
// no player sees the entity; one due element a tick) with the game rules'
// hand-over of a death, and the automatic monster spawn (the countdown, the
// order of its random draws, the count per loaded height segment, the day
// conditions, the terrain, the free-box test and the rules' list).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/LogCapture.h"
#include "core/Random.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "math/Numeric.h"
#include "rules/FirstPersonGameRules.h"
#include "server/AutomaticMonsterSpawn.h"
#include "server/ResurrectionServer.h"
#include "server/Server.h"
#include "support/FixedValue.h"
#include "support/RecordingNet.h"
#include "support/ServerWorld.h"
#include "voxel/generate/population/Distribution.h"
#include "voxel/world/OstrelController.h"

using namespace QelGame;

namespace {

// Advances a server by hand with think and checks two of its systems: the list of dead entities
// waiting to come back or leave, and the automatic spawning of monsters. The resurrection tests
// add elements, directly or through a death in the game rules, let time pass and look at the list,
// the positions and the entity states. The spawn tests build on the same fixture and add a small
// voxel world. There the net object answers the spawner's questions and records them, so a test
// can tell how far an attempt got. The random generator is shared state: tests that predict a draw
// seed it, draw in the spawner's order and seed it again.
struct ResurrectionTest : ::testing::Test, gametest::ServerWorld {
    ResurrectionTest() { registerClass(u"Crate"); }
    ResurrectionServer& resurrection() { return *server->getResurrectionServer(); }
    // An entity in the world with a world object at the position.
    EntityInstance* seenEntity(const CVector3& position)
    {
        EntityInstance* e = spawn(u"Crate", position);
        nets.emplace_back(new entitytest::RecordingNetEntity(position));
        e->setEntity(nets.back().get());
        return e;
    }
    // Keeps a reference to each world object until the test ends, since setEntity is handed the
    // bare pointer.
    std::vector<qel_refptr<entitytest::RecordingNetEntity>> nets;
};

TEST_F(ResurrectionTest, ARulesDeathComesBackAtTheStartWithFullHealthOnceItsTimeHasRunOut)
{
    FirstPersonGameRules* rules = nullptr;
    // The rules receive the address of this local, so it has to outlive their use of it; the test
    // takes it back with setResurrectionTime(nullptr).
    gametest::FixedValue<float> fiveSeconds(5.0f);
    // The callback creates the rules and hands them out through the captured pointer, which the
    // test uses from here on.
    registerClass(u"Miner", u"", nullptr, nullptr, [&](GameEntity* cls) {
        rules = new FirstPersonGameRules(cls);
        rules->setHurtAble(true);
        rules->setResurrectionType(ResurrectionServer::rtResurrect);
        rules->setResurrectionTime(&fiveSeconds);
        cls->setGameRules(rules);
    });
    EntityInstance* miner = spawn(u"Miner", CVector3(40, 9, 40));
    rules->notifyAll(miner, 1, nullptr);
    server->think(1.0);
    // 150 is more than the full health of 100. Health ends at 0, not at -50, and the death itself
    // puts the element on the list.
    rules->hurt(miner, nullptr, 150, FirstPersonGameRules::damageFall);
    ASSERT_EQ(resurrection().getElementCount(), 1);
    const ResurrectionElement* element = resurrection().getElement(0);
    EXPECT_EQ(element->entity, miner);
    EXPECT_EQ(element->damageType, FirstPersonGameRules::damageFall);
    EXPECT_EQ(element->due - element->registered, 5.0);
    EXPECT_EQ(rules->getHealth(miner), 0);

    server->think(5.0); // due exactly now: not yet
    EXPECT_EQ(resurrection().getElementCount(), 1);
    // Now 5.5 seconds have passed since the death, which is past the due time, so the element is
    // handled and taken off the list in the same tick.
    server->think(0.5);
    EXPECT_EQ(resurrection().getElementCount(), 0);
    EXPECT_EQ(rules->getHealth(miner), 100);
    EXPECT_EQ(miner->ei_getPosition(), CVector3(3, 2, 0)) << "the start point of a world without IPSTART";
    EXPECT_EQ(miner->getEntityState(), esWorld);

    // Without a time source the rules wait 60 seconds; the default type
    // removes the entity.
    rules->setResurrectionTime(nullptr);
    rules->setResurrectionType(ResurrectionServer::rtRemoveIfNoPlayerNear);
    rules->hurt(miner, nullptr, 150, 0);
    ASSERT_EQ(resurrection().getElementCount(), 1);
    EXPECT_EQ(resurrection().getElement(0)->due - resurrection().getElement(0)->registered, 60.0);
    EXPECT_EQ(resurrection().getElement(0)->resurrectionType, ResurrectionServer::rtRemoveIfNoPlayerNear);
}

TEST_F(ResurrectionTest, AnUnseenEntityLeavesTheWorldInOneTickAndItsElementGoesInTheNext)
{
    entitytest::RecordingNetPlayer* player = netPlayer();
    EntityInstance* watcher = spawnPlayer(u"Crate", player, CVector3(10, 0, 0));
    // The test's own reference keeps the entity alive after the server drops it, so its state can
    // still be read.
    qel_refptr<EntityInstance> dead(seenEntity(CVector3(0, 0, 0)));
    resurrection().addEntity(dead.get(), nullptr, 10, 0, ResurrectionServer::rtRemoveIfNoPlayerNear, 1.0);
    // The element has been due for a second, yet it stays on the list and is tried again in later
    // ticks while a player is near.
    server->think(2.0);
    EXPECT_EQ(dead->getEntityState(), esWorld) << "10 units from the only player";
    EXPECT_EQ(resurrection().getElementCount(), 1);
    watcher->ei_setPosition(CVector3(16, 0, 0));
    server->think(0.1);
    EXPECT_EQ(dead->getEntityState(), esWorld) << "16 units still see it";
    // Between 16 and 20 units the player stops seeing the entity.
    watcher->ei_setPosition(CVector3(20, 0, 0));
    server->think(0.1);
    EXPECT_EQ(dead->getEntityState(), esNone);
    ASSERT_EQ(resurrection().getElementCount(), 1);
    // Removal empties the element but leaves it in the list; the next tick clears it away. Code
    // that walks the list must therefore expect a null entity.
    EXPECT_EQ(resurrection().getElement(0)->entity, nullptr);
    server->think(0.1);
    EXPECT_EQ(resurrection().getElementCount(), 0);

    // Without a world object (or without players) nobody can see it.
    EntityInstance* hidden = spawn(u"Crate", CVector3(10, 0, 0));
    watcher->ei_setPosition(CVector3(10, 0, 0));
    resurrection().addEntity(hidden, nullptr, 10, 0, ResurrectionServer::rtRemoveIfNoPlayerNear, 0.0);
    server->think(0.1);
    EXPECT_EQ(resurrection().getElement(0)->entity, nullptr);
}

TEST_F(ResurrectionTest, DueElementsAreHandledOneATickInListOrderAndOthersArePassedOver)
{
    // All four start at (5, 5, 5), so a position of (3, 2, 0) tells which of them has been brought
    // back.
    EntityInstance* later = spawn(u"Crate", CVector3(5, 5, 5));
    EntityInstance* first = spawn(u"Crate", CVector3(5, 5, 5));
    EntityInstance* second = spawn(u"Crate", CVector3(5, 5, 5));
    EntityInstance* strange = spawn(u"Crate", CVector3(5, 5, 5));
    resurrection().addEntity(later, nullptr, 1, 0, ResurrectionServer::rtResurrect, 100.0);
    // Type 7 matches no known handling. The element is due at once and stands ahead of the others,
    // but must not block them.
    resurrection().addEntity(strange, nullptr, 1, 0, 7, 0.0);
    resurrection().addEntity(first, nullptr, 1, 0, ResurrectionServer::rtResurrect, 1.0);
    resurrection().addEntity(second, nullptr, 1, 0, ResurrectionServer::rtResurrect, 1.0);
    // A null entity is refused: five calls leave four elements.
    resurrection().addEntity(nullptr, nullptr, 1, 0, ResurrectionServer::rtResurrect, 0.0);
    ASSERT_EQ(resurrection().getElementCount(), 4);
    // Both first and second are due by now, but one tick handles one element, the one nearer the
    // front.
    server->think(2.0);
    ASSERT_EQ(resurrection().getElementCount(), 3);
    EXPECT_EQ(first->ei_getPosition(), CVector3(3, 2, 0));
    EXPECT_EQ(second->ei_getPosition(), CVector3(5, 5, 5));
    server->think(0.1);
    ASSERT_EQ(resurrection().getElementCount(), 2);
    EXPECT_EQ(second->ei_getPosition(), CVector3(3, 2, 0));
    server->think(0.1);
    EXPECT_EQ(resurrection().getElementCount(), 2) << "the later one and the unknown type stay";
    EXPECT_EQ(resurrection().getElement(0)->entity, later);
    EXPECT_EQ(resurrection().getElement(1)->entity, strange);
}

TEST_F(ResurrectionTest, AnEntityThatGoesIsForgottenEveryTimeItWasRegisteredAndAsKiller)
{
    // Registered twice and also named as the killer of the other, so its going has to clean up
    // three places.
    qel_refptr<EntityInstance> twice(spawn(u"Crate", CVector3(0, 0, 0)));
    EntityInstance* other = spawn(u"Crate", CVector3(0, 0, 0));
    resurrection().addEntity(twice.get(), nullptr, 1, 0, ResurrectionServer::rtResurrect, 10.0);
    resurrection().addEntity(other, twice.get(), 1, 0, ResurrectionServer::rtResurrect, 10.0);
    resurrection().addEntity(twice.get(), nullptr, 1, 0, ResurrectionServer::rtResurrect, 10.0);
    server->removeEntityFromWorld(twice.get());
    // Gives up the test's reference as well; after this the list must hold no pointer to the
    // entity.
    twice = nullptr;
    ASSERT_EQ(resurrection().getElementCount(), 1);
    EXPECT_EQ(resurrection().getElement(0)->entity, other);
    // The other's element survives and merely loses its killer.
    EXPECT_EQ(resurrection().getElement(0)->source, nullptr);
    // An index past the end answers null.
    EXPECT_EQ(resurrection().getElement(1), nullptr);
}

// ---- the monster spawn

// A world of stone up to y 3 and air above in 32 x 32 x 32 voxels, on a
// world controller; random positions answer (8, 4, 8) (the kinds asked
// are recorded), 4 height segments are loaded and the sky clock stands at
// midnight.
struct MonsterSpawnTest : ResurrectionTest {
    static constexpr uint32_t kStone = 2;
    MonsterSpawnTest()
    {
        const int32_t cell[2] = {128, 128};
        controller = new COstrelController(nullptr, nullptr, nullptr, cell);
        net->voxels = controller.get();
        net->voxelWorld = new Array3DYContainer<TOstrelData>();
        net->voxelWorld->m_array.setSize(32, 32, 32);
        // Stone fills y 0 to 3, so y 4, the height of the random position below, is the first
        // layer of air.
        for (int z = 0; z < 32; ++z)
            for (int x = 0; x < 32; ++x)
                for (int y = 0; y < 4; ++y)
                    net->voxelWorld->getData(CIVector3(x, y, z)).setType(kStone);
        net->randomPosition = [](int, CIVector3& voxel) {
            voxel = CIVector3(8, 4, 8);
            return true;
        };
        net->voxelStatistics.loadedHeightSegments = 4;
        net->dayTime = 0;
        spider = registerClass(u"Spider");
        // A fixed seed makes the draws the same on every run.
        qelSrand(777);
    }
    // net belongs to a base and outlives controller, a member of this struct. The pointer is
    // cleared here because members are released before the base is torn down.
    ~MonsterSpawnTest() override { net->voxels = nullptr; }
    CAutomaticMonsterSpawnSystem& spawner() { return *server->getSpawnSystem(); }
    // The probability of 1 takes the dice out of play, where a rule's own default is 0.2. The
    // vector holds one reference and the spawner's list another.
    CAutomaticMonsterSpawn* rule(EntityClass* cls, float probability = 1.0f, float perSegment = 1.0f)
    {
        rules.emplace_back(new CAutomaticMonsterSpawn());
        rules.back()->setEntityClass(cls);
        rules.back()->setSpawnProbability(probability);
        rules.back()->setMonstersPerHeightSegment(perSegment);
        spawner().addEntityClasses(rules.back().get());
        return rules.back().get();
    }
    // Runs one attempt now.
    void attempt()
    {
        // An attempt needs a countdown below 0, not at 0; the short think takes it from 0 to
        // -0.01.
        spawner().setNextSpawnTime(0);
        server->think(0.01);
    }
    int spiders() const { return spider->getInstancedEntityCount(); }
    qel_refptr<COstrelController> controller;
    GameEntity* spider;
    std::vector<qel_refptr<CAutomaticMonsterSpawn>> rules;
};

TEST_F(MonsterSpawnTest, ARuleNewDefaultsAndTheListOperationsCheckTheirIndex)
{
    CAutomaticMonsterSpawn fresh;
    EXPECT_EQ(fresh.getMonstersPerHeightSegment(), 0.2f);
    EXPECT_EQ(fresh.getSpawnProbability(), 0.2f);
    // This is the float 0.2f widened to double; the double literal 0.2 would not compare equal.
    // The 10.2 below is the same case.
    EXPECT_EQ(fresh.getLastSpawn(), 0.20000000298023224);
    EXPECT_EQ(fresh.getWaitTillNextSpawn(), 10.199999809265137);
    EXPECT_EQ(fresh.getVoxelSearchBox().m_min, CIVector3(-3, 0, -3));
    EXPECT_EQ(fresh.getVoxelSearchBox().m_max, CIVector3(3, 8, 3));
    EXPECT_EQ(fresh.getVoxelBoundingBox().m_max, CIVector3(1, 2, 1));
    EXPECT_EQ(fresh.getWorldBoundingBox().m_max, CVector3(0.25f, 0.5f, 0.25f));
    EXPECT_EQ(fresh.getEntityClass(), nullptr);

    CAutomaticMonsterSpawn* a = rule(spider);
    CAutomaticMonsterSpawn* b = rule(spider);
    qel_refptr<CAutomaticMonsterSpawn> stranger(new CAutomaticMonsterSpawn());
    // With two rules in the list, 3 and -1 lie outside the places where one can be inserted, and 2
    // is no existing index.
    EXPECT_FALSE(spawner().insertEntityClasses(3, stranger.get()));
    EXPECT_FALSE(spawner().insertEntityClasses(-1, stranger.get()));
    EXPECT_FALSE(spawner().deleteEntityClasses(2));
    EXPECT_FALSE(spawner().removeEntityClasses(stranger.get()));
    EXPECT_EQ(spawner().getEntityClasses(2), nullptr);
    EXPECT_EQ(spawner().getEntityClassesCount(), 2);
    // Inserting at the front moves a to 1 and b to 2; removing a then brings b back to 1.
    EXPECT_TRUE(spawner().insertEntityClasses(0, stranger.get()));
    EXPECT_EQ(spawner().indexOfEntityClasses(a), 1);
    // One reference is the test's, the other the list's. clearEntityClasses must give the second
    // back.
    EXPECT_EQ(stranger->getRefCount(), 2);
    EXPECT_TRUE(spawner().removeEntityClasses(a));
    EXPECT_EQ(spawner().indexOfEntityClasses(b), 1);
    spawner().clearEntityClasses();
    EXPECT_EQ(stranger->getRefCount(), 1);
    EXPECT_EQ(spawner().indexOfEntityClasses(b), -1);
}

TEST_F(MonsterSpawnTest, WithoutRulesTheCountdownStaysAndWithOneAnAttemptFollowsEveryFifthOfASecond)
{
    // With an empty list the countdown does not run at all, or it would be far below 0 after 100
    // seconds.
    server->think(100.0);
    EXPECT_EQ(spawner().getNextSpawnTime(), 10.0);
    rule(spider);
    // 9.5 and 0.5 are exact in binary, so the countdown lands on exactly 0.
    server->think(9.5);
    server->think(0.5);
    EXPECT_TRUE(net->randomPositionKinds.empty()) << "0 is not below 0";
    EXPECT_EQ(spawner().getNextSpawnTime(), 0.0);
    // The countdown goes to -0.25, an attempt runs and it is set to 0.2 afresh; the overshoot is
    // not carried over, which would give -0.05.
    server->think(0.25);
    EXPECT_EQ(spawner().getNextSpawnTime(), 0.2);
    EXPECT_EQ(net->randomPositionKinds.size(), 1u);
    server->think(0.125);
    EXPECT_EQ(net->randomPositionKinds.size(), 1u);
}

TEST_F(MonsterSpawnTest, AnAttemptPlacesTheMonsterOnTheGroundAfterTheFreeBoxTestWithTheDrawnYaw)
{
    rule(spider);
    // Takes the same three draws as the attempt will: the rule, the dice and the yaw. Seeding
    // again below makes the attempt repeat them.
    qelSrand(31);
    randomInt(1);
    randomUnit();
    const int yaw = randomInt(360);
    qelSrand(31);
    attempt();
    ASSERT_EQ(spiders(), 1);
    ASSERT_EQ(net->randomPositionKinds, std::vector<int>{2});
    ASSERT_EQ(net->voxelReads.size(), 1u);
    // The random voxel (8, 4, 8) plus the search box: 8 - 3 = 5 and 8 + 3 = 11 on x and z, 4 to 4
    // + 8 = 12 on y.
    EXPECT_EQ(net->voxelReads[0].m_min, CIVector3(5, 4, 5));
    EXPECT_EQ(net->voxelReads[0].m_max, CIVector3(11, 12, 11));
    // The monster needs 2 x 2 columns: the first place of the area is the
    // spot (6, 4, 6), whose voxel centre is (1.625, 1.125, 1.625).
    ASSERT_EQ(net->boxTests.size(), 1u);
    // The rule's world box placed at that centre: 1.625 - 0.25 = 1.375 to 1.625 + 0.25 = 1.875 on
    // x and z, and 1.125 to 1.125 + 0.5 = 1.625 on y.
    const CBox& tested = net->boxTests[0].box;
    EXPECT_EQ(tested.m_min, CVector3(1.375f, 1.125f, 1.375f));
    EXPECT_EQ(tested.m_max, CVector3(1.875f, 1.625f, 1.875f));
    EXPECT_EQ(net->boxTests[0].groupMask, 1052);
    // The box is tested unturned, although the monster gets the drawn yaw afterwards.
    EXPECT_EQ(net->boxTests[0].rotation.angles, CVector3(0, 0, 0));
    Entity* monster = server->findEntityOfClass(spider);
    ASSERT_NE(monster, nullptr);
    // The entity stands at the middle of the tested box: (1.125 + 1.625) / 2 = 1.375 on y.
    EXPECT_EQ(monster->ei_getPosition(), CVector3(1.625f, 1.375f, 1.625f));
    EXPECT_EQ(monster->ei_getRotation().angles, CVector3(0, float(yaw), 0));
}

TEST_F(MonsterSpawnTest, TheDrawsComeInTheOrderRuleDiceYaw)
{
    GameEntity* frog = registerClass(u"Frog");
    rule(spider, 1.0f);
    rule(frog, 1.0f);
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        qelSrand(seed);
        // The index drawn follows the order in which the rules were added: 0 is the spider, 1 the
        // frog.
        const int chosen = randomInt(2);
        randomUnit();
        const int yaw = randomInt(360);
        qelSrand(seed);
        const int before = spider->getInstancedEntityCount() + frog->getInstancedEntityCount();
        std::vector<Entity*> made;
        attempt();
        EXPECT_EQ(spider->getInstancedEntityCount() + frog->getInstancedEntityCount(), before + 1);
        server->getEntitiesOfClass(chosen == 0 ? spider : frog, &made);
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made.back()->ei_getRotation().angles.y, float(yaw)) << seed;
        // Clearing the round's monsters keeps the living count from holding back later seeds and
        // leaves the new one as the last in the next list.
        for (Entity* e : made)
            server->removeEntityFromWorld(e);
    }
}

TEST_F(MonsterSpawnTest, TheLivingCountPerLoadedSegmentStopsAttempts)
{
    rule(spider, 1.0f, 0.5f);
    spawn(u"Spider", CVector3(0, 10, 0));
    spawn(u"Spider", CVector3(0, 10, 0));
    // Without an answer the attempt ends after asking, so the number of recorded kinds counts the
    // attempts that passed the living count. 2 living against 0.5 x 4 = 2 pass, because only a
    // count above the limit stops them.
    net->randomPosition = nullptr; // stop right after the count test
    attempt();
    EXPECT_EQ(net->randomPositionKinds.size(), 1u) << "4 segments allow 2: 2 living go on";
    net->voxelStatistics.loadedHeightSegments = 2;
    attempt();
    EXPECT_EQ(net->randomPositionKinds.size(), 1u) << "2 segments allow 1";
}

TEST_F(MonsterSpawnTest, PlaceModesAskTheirPositionKindsAndDayConditionsHoldBack)
{
    CAutomaticMonsterSpawn* r = rule(spider);
    net->randomPosition = nullptr;
    // Modes 0 and 3 both ask for kind 2, and the unknown mode 9 falls back to kind 0. The order of
    // the expected list follows this loop.
    for (int mode : {0, 1, 2, 3, 9}) {
        r->setPlaceMode(mode);
        attempt();
    }
    EXPECT_EQ(net->randomPositionKinds, (std::vector<int>{2, 4, 3, 2, 0}));

    net->randomPosition = [](int, CIVector3& voxel) {
        voxel = CIVector3(8, 4, 8);
        return true;
    };
    r->setPlaceMode(0);
    r->setDayCondition(CAutomaticMonsterSpawn::byDay);
    // 21600 is 6 x 3600, the first second that counts as day; one second earlier is still held
    // back.
    net->dayTime = 21599;
    attempt();
    EXPECT_EQ(spiders(), 0);
    net->dayTime = 21600;
    attempt();
    EXPECT_EQ(spiders(), 1);
    // The clock still stands at 21600, so the night rule is held back until the time is moved to
    // 72001.
    r->setDayCondition(CAutomaticMonsterSpawn::byNight);
    attempt();
    EXPECT_EQ(spiders(), 1);
    net->dayTime = 72001;
    attempt();
    EXPECT_EQ(spiders(), 2);
    // By night out of the lights: only a negative distance holds back.
    r->setDayCondition(CAutomaticMonsterSpawn::byNightOutOfLight);
    std::vector<CVector3> asked;
    // Answers -1 to the first question and 0 to the second, so two attempts add one spider. A
    // distance of 0 passes.
    net->lightDistance = [&](const CVector3& p) {
        asked.push_back(p);
        return asked.size() == 1 ? -1.0f : 0.0f;
    };
    attempt();
    attempt();
    EXPECT_EQ(spiders(), 3);
    ASSERT_EQ(asked.size(), 2u);
    // A voxel is 0.25 wide: 8.5 x 0.25 = 2.125 and 4.5 x 0.25 = 1.125. The light is asked at the
    // random voxel, not at the spot found for the monster.
    EXPECT_EQ(asked[0], CVector3(2.125f, 1.125f, 2.125f)) << "the centre of the random voxel";
}

TEST_F(MonsterSpawnTest, TerrainConditionsAndOccupiedBoxesHoldBackAndBrokenRulesAreSkipped)
{
    CAutomaticMonsterSpawn* r = rule(spider);
    // A distribution whose one condition never accepts.
    qel_refptr<CDistributionType> never(new CDistributionType());
    qel_refptr<COzeProbabilityCondition> none(new COzeProbabilityCondition());
    none->setProbability(0.0f);
    never->addConditions(none.get());
    r->setDistributionType(never.get());
    // The terrain condition is checked before the free-box test, so no box is recorded.
    attempt();
    EXPECT_TRUE(net->boxTests.empty());
    r->setDistributionType(nullptr);
    // Back to the test's own reference: the rule has released the distribution it held.
    EXPECT_EQ(never->getRefCount(), 1);

    // The place is found and tested once, then refused, so a box is recorded but no spider
    // appears.
    net->freeBox = [](const CBox&) { return false; };
    attempt();
    EXPECT_EQ(net->boxTests.size(), 1u);
    EXPECT_EQ(spiders(), 0);
    net->freeBox = nullptr;

    // Water over the whole search box: no dry floor.
    for (int z = 0; z < 32; ++z)
        for (int x = 0; x < 32; ++x)
            net->voxelWorld->getData(CIVector3(x, 4, z)).setWaterAmount(15);
    // The number of box tests stays at 1, so the attempt ended while looking for a floor.
    attempt();
    EXPECT_EQ(net->boxTests.size(), 1u);
    r->setPlaceMode(CAutomaticMonsterSpawn::placeUnderWater);
    // Water fills just the layer at y 4, so a monster has to be one voxel high to fit under it.
    r->setVoxelBoundingBox(CIntBox(0, 0, 0, 1, 1, 1));
    attempt();
    EXPECT_EQ(spiders(), 1) << "under water fits one voxel";

    // A rule a mod broke: no class, an empty or a huge search box, a world
    // box that is no number.
    const size_t asked = net->randomPositionKinds.size(), reads = net->voxelReads.size();
    // A rule without a class is dropped before a random position is asked for.
    r->setEntityClass(nullptr);
    attempt();
    EXPECT_EQ(net->randomPositionKinds.size(), asked);
    r->setEntityClass(spider);
    // The first box has no width on x, the second has its least y above its greatest. The third
    // spans 200000 x 8 x 200000 = 320 billion voxels, more than a 32-bit count can hold.
    for (const CIntBox& box : {CIntBox(0, 0, 0, 0, 5, 5), CIntBox(-3, 5, -3, 3, 0, 3),
                               CIntBox(-100000, 0, -100000, 100000, 8, 100000)}) {
        r->setVoxelSearchBox(box);
        attempt();
    }
    // Restores a usable search box, so that the NaN in the world box is the one reason left for
    // skipping the rule.
    r->setVoxelSearchBox(CIntBox(-3, 0, -3, 3, 8, 3));
    r->setWorldBoundingBox(CBox(0, 0, 0, NAN, 1, 1));
    attempt();
    // All these boxes are rejected before any voxels are read.
    EXPECT_EQ(net->voxelReads.size(), reads);
    EXPECT_EQ(spiders(), 1);
}


TEST_F(MonsterSpawnTest, GameTypeOneBringsTheSmallSpiderByNightOnDryGround)
{
    // The rule takes the class of the small spider's slot.
    server->createMonsterClasses();
    // The class has to exist before the spawn system is created, since the rule is tied to it
    // there.
    GameEntity* small = server->getMonsterClass(Server::monsterSmallSpider);
    ASSERT_NE(small, nullptr);
    server->createMonsterSpawnSystem();
    EXPECT_EQ(spawner().getEntityClassesCount(), 0) << "game type 0";
    // The game type is looked at when the spawn system is created, so it has to be set before the
    // second call.
    server->setGameType(1);
    server->createMonsterSpawnSystem();
    ASSERT_EQ(spawner().getEntityClassesCount(), 1);
    const CAutomaticMonsterSpawn* r = spawner().getEntityClasses(0);
    EXPECT_EQ(r->getEntityClass(), small);
    EXPECT_EQ(r->getDayCondition(), CAutomaticMonsterSpawn::byNightOutOfLight);
    EXPECT_EQ(r->getPlaceMode(), CAutomaticMonsterSpawn::placeDryGround);
    // The same value as a new rule's default.
    EXPECT_EQ(r->getSpawnProbability(), 0.2f);
}

} // namespace

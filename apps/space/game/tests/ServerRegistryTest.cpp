// The server's registries and queries: the world list with swap removal,
// indexed getters, the class list, network players, the small tables, the
// sphere, box, name and class queries, player and inhibitor distances,
// removing entities, the class listing and disconnecting players.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/ReportCapture.h"
#include "entity/ClassSystem.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "item/ItemModul.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "support/RecordingNet.h"
#include "support/ServerWorld.h"

using namespace QelGame;

namespace {

struct ServerRegistryTest : ::testing::Test, gametest::ServerWorld {
    // The class has a second name besides its own, by which createEntity is asked for it further
    // down.
    ServerRegistryTest() { registerClass(u"Crate", u"func_crate"); }
    // A copy of the list in slot order, so that a whole expected order can be compared at once.
    std::vector<Entity*> world() const
    {
        std::vector<Entity*> list;
        for (int i = 0; i < server->getEntityCount(); ++i)
            list.push_back(server->getEntity(i));
        return list;
    }
    // Each entity stores its own slot, which is how removal finds it without a search. Every swap
    // therefore has to update the index of the entity it moves.
    void expectIndicesMatchSlots() const
    {
        for (int i = 0; i < server->getEntityCount(); ++i)
            EXPECT_EQ(server->getEntity(i)->getWorldIndex(), i);
    }
};

TEST_F(ServerRegistryTest, RemovalSwapsTheLastEntityIntoTheSlotAndGettersAreNullOutsideTheList)
{
    // The world may hold the only reference, so the test keeps its own in order to look at the
    // entities after their removal.
    qel_refptr<Entity> a(spawn(u"Crate", CVector3(0, 0, 0)));
    qel_refptr<Entity> b(spawn(u"Crate", CVector3(1, 0, 0)));
    qel_refptr<Entity> c(spawn(u"Crate", CVector3(2, 0, 0)));
    qel_refptr<Entity> d(spawn(u"Crate", CVector3(3, 0, 0)));
    server->removeEntityFromWorld(b.get());
    // The last entity, d, moved from slot 3 into slot 1. Removal therefore does not keep the order
    // of the list.
    EXPECT_EQ(world(), (std::vector<Entity*>{a.get(), d.get(), c.get()}));
    // An index of -1 marks an entity that is in no world list.
    EXPECT_EQ(b->getWorldIndex(), -1);
    expectIndicesMatchSlots();
    server->removeEntityFromWorld(c.get()); // the last one swaps with itself
    EXPECT_EQ(world(), (std::vector<Entity*>{a.get(), d.get()}));
    expectIndicesMatchSlots();

    // One below the first, exactly the count of entities, and far beyond it.
    for (int index : {-1, 2, 1 << 20}) {
        EXPECT_EQ(server->getEntity(index), nullptr);
        EXPECT_EQ(server->getPlayer(index), nullptr);
        EXPECT_EQ(server->getTrackedClass(index), nullptr);
    }
    // With no players even index 0 is outside the list.
    EXPECT_EQ(server->getPlayer(0), nullptr);
}

TEST_F(ServerRegistryTest, AStoredIndexThatNamesAnotherSlotIsReportedAndChangesNothing)
{
    qel_refptr<Entity> a(spawn(u"Crate", CVector3(0, 0, 0)));
    qel_refptr<Entity> b(spawn(u"Crate", CVector3(1, 0, 0)));
    // Makes a claim slot 1, which holds b. Trusting the index would take out the wrong entity.
    a->setWorldIndex(1);
    // The mismatch is reported in a box, which is caught here so that the test can read it.
    testsupport::ReportCapture reports;
    server->removeEntityFromWorld(a.get());
    EXPECT_TRUE(reports.boxes.contains("stored list index"));
    EXPECT_EQ(world(), (std::vector<Entity*>{a.get(), b.get()}));
    // The right index is put back before the fixture is torn down, so the list is consistent
    // again.
    a->setWorldIndex(0);
}

TEST_F(ServerRegistryTest, TheWorldHoldsItsEntitiesAndTheServerItsClasses)
{
    Entity* loose = spawn(u"Crate", CVector3(0, 0, 0));
    ASSERT_NE(loose, nullptr);
    // The single reference is the world's: the pointer that spawn returns carries none of its own.
    EXPECT_EQ(loose->getRefCount(), 1);

    // The constructor enters a class in the server's list, and the list owns it, so the test
    // deletes none of the three.
    auto* kept = new GameEntity(server.get(), CQelString(u"Kept"));
    auto* dropped = new GameEntity(server.get(), CQelString(u"Dropped"));
    auto* last = new GameEntity(server.get(), CQelString(u"Last"));
    const int count = server->getTrackedClassCount();
    EXPECT_EQ(server->getTrackedClass(count - 3), kept);
    // From here on the pointer names an object that is gone, and it may be used only as an
    // address.
    server->untrackEntityClass(dropped);
    EXPECT_EQ(server->getEntityClassByName(u"Dropped"), nullptr) << "the list held it last";
    EXPECT_EQ(server->getTrackedClassCount(), count - 1);
    EXPECT_EQ(server->getTrackedClass(count - 3), kept);
    // The last class moved from place count - 1 down to count - 2.
    EXPECT_EQ(server->getTrackedClass(count - 2), last);
    // Untracking again must do no more than compare the address, because the object behind it no
    // longer exists.
    server->untrackEntityClass(dropped);
    EXPECT_EQ(server->getTrackedClassCount(), count - 1);
}

TEST_F(ServerRegistryTest, SmallTablesKeepTheirFirstEntryAndAnswerTheirMissingValue)
{
    entitytest::RecordingNetPlayer* p = netPlayer();
    entitytest::RecordingNetPlayer* q = netPlayer();
    auto* first = static_cast<EntityInstance*>(spawn(u"Crate", CVector3(0, 0, 0)));
    auto* second = static_cast<EntityInstance*>(spawn(u"Crate", CVector3(0, 0, 0)));
    EXPECT_EQ(server->getFirstNetPlayer(), nullptr);
    // A null player is ignored, which the first registered player below confirms.
    server->registerNetPlayer(nullptr, first);
    server->registerNetPlayer(p, first);
    // The second entity for the same player is refused and the first one stays.
    server->registerNetPlayer(p, second);
    EXPECT_EQ(server->getPlayerByNet(p), first);
    EXPECT_EQ(server->getPlayerByNet(q), nullptr);
    EXPECT_EQ(server->getFirstNetPlayer(), p);
    server->unregisterNetPlayer(nullptr);
    server->unregisterNetPlayer(p);
    EXPECT_EQ(server->getPlayerByNet(p), nullptr);

    // The answer for a number without a link is -1, so a stored value of -1 could not be told from
    // a missing one.
    EXPECT_EQ(server->findIntLink(4), -1);
    server->addIntLink(4, 40);
    server->addIntLink(4, 41);
    EXPECT_EQ(server->findIntLink(4), 40);

    server->registerInhibitor(first, nullptr);
    server->registerInhibitor(first, nullptr);
    server->registerInhibitor(nullptr, nullptr);
    // Three calls and one entry: the repeated entity and the null one are not added.
    EXPECT_EQ(server->getInhibitorCount(), 1);
    server->unregisterInhibitor(first);
    EXPECT_EQ(server->getInhibitorCount(), 0);

    EntityClass* crate = server->getEntityFactory()->findEntityClass(u"Crate");
    server->addOnGameStart(crate, 5);
    server->addOnGameStart(nullptr, 1);
    server->addOnGameStart(crate, 2);
    // Unlike the tables above, the start list keeps repeated and null classes, each as an entry of
    // its own.
    ASSERT_EQ(server->getStartItemCount(), 3);
    EXPECT_EQ(server->getStartItem(2), std::make_pair(crate, 2));
    // Past the end comes a pair of null and 0, not an error.
    EXPECT_EQ(server->getStartItem(3), std::make_pair(static_cast<EntityClass*>(nullptr), 0));
}

TEST_F(ServerRegistryTest, SphereQueriesFindStrictlyInsideTheRadiusAndByGroupAncestor)
{
    qel_refptr<GameClassDescription> monster(new GameClassDescription(u"Monster"));
    // The second argument is the parent group, so a query for the parent has to find this class
    // too.
    qel_refptr<GameClassDescription> frog(new GameClassDescription(u"Frog", monster.get()));
    registerClass(u"Frog", u"", frog.get());
    Entity* crate = spawn(u"Crate", CVector3(3, 0, 0));
    Entity* animal = spawn(u"Frog", CVector3(0, 4, 0));
    const CVector3 origin(0, 0, 0);
    // The crate lies at distance 3, and a radius of 3 does not reach it, as the distance must be
    // smaller.
    EXPECT_EQ(server->getEntityInSphere(nullptr, origin, 3.0f, nullptr), nullptr) << "exactly on the sphere";
    // For the same reason a radius of 0 finds nothing, even right at the crate's position.
    EXPECT_EQ(server->getEntityInSphere(nullptr, CVector3(3, 0, 0), 0.0f, nullptr), nullptr);
    EXPECT_EQ(server->getEntityInSphere(nullptr, origin, 3.01f, nullptr), crate);
    // The first argument is where the search goes on from: that entity and those before it are
    // passed over. Calling again with each result walks through all matches.
    EXPECT_EQ(server->getEntityInSphere(crate, origin, 5.0f, nullptr), animal);
    // The crate is nearer and earlier in the list but has no such group, so it is skipped.
    EXPECT_EQ(server->getEntityInSphere(nullptr, origin, 5.0f, monster.get()), animal);
    std::vector<Entity*> found{crate};
    server->getEntitiesInSphere(nullptr, false, origin, 10.0f, nullptr, &found);
    // The matches are appended without clearing the list or looking for repeats, so the crate
    // stands there twice.
    EXPECT_EQ(found, (std::vector<Entity*>{crate, crate, animal}));
}

TEST_F(ServerRegistryTest, BoxQueriesCountTouchingFacesAndYieldOnlyTheFirstMatch)
{
    // Entities without world object reach 16 around them here.
    Entity* a = spawn(u"Crate", CVector3(0, 0, 0));
    Entity* b = spawn(u"Crate", CVector3(1, 0, 0));
    Entity* c = spawn(u"Crate", CVector3(2, 0, 0));
    // The first crate ends at x = 16, just where the box begins, and that counts as a hit.
    EXPECT_EQ(server->getEntityInBox(nullptr, CBox(16, -1, -1, 20, 1, 1), nullptr), a) << "a face shared";
    // The three crates end at x = 16, 17 and 18, so only the last reaches a box starting at 17.5.
    EXPECT_EQ(server->getEntityInBox(nullptr, CBox(17.5f, -1, -1, 20, 1, 1), nullptr), c);
    EXPECT_EQ(server->getEntityInBox(nullptr, CBox(100, 0, 0, 101, 1, 1), nullptr), nullptr);
    EXPECT_EQ(server->getEntityInBox(a, CBox(-1, -1, -1, 1, 1, 1), nullptr), b);
    std::vector<Entity*> found;
    server->getEntitiesInBox(nullptr, CBox(-1, -1, -1, 1, 1, 1), nullptr, &found);
    // All three crates overlap this box, and still just the first is added.
    EXPECT_EQ(found, std::vector<Entity*>{a});
    // Starting after a, the call appends b and keeps what the list already holds.
    server->getFirstEntityInBox(a, CBox(-1, -1, -1, 1, 1, 1), nullptr, &found);
    EXPECT_EQ(found, (std::vector<Entity*>{a, b}));
}

TEST_F(ServerRegistryTest, CollectionsByBoxPassOverPlayersMapGroupsUnsavedClassesAndOpenFaces)
{
    auto* info = registerClass(u"Marker");
    // Entities of a class that is not saved are left out of the collections.
    info->setSerialize(false);
    entitytest::RecordingNetPlayer* player = netPlayer();
    spawnPlayer(u"Crate", player, CVector3(1, 1, 1));
    spawn(u"Marker", CVector3(1, 1, 1));
    auto group = std::make_unique<entitytest::RecordingNetGroup>();
    // This entity belongs to a map group, which is the one thing that sets it apart from the plain
    // crates.
    server->createEntity(CQelString(u"func_crate"), CVector3(1, 1, 1), NetRotation(), group.get());
    Entity* atMin = spawn(u"Crate", CVector3(0, 0, 0));
    Entity* atMax = spawn(u"Crate", CVector3(10, 10, 10));
    // The class editor's preview stands in the box: never collected by
    // position, by its box like any other.
    Entity* preview = spawn(u"Crate", CVector3(5, 5, 5));
    preview->setQueryExcluded(true);
    const CBox box(0, 0, 0, 10, 10, 10);
    std::vector<Entity*> inBox;
    server->findEntitiesInBox(box, inBox);
    // The test by position takes the minimum corner in and leaves the maximum corner out, so boxes
    // set side by side never both collect the same entity.
    EXPECT_EQ(inBox, std::vector<Entity*>{atMin});
    // Their world boxes reach 0.5 around: one touches the box with its
    // maximum face (found), one with its minimum face (not found).
    Entity* beyondMin = spawn(u"Crate", CVector3(-0.5f, -0.5f, -0.5f));
    Entity* beyondMax = spawn(u"Crate", CVector3(10.5f, 10.5f, 10.5f));
    std::vector<Entity*> touching;
    server->findEntitiesTouchingBox(box, touching);
    // The entity at (10, 10, 10) is found this time, as its box reaches from 9.5 into the query
    // box.
    EXPECT_EQ(touching, (std::vector<Entity*>{atMin, atMax, preview, beyondMin}));
    // Shows that the entity exists, so it is absent from the list because of the face rule and not
    // because spawning failed.
    EXPECT_NE(beyondMax, nullptr);
}

TEST_F(ServerRegistryTest, NamesAndClassesFindTheirEntities)
{
    auto* frogClass = registerClass(u"Frog");
    Entity* crate = spawn(u"Crate", CVector3(0, 0, 0));
    Entity* frog1 = spawn(u"Frog", CVector3(0, 0, 0));
    Entity* frog2 = spawn(u"Frog", CVector3(0, 0, 0));
    // Added in the reverse of spawning order, so the order of the result cannot come from chance
    // agreement with both.
    server->addEntityName(u"pond", frog2);
    server->addEntityName(u"pond", frog1);
    std::vector<Entity*> named{crate};
    server->appendEntitiesByName(u"pond", &named);
    server->getEntitiesByName(u"nowhere", &named);
    // Entities under one name come back ordered by address, which differs from run to run. The
    // test therefore sorts the two pointers itself.
    const auto [low, high] = std::minmax(frog1, frog2);
    EXPECT_EQ(named, (std::vector<Entity*>{crate, low, high}));
    EXPECT_EQ(server->getEntityByName(u"pond"), low);

    // Queries by class follow the world list, so the frog spawned first is the answer.
    EXPECT_EQ(server->findEntityOfClass(frogClass), frog1);
    std::vector<Entity*> frogs;
    server->getEntitiesOfClass(frogClass, &frogs);
    EXPECT_EQ(frogs, (std::vector<Entity*>{frog1, frog2}));
    // The choice is random, so the test can only ask that each draw is one of the two.
    for (int i = 0; i < 8; ++i) {
        Entity* any = server->getRandomEntityOfClass(frogClass);
        EXPECT_TRUE(any == frog1 || any == frog2);
    }
    auto* empty = registerClass(u"Nobody");
    // With no entity to choose from the answer is null.
    EXPECT_EQ(server->getRandomEntityOfClass(empty), nullptr);
    EXPECT_EQ(server->findEntityOfClass(empty), nullptr);
}

TEST_F(ServerRegistryTest, ItemNamesOfClasses)
{
    auto* apple = registerClass(u"Item_Apple");
    auto* item = new ItemModul(apple);
    item->setItemName(u"Apple");
    apple->setItemModul(item);
    EXPECT_EQ(server->getItemNameOfClass(u"Item_Apple"), CQelString(u"Apple"));
    // A class without an item module answers with its own name; only an unknown class gives the
    // marker text below.
    EXPECT_EQ(server->getItemNameOfClass(u"Crate"), CQelString(u"Crate"));
    EXPECT_EQ(server->getItemNameOfClass(u"Item_Pear"), CQelString(u"NOTFOUND"));
}

TEST_F(ServerRegistryTest, PlayerAndInhibitorDistances)
{
    const CVector3 here(0, 0, 0);
    // With nothing to measure, the answer is a very large distance, so a comparison with any
    // ordinary range reads as far away.
    EXPECT_FLOAT_EQ(server->getMinPlayerDistance(here), 1e10f);
    EXPECT_FLOAT_EQ(server->getInhibitorDistance(here), 1e10f);

    Entity* inhibitor = spawn(u"Crate", CVector3(0, 100, 0));
    server->registerInhibitor(inhibitor, nullptr);
    // The reach is taken off the distance: 100 - 24 = 76.
    EXPECT_FLOAT_EQ(server->getInhibitorDistance(here), 76.0f) << "beyond its reach of 24";
    // Only 20 away, which is within the reach. The result stops at 0 and does not become -4.
    EXPECT_FLOAT_EQ(server->getInhibitorDistance(CVector3(0, 80, 0)), 0.0f);

    entitytest::RecordingNetPlayer* p = netPlayer();
    spawnPlayer(u"Crate", p, CVector3(50, 0, 0));
    ASSERT_EQ(server->getPlayersCount(), 1);
    EXPECT_FLOAT_EQ(server->getMinPlayerDistance(here), 50.0f);
    // Players inhibit as well, with a reach of 32: 50 - 32 = 18 is less than the inhibitor's 76,
    // and the smallest value counts.
    EXPECT_FLOAT_EQ(server->getInhibitorDistance(here), 18.0f);
    // The player is 30 away, so 30 - 32 is held at 0.
    EXPECT_FLOAT_EQ(server->getInhibitorDistance(CVector3(20, 0, 0)), 0.0f) << "within 32 of the player";
}

TEST_F(ServerRegistryTest, RemovingEntitiesCollectsFirstAndCanSpareSomeOnes)
{
    auto* info = registerClass(u"Marker");
    info->setSerialize(false);
    entitytest::RecordingNetPlayer* p = netPlayer();
    EntityInstance* player = spawnPlayer(u"Crate", p, CVector3(0, 0, 0));
    Entity* marker = spawn(u"Marker", CVector3(0, 0, 0));
    for (int i = 0; i < 5; ++i)
        spawn(u"Crate", CVector3(float(i), 0, 0));
    // With true, players and entities of unsaved classes are spared. Removal swaps the last entity
    // into the freed slot, so a walk over the live list while removing would skip some.
    server->removeEntities(true);
    EXPECT_EQ(world(), (std::vector<Entity*>{player, marker}));
    // The world may hold the last reference to the player, and the test still has to read its
    // state after the removal.
    qel_refptr<Entity> holdPlayer(player);
    server->removeEntities(false);
    EXPECT_EQ(server->getEntityCount(), 0);
    EXPECT_EQ(server->getPlayersCount(), 0);
    EXPECT_EQ(holdPlayer->getEntityState(), esNone);
}

TEST_F(ServerRegistryTest, PrintedClassListBreaksAfterEveryTenthName)
{
    gametest::ServerWorld other;
    // The fixture's own server has classes; this one gets exactly ten.
    for (const char16_t* name : {u"A0", u"A1", u"A2", u"A3", u"A4", u"A5", u"A6", u"A7", u"A8", u"A9"})
        other.registerClass(name);
    testsupport::LogCapture log;
    other.server->printEntityClasses();
    const std::string dashes(33, '-');
    // The break comes right after the tenth name. With exactly ten names the rest of the list is
    // empty, which gives the blank line before the closing dashes.
    const std::vector<std::string> expected{
        "EntityClasses:", dashes, "A0, A1, A2, A3, A4, A5, A6, A7, A8, A9, ", "", dashes};
    EXPECT_EQ(log.lines, expected);
}

TEST_F(ServerRegistryTest, DisconnectingTellsTheModsAndTakesThePlayerOut)
{
    qel_refptr<gametest::RecordingModServer> mod(new gametest::RecordingModServer());
    server->addModServer(mod.get());
    entitytest::RecordingNetPlayer* p = netPlayer();
    entitytest::RecordingNetPlayer* stranger = netPlayer();
    // Held by the test because disconnecting takes the entity out of the world, and its state is
    // read afterwards.
    qel_refptr<EntityInstance> player(spawnPlayer(u"Crate", p, CVector3(0, 0, 0)));
    server->registerNetPlayer(p, player);

    // A network player without an entity changes nothing in the player list, but the mods are told
    // of it all the same, with a null entity.
    server->disconnectPlayer(stranger);
    EXPECT_EQ(server->getPlayersCount(), 1);
    server->disconnectPlayer(p);
    ASSERT_EQ(mod->disconnected.size(), 2u);
    EXPECT_EQ(mod->disconnected[0].player, stranger);
    EXPECT_EQ(mod->disconnected[0].entity, nullptr);
    // The mods receive the entity itself, although it has left the world by the time the call
    // returns.
    EXPECT_EQ(mod->disconnected[1].entity, player);
    EXPECT_EQ(server->getPlayerByNet(p), nullptr);
    EXPECT_EQ(server->getPlayersCount(), 0);
    EXPECT_EQ(player->getEntityState(), esNone);
}

} // namespace

// Landscape markers and the world map: what the marker module announces to
// the net system for an entity, when it refreshes and withdraws it, and the
// player's goal marker driven by the map element.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityInstance.h"
#include "event/Event.h"
#include "hud/HUDLandscape.h"
#include "hud/HUDManager.h"
#include "io/XmlDocument.h"
#include "marker/LandscapeMarker.h"
#include "marker/LandscapeMarkerEvents.h"
#include "math/Vector.h"
#include "modul/Value.h"
#include "property/EntityInstanceProperty.h"
#include "support/DescribedMembers.h"
#include "support/EntityFixture.h"
#include "support/EntityNodes.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

using gametest::FixedValue;
using gametest::ValueByEntity;

// A class with one marker, entities with a recording world object each, and
// the server's recording net system.
struct LandscapeMarkerTest : ::testing::Test, gametest::GameFixture {
    // The class is left uncompiled on purpose: make() compiles it, so a test can still register
    // more modules or set sources first, as the property test further down does.
    LandscapeMarkerTest()
    {
        cls = makeClass(u"Chest");
        marker = new LandscapeMarker(cls);
        marker->setName(u"chestmarker");
        marker->setClassName(u"constructionset");
        cls->registerModul(marker);
    }
    // A created entity of the compiled class, with a world object unless
    // told otherwise.
    entitytest::TestEntity* make(bool withWorldObject = true)
    {
        cls->compile();
        entitytest::TestEntity* e = withWorldObject ? makePlacedEntity(cls, CVector3(1, 2, 3)) : makeEntity(cls);
        // create() gives the entity its marker code but announces nothing. Entering the world is a
        // separate step that the tests take themselves with createEntity, updateMarker or
        // showMarker.
        e->create();
        return e;
    }
    // The index is range-checked by at(), so a call that was not recorded ends the test with an
    // exception instead of reading past the list.
    const entitytest::RecordingNetSystem::MarkerCall& call(size_t index) { return net->markerCalls.at(index); }

    EntityClass* cls;
    LandscapeMarker* marker;
};

TEST_F(LandscapeMarkerTest, UpdatingTwiceAnnouncesOnceThenSendsPositionAndText)
{
    // The marker gets the bare addresses of these locals, so they have to stay alive for as long
    // as the test calls the marker.
    FixedValue<CVector3> position(CVector3(10, 20, 30));
    FixedValue<CQelString> text(CQelString(u"My chest"));
    marker->setPositionSource(&position);
    marker->setDescriptionSource(&text);
    entitytest::TestEntity* e = make();
    // Owning a code and having a current marker are two different states: the code exists from
    // creation on, while the current marker exists only between an announcement and its
    // withdrawal.
    EXPECT_FALSE(marker->hasCurrentMarker(e));
    const SCode own = marker->getMarkerID(e);
    EXPECT_FALSE(own.isNull()) << "every entity gets its own code when it is created";

    // The first update finds no current marker and sends a single add that already carries code,
    // class name, type, text and position. The second finds one and sends position and text as two
    // calls in that order, even though neither value has changed in between.
    marker->updateMarker(e);
    marker->updateMarker(e);
    ASSERT_EQ(net->markerOperations(), "add position text");
    const NetMarkerInfo& added = call(0).info;
    EXPECT_TRUE(added.code == own);
    EXPECT_TRUE(added.sourceCode.isNull());
    EXPECT_EQ(toUtf8(added.className), "constructionset");
    EXPECT_EQ(added.type, LandscapeMarker::mpiEntity);
    EXPECT_EQ(toUtf8(added.text), "My chest");
    EXPECT_EQ(added.position, CVector3(10, 20, 30));
    EXPECT_EQ(call(0).attachedTo, e->net) << "an entity marker is attached to the world object";
    EXPECT_TRUE(marker->hasCurrentMarker(e));
    EXPECT_TRUE(marker->getCurrentMarkerID(e) == own);
    EXPECT_TRUE(call(1).info.code == own);
    EXPECT_EQ(call(1).info.position, CVector3(10, 20, 30));
    EXPECT_TRUE(call(2).info.code == own);
    EXPECT_EQ(toUtf8(call(2).info.text), "My chest");

    // Withdrawn by leaving the world, and nothing more to withdraw after.
    marker->destroyEntity(e);
    // destroyEntity has already withdrawn the marker, so this call finds none current and sends
    // nothing. The list therefore ends with one remove, not two.
    marker->removeMarker(e);
    EXPECT_EQ(net->markerOperations(), "add position text remove");
    EXPECT_TRUE(call(3).info.code == own);
    EXPECT_FALSE(marker->hasCurrentMarker(e));
}

TEST_F(LandscapeMarkerTest, AnInactiveMarkerIsWithdrawnAndComesBackUnderItsCode)
{
    // The constructor argument answers for entities without an entry in values. That lets the test
    // switch one entity off while others stay active.
    ValueByEntity<bool> active(true);
    marker->setActiveSource(&active);
    entitytest::TestEntity* e = make();
    const SCode own = marker->getMarkerID(e);
    // Here createEntity stands for entering the world and sends the first add. Of the three
    // updates that follow, the first withdraws, the second finds nothing left to withdraw and the
    // third announces again, which gives "add remove add".
    marker->createEntity(e);
    active.values[e] = false;
    marker->updateMarker(e);
    marker->updateMarker(e);
    active.values[e] = true;
    marker->updateMarker(e);
    ASSERT_EQ(net->markerOperations(), "add remove add");
    EXPECT_TRUE(call(1).info.code == own);
    EXPECT_TRUE(call(2).info.code == own);

    // Entering the world starts without a marker; an inactive one is not
    // shown there.
    entitytest::TestEntity* hidden = make();
    // The entry must be made before createEntity, because the marker asks its active source at
    // that moment. The call count stays at the three from the first entity.
    active.values[hidden] = false;
    marker->createEntity(hidden);
    EXPECT_EQ(net->markerCalls.size(), 3u);
    EXPECT_FALSE(marker->hasCurrentMarker(hidden));
}

TEST_F(LandscapeMarkerTest, TheTypeDecidesHowTheMarkerIsAnnounced)
{
    struct Row {
        int moduleType;
        float y;
        int announcedType;
        bool attached;
    };
    // Only mpiGlobal looks at the height: at -65536 or below it is announced as mpiGlobal2D, while
    // -65535 is still mpiGlobal. A marker that is mpiGlobal2D already stays so at height 5, and
    // mpiEntity keeps its type and its attachment even at -65536.
    const Row rows[] = {
        {LandscapeMarker::mpiGlobal, -65536.0f, LandscapeMarker::mpiGlobal2D, false},
        {LandscapeMarker::mpiGlobal, -70000.0f, LandscapeMarker::mpiGlobal2D, false},
        {LandscapeMarker::mpiGlobal, -65535.0f, LandscapeMarker::mpiGlobal, false},
        {LandscapeMarker::mpiGlobal2D, 5.0f, LandscapeMarker::mpiGlobal2D, false},
        {LandscapeMarker::mpiEntity, -65536.0f, LandscapeMarker::mpiEntity, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.y);
        net->markerCalls.clear();
        FixedValue<CVector3> position(CVector3(1, row.y, 2));
        marker->setPositionSource(&position);
        marker->setMarkerType(row.moduleType);
        // A new entity in each pass has no current marker yet, so showMarker has to answer with an
        // add. Reusing one would carry over the marker of the previous row.
        entitytest::TestEntity* e = make();
        marker->showMarker(e);
        ASSERT_EQ(net->markerOperations(), "add");
        EXPECT_EQ(call(0).info.type, row.announcedType);
        EXPECT_EQ(call(0).attachedTo, row.attached ? e->net : nullptr);
        EXPECT_EQ(marker->getMarkerType(), row.moduleType) << "the module keeps its own type";
        // The position source is destroyed at the end of this pass while the marker lives on, so
        // the marker must let go of the pointer first.
        marker->setPositionSource(nullptr);
    }
}

TEST_F(LandscapeMarkerTest, WithoutAWorldObjectNothingIsAnnouncedEvenByTheEvent)
{
    entitytest::TestEntity* e = make(false);
    marker->createEntity(e);
    std::unique_ptr<Event> update(EventRegistry::getInstance()->createEventById(3865));
    ASSERT_NE(update, nullptr);
    // Sending the event straight to the module takes the same path as an update. It is stopped by
    // the missing world object here and gives an add further down, once the object is set.
    update->sendToModul(e, e, marker);
    marker->showMarker(e);
    EXPECT_EQ(net->markerOperations(), "");
    EXPECT_FALSE(marker->hasCurrentMarker(e));

    // Once the object is there the next update announces it.
    qel_refptr<entitytest::RecordingNetEntity> object(new entitytest::RecordingNetEntity(CVector3(0, 0, 0)));
    // The entity gets a plain pointer, and the qel_refptr above keeps the object alive until the
    // pointer is cleared again.
    e->net = object.get();
    update->sendToModul(e, e, marker);
    EXPECT_EQ(net->markerOperations(), "add");
    // The pointer is cleared before the withdrawal, which shows that a remove needs only the
    // stored marker state and not the world object.
    e->net = nullptr;
    marker->removeMarker(e);

    // A world marker needs no world object.
    marker->setMarkerType(LandscapeMarker::mpiGlobal);
    // An mpiGlobal marker is not attached to anything, so the null world object that blocked the
    // mpiEntity marker no longer matters.
    marker->updateMarker(e);
    EXPECT_EQ(net->markerOperations(), "add remove add");
}

TEST_F(LandscapeMarkerTest, ALoadedEntityInTheWorldIsAnnouncedAgain)
{
    entitytest::TestEntity* e = make();
    marker->createEntity(e);
    // The entity has a current marker from createEntity, but its state is not esWorld, so
    // afterLoad neither withdraws nor repeats it.
    marker->afterLoad(e);
    EXPECT_EQ(net->markerOperations(), "add") << "not in the world: nothing";
    e->setEntityState(esWorld);
    // Clearing the record does not touch the marker's own state. The entity still counts as
    // announced, which is why the next afterLoad starts with a remove before it adds the marker
    // again under the same code.
    net->markerCalls.clear();
    marker->afterLoad(e);
    EXPECT_EQ(net->markerOperations(), "remove add");
    EXPECT_TRUE(call(1).info.code == marker->getMarkerID(e));
}

TEST_F(LandscapeMarkerTest, ASavedEntityKeepsItsCodeAndIsAnnouncedUnderItAfterLoading)
{
    GameEntity* beds = makeGameClass(u"Bed");
    auto* bedMarker = new LandscapeMarker(beds);
    bedMarker->setName(u"chestmarker");
    bedMarker->setClassName(u"bed");
    beds->registerModul(bedMarker);
    // The class must be compiled before an instance is spawned from it. This test uses a class of
    // its own, so the fixture's make() does not do it here.
    beds->compile();
    EntityInstance* bed = spawnInstance(beds, CVector3(4, 0, 4));
    ASSERT_TRUE(bedMarker->hasCurrentMarker(bed)) << "announced when it entered the world";
    const SCode own = bedMarker->getMarkerID(bed);

    CXMLDocument doc;
    CXNode* node = entitytest::saveEntityNode(bed, doc);
    // The announcement from spawning is dropped, so that whatever is recorded from here on comes
    // from loading.
    net->markerCalls.clear();
    // The instance starts with null in place of a class. It is usable with bedMarker only after
    // the saved node has been loaded into it.
    EntityInstance* back = makeInstance(nullptr);
    entitytest::loadEntityNode(back, node);
    ASSERT_FALSE(back->hasReadFailed());
    EXPECT_TRUE(bedMarker->getMarkerID(back) == own) << "not replaced by the creation while loading";
    // Only the last call is checked. The test demands that loading ends with an add under the
    // saved code, but does not fix what may be sent before it.
    ASSERT_FALSE(net->markerCalls.empty());
    EXPECT_EQ(net->markerCalls.back().what, "add");
    EXPECT_TRUE(net->markerCalls.back().info.code == own);
    EXPECT_TRUE(bedMarker->getCurrentMarkerID(back) == own);
}

TEST_F(LandscapeMarkerTest, DefaultsAndSettersWriteOnlyIntoPerEntityProperties)
{
    // The three properties have to be registered before the first make(), since that call compiles
    // the class.
    auto* activeProperty = new EntityInstanceBoolProperty(cls);
    activeProperty->setName(u"open");
    auto* positionProperty = new EntityInstanceVector3Property(cls);
    positionProperty->setName(u"place");
    auto* textProperty = new EntityInstanceStringProperty(cls);
    textProperty->setName(u"label");
    // The three pointers have different types, and a braced list in a range-for needs one common
    // element type, hence the casts to EntityModul.
    for (EntityModul* m : {static_cast<EntityModul*>(activeProperty), static_cast<EntityModul*>(positionProperty),
                           static_cast<EntityModul*>(textProperty)})
        cls->registerModul(m);
    entitytest::TestEntity* e = make();
    entitytest::TestEntity* other = make();
    // The value is set to true so that a stray write by setActive(e, false) would show: as long as
    // the property is not the marker's source it has to stay true.
    activeProperty->setValue(e, true);

    // Without sources the marker falls back to active, position zero and an empty description, so
    // a bare marker is shown by default.
    EXPECT_TRUE(marker->isActive(e));
    EXPECT_EQ(marker->getPosition(e), CVector3(0, 0, 0));
    EXPECT_EQ(toUtf8(marker->getDescription(e)), "");
    // No sources: nothing to write to.
    marker->setActive(e, false);
    marker->setPosition(e, CVector3(1, 1, 1));
    marker->setDescription(e, CQelString(u"x"));
    EXPECT_TRUE(activeProperty->getValue(e));
    EXPECT_EQ(positionProperty->getValue(e), CVector3(0, 0, 0));
    EXPECT_EQ(toUtf8(textProperty->getValue(e)), "");

    // Sources that are no per-entity properties keep their values.
    FixedValue<bool> fixedActive(true);
    FixedValue<CVector3> fixedPosition(CVector3(4, 5, 6));
    marker->setActiveSource(&fixedActive);
    marker->setPositionSource(&fixedPosition);
    // The setters write only if the source is a per-entity property. With any other source the
    // call is dropped silently, and getActive-style reads go on returning the source's value.
    marker->setActive(e, false);
    marker->setPosition(e, CVector3(1, 1, 1));
    EXPECT_TRUE(fixedActive.value);
    EXPECT_EQ(fixedPosition.value, CVector3(4, 5, 6));

    // Per-entity properties take the entity's values.
    marker->setActiveSource(activeProperty);
    marker->setPositionSource(positionProperty);
    marker->setDescriptionSource(textProperty);
    marker->setActive(e, false);
    marker->setPosition(e, CVector3(7, 8, 9));
    marker->setDescription(e, CQelString(u"Bed"));
    EXPECT_FALSE(marker->isActive(e));
    EXPECT_EQ(marker->getPosition(e), CVector3(7, 8, 9));
    EXPECT_EQ(toUtf8(marker->getDescription(e)), "Bed");
    // The position is stored per entity, so writing (7, 8, 9) for one leaves the other at zero
    // although both share the marker and the property.
    EXPECT_EQ(marker->getPosition(other), CVector3(0, 0, 0)) << "per entity";
}

TEST(LandscapeMarkerRegistration, DescribesItsMembersAndRegistersItsEvent)
{
    // The whole list is compared in order, so adding, renaming or moving a described member has to
    // be repeated here.
    EXPECT_EQ(gametest::describedKeys(LandscapeMarker::classNumber),
              (std::vector<std::string>{"ClassName", "Active", "MarkerType", "Position", "Description",
                                        "updateMarker"}));
    EXPECT_EQ(gametest::describedDefault(LandscapeMarker::classNumber, "Active"), "1");
    EXPECT_EQ(gametest::describedDefault(LandscapeMarker::classNumber, "MarkerType"), "1");
    EXPECT_EQ(gametest::describedDefault(LandscapeMarker::classNumber, "ClassName"), "");

    gametest::expectRegisteredEvent(3865, "Event_LandscapeMarker_updateMarker");
    Event_LandscapeMarker_updateMarkerCreator creator;
    EXPECT_EQ(creator.getParamCount(), 0);
    // With a parameter count of 0, index 0 is already out of range. The creator answers with an
    // empty name and type 0.
    EXPECT_EQ(toUtf8(creator.getParamName(0)), "");
    EXPECT_EQ(creator.getParamType(0), 0);
    std::unique_ptr<Event> update(EventRegistry::getInstance()->createEventById(3865));
    ASSERT_NE(update, nullptr);
    gametest::GameFixture world;
    EntityClass* cls = world.makeClass(u"Plain");
    // Neither module is registered with the class, so these references are what holds them during
    // the test.
    qel_refptr<entitytest::CountingModul> plain(new entitytest::CountingModul(cls));
    qel_refptr<LandscapeMarker> marker(new LandscapeMarker(cls));
    entitytest::TestEntity* e = world.makeEntity(cls);
    // The event accepts a module by its kind: with the same entity and class, the plain module is
    // refused and the marker is taken.
    EXPECT_FALSE(update->isDirectCaller(e, plain.get()));
    EXPECT_TRUE(update->isDirectCaller(e, marker.get()));
}

// The player's map element with its goal marker.
struct HUDLandscapeTest : LandscapeMarkerTest {
    // The manager is created and set on the class before the map element, which takes it as an
    // argument. The class stays uncompiled until makePlayer, so a goal marker must be added before
    // a player is made.
    HUDLandscapeTest()
    {
        players = makeGameClass(u"Player");
        auto* manager = new HUDManager(players);
        players->setHUDManager(manager);
        map = new HUDLandscape(players, manager);
        map->setName(u"landscape");
    }
    entitytest::TestEntity* makePlayer()
    {
        players->compile();
        entitytest::TestEntity* e = makePlacedEntity(players, CVector3(0, 0, 0));
        e->create();
        return e;
    }
    GameEntity* players;
    HUDLandscape* map;
};

TEST_F(HUDLandscapeTest, WithoutAGoalMarkerTheMapChangesNothing)
{
    EXPECT_EQ(toUtf8(map->getClassName()), "HUDLandscape");
    entitytest::TestEntity* e = makePlayer();
    // Without a goal marker the map does not even remember the target: active stays false and the
    // position stays zero, and getPlayerGoal reports no goal.
    map->setTargetMarker(e, CVector3(1, 2, 3), SCode(5));
    map->clearTargetMarker(e);
    EXPECT_FALSE(map->getMarkerActive(e));
    EXPECT_EQ(map->getMarkerPosition(e), CVector3(0, 0, 0));
    EXPECT_EQ(net->markerOperations(), "");
    CVector3 goal;
    EXPECT_FALSE(getPlayerGoal(e, goal));
}

TEST_F(HUDLandscapeTest, TheGoalFollowsTheMapAndIsWithdrawnWhenCleared)
{
    // The helper creates the marker, links it to the map and registers it with the player class
    // under its own name. The next lines check these connections.
    LandscapeMarker* goalMarker = addPlayerGoalMarker(players, map);
    ASSERT_NE(goalMarker, nullptr);
    EXPECT_EQ(map->getMarker(), goalMarker);
    EXPECT_EQ(players->getEntityModulByName(u"playertargetmarker"), goalMarker);
    entitytest::TestEntity* e = makePlayer();
    // The goal marker takes its active state from the map, which has no target yet, so entering
    // the world announces nothing.
    goalMarker->createEntity(e);
    EXPECT_EQ(net->markerOperations(), "") << "no goal yet";

    // A click on open land: a map goal without height.
    map->setTargetMarker(e, CVector3(5, -65538.0f, 7), SCode());
    ASSERT_EQ(net->markerOperations(), "add");
    EXPECT_EQ(toUtf8(call(0).info.className), "playertargetmarker");
    // -65538 lies below the limit of -65536, so the marker is announced as mpiGlobal2D, while the
    // height itself is passed on unchanged.
    EXPECT_EQ(call(0).info.type, LandscapeMarker::mpiGlobal2D);
    EXPECT_EQ(call(0).info.position, CVector3(5, -65538.0f, 7));
    EXPECT_EQ(call(0).attachedTo, nullptr);

    // A click on another marker: the goal takes its place and its code.
    const SCode chest = createCode();
    map->setTargetMarker(e, CVector3(1, 2, 3), chest);
    // A new target is not sent as a position and text refresh. The shown marker is withdrawn and
    // announced again, and the new add carries the changed source code and type.
    ASSERT_EQ(net->markerOperations(), "add remove add");
    EXPECT_TRUE(call(2).info.sourceCode == chest);
    EXPECT_EQ(call(2).info.position, CVector3(1, 2, 3));
    // Height 2 is above the limit, so the same marker is now announced with its plain type
    // mpiGlobal.
    EXPECT_EQ(call(2).info.type, LandscapeMarker::mpiGlobal);
    EXPECT_TRUE(call(2).info.code == call(0).info.code) << "the same goal marker";
    EXPECT_TRUE(map->getMarkerActive(e));
    // The map offers its state as value sources too, and they must agree with its getters for the
    // same player.
    EXPECT_TRUE(map->markerActiveSource.getValue(e));
    EXPECT_EQ(map->markerPositionSource.getValue(e), CVector3(1, 2, 3));
    CVector3 goal;
    ASSERT_TRUE(getPlayerGoal(e, goal));
    EXPECT_EQ(goal, CVector3(1, 2, 3));

    // A click on the goal itself clears it, and it stays withdrawn.
    map->clearTargetMarker(e);
    // An update after clearing finds the marker inactive and already withdrawn, so the list still
    // ends with a single remove.
    goalMarker->updateMarker(e);
    EXPECT_EQ(net->markerOperations(), "add remove add remove");
    EXPECT_FALSE(map->getMarkerActive(e));
    EXPECT_FALSE(goalMarker->hasCurrentMarker(e));
    EXPECT_FALSE(getPlayerGoal(e, goal));
}

} // namespace

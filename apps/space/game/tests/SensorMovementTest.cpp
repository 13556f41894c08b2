/*
 * Plays the client's part for a sensor entity: recording net entities report objects touching and
 * leaving its volume, and the tests read back who is inside and what the receivers heard. A report
 * runs from the net entity through the sensor's callback to the movement module, which picks a
 * receiver by the object's class description. The recording receivers append to one log shared by
 * the fixture, so order across receivers can be compared. Receivers have to be added before a
 * touch for the touch to count. Several tests end the sensor in the middle of such a report or
 * walk, where references and think counts must still balance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/ClassSystem.h"
#include "entity/Entity.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "modul/SensorReceiverModul.h"
#include "movement/SensorMovementModul.h"
#include "sense/SensorNetModul.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"

using namespace QelGame;

namespace {

// What a receiver heard: "enter"/"leave", the sensor, the object and
// whether the object was inside when it heard.
struct Heard {
    std::string what;
    SensorReceiverModul* receiver;
    Entity* sensor;
    Entity* object;
    bool inside;
};

// A receiver that writes what it hears to a shared log and, like a hurting
// area, keeps its sensor ticking while objects are inside.
class RecordingReceiver : public SensorReceiverModul {
public:
    // The owner may be null for a receiver that is only registered and looked up. The log stays
    // the caller's and has to outlive the receiver.
    RecordingReceiver(EntityClass* owner, std::vector<Heard>* log) : SensorReceiverModul(owner), log(log) {}
    void enterObject(EntityInterface* sensor, Entity* object) override
    {
        // Logged first, so the entry shows the set as it was before the think or the hook below
        // could change the sensor.
        hear("enter", sensor, object);
        if (holdsThinks)
            sensor->addThink("RecordingReceiver");
        // Runs last, once the think is taken. A hook that ends the sensor here therefore leaves a
        // think held, which the sensor itself has to give back.
        if (afterEnter)
            afterEnter(sensor);
    }
    void leaveObject(EntityInterface* sensor, Entity* object) override
    {
        hear("leave", sensor, object);
        // Takes back one think under the same name that entering used. The flag has to keep its
        // value while objects are inside, or the count no longer pairs up.
        if (holdsThinks)
            sensor->decThink("RecordingReceiver");
    }
    std::vector<Heard>* log;
    bool holdsThinks = false;
    std::function<void(EntityInterface*)> afterEnter;

private:
    void hear(const char* what, EntityInterface* sensor, Entity* object)
    {
        std::vector<Entity*> inside;
        // Asks for this receiver's own list, so an object that belongs to another receiver would
        // count as not inside. The movement module is known here because adding the receiver to it
        // sets the link.
        getSensorMovementModul()->getObjects(sensor, this, inside);
        const bool in = std::find(inside.begin(), inside.end(), object) != inside.end();
        log->push_back({what, this, sensor, object, in});
    }
};

// An instance that notes when it goes.
class WatchedInstance : public EntityInstance {
public:
    // The flag lies outside the instance, so a test can still read it after the instance is
    // deleted. It must outlive the instance.
    WatchedInstance(ServerCore* server, EntityClass* cls, bool* gone) : EntityInstance(server, cls), gone(gone) {}
    ~WatchedInstance() override { *gone = true; }
    bool* gone;
};

// One sensor class (creatures and items have receivers, rocks none) and
// the classes of the things that come near it.
struct SensorMovementTest : ::testing::Test, protected gametest::GameFixture {
    SensorMovementTest()
    {
        area = makeGameClass(u"HurtArea", nullptr);
        movement = new SensorMovementModul(area);
        area->setMovement(movement);
        // Both receivers have the same type and write to the same log; only the receiver pointer
        // in an entry tells them apart.
        creatures = new RecordingReceiver(area, &heard);
        items = new RecordingReceiver(area, &heard);
        area->registerModul(creatures);
        area->registerModul(items);
        // Compiled last, when the movement and both receivers are already in place.
        area->compile();
        // The new description hooks itself into its parent, which is why the pointer is not kept
        // and getChild(0) finds it again. The result is the chain Creature, Monster, Troll, with
        // one child at each step.
        new GameClassDescription(u"Monster", creature.get());
        new GameClassDescription(u"Troll", creature->getChild(0));
        // The troll class carries the deepest description, two steps below Creature, while the
        // beast class carries Creature itself. Together they cover the inherited and the direct
        // match.
        trollClass = makeGameClass(u"troll", creature->getChild(0)->getChild(0));
        creatureClass = makeGameClass(u"beast", creature.get());
        itemClass = makeGameClass(u"sword", item.get());
        rockClass = makeGameClass(u"rock", rock.get());
        for (GameEntity* cls : {trollClass, creatureClass, itemClass, rockClass})
            cls->compile();
    }
    // Lets the instances go while the receivers, their log and the classes are still there,
    // because a sensor may be in the world with objects inside when a test ends.
    ~SensorMovementTest() override { instances.clear(); }

    GameEntity* makeGameClass(const char16_t* name, GameClassDescription* description)
    {
        // Not compiled here, so that the caller can first give the class its movement and modules.
        auto* cls = new GameEntity(server.get(), CQelString(name, false), description);
        classes.emplace_back(cls);
        return cls;
    }
    // Into the world as the server puts it there.
    EntityInstance* spawn(EntityInstance* e)
    {
        // The list takes its reference before create() runs and holds the instance until a test
        // removes it or the fixture ends. Tests rely on the spawn order in this list.
        instances.emplace_back(e);
        e->create();
        e->setEntityState(esWorld);
        e->aftercreate();
        return e;
    }
    EntityInstance* spawn(EntityClass* cls) { return spawn(new EntityInstance(server.get(), cls)); }
    // Only for an entity that is in the world: leaving it gives up the net entity. The cast is
    // unchecked and rests on the fixture's net handing out recording entities.
    static entitytest::RecordingNetEntity* netOf(Entity* e)
    {
        return static_cast<entitytest::RecordingNetEntity*>(e->ei_getEntity());
    }
    // The client reports the object touching, respectively leaving, the
    // sensor's volume.
    bool touch(Entity* sensor, Entity* object) { return netOf(sensor)->touch(netOf(object)); }
    bool untouch(Entity* sensor, Entity* object) { return netOf(sensor)->untouch(netOf(object)); }
    std::vector<Entity*> objectsOf(Entity* sensor, SensorReceiverModul* receiver)
    {
        // Starts from an empty list, so the result holds just what this one call adds.
        std::vector<Entity*> list;
        movement->getObjects(static_cast<EntityInterface*>(sensor), receiver, list);
        return list;
    }
    // The set is walked in the order of the entities' addresses, which has nothing to do with the
    // order of spawning or touching. Expected lists are sorted the same way before they are
    // compared.
    static std::vector<Entity*> inSetOrder(std::vector<Entity*> entities)
    {
        std::sort(entities.begin(), entities.end());
        return entities;
    }

    testsupport::QuietLog quiet;
    qel_refptr<GameClassDescription> creature{new GameClassDescription(u"Creature")};
    qel_refptr<GameClassDescription> item{new GameClassDescription(u"Item")};
    qel_refptr<GameClassDescription> rock{new GameClassDescription(u"Rock")};
    GameEntity* area;
    SensorMovementModul* movement;
    RecordingReceiver* creatures;
    RecordingReceiver* items;
    GameEntity* trollClass;
    GameEntity* creatureClass;
    GameEntity* itemClass;
    GameEntity* rockClass;
    std::vector<Heard> heard;
    std::vector<qel_refptr<EntityInstance>> instances;
};

TEST_F(SensorMovementTest, AReceiverOfABaseClassHearsDerivedClassesAndTheFirstRegistrationWins)
{
    GameClassDescription* monster = creature->getChild(0);
    // Registering goes down the tree: Creature, Monster and Troll all get this receiver. The next
    // two calls find those places taken and leave them alone, so items ends up with the Item
    // branch only.
    movement->addReceiver(creature.get(), creatures);
    movement->addReceiver(monster, items); // later: changes nothing
    movement->addReceiver(creature.get(), items);
    movement->addReceiver(item.get(), items);
    EXPECT_EQ(movement->getReceiver(creature.get()), creatures);
    EXPECT_EQ(creatures->getSensorMovementModul(), movement);
    EXPECT_EQ(movement->getReceiver(monster->getChild(0)), creatures);
    // Registering locks the descriptions it reaches, down to the derived ones; a branch nobody
    // registered stays open.
    EXPECT_TRUE(monster->getChild(0)->isLocked());
    EXPECT_FALSE(rock->isLocked());

    EntityInstance* sensor = spawn(area);
    EntityInstance* troll = spawn(trollClass);
    EntityInstance* sword = spawn(itemClass);
    EXPECT_TRUE(touch(sensor, troll));
    EXPECT_TRUE(touch(sensor, sword));
    EXPECT_TRUE(untouch(sensor, troll));
    // Entering is in the set before the receiver hears of it, leaving after.
    ASSERT_EQ(heard.size(), 3u);
    const Heard expected[] = {{"enter", creatures, sensor, troll, true},
                              {"enter", items, sensor, sword, true},
                              {"leave", creatures, sensor, troll, true}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(heard[i].what, expected[i].what);
        EXPECT_EQ(heard[i].receiver, expected[i].receiver);
        EXPECT_EQ(heard[i].sensor, expected[i].sensor);
        EXPECT_EQ(heard[i].object, expected[i].object);
        EXPECT_EQ(heard[i].inside, expected[i].inside);
    }
    // The log entry for leaving says inside, yet the set is empty of the troll by now: removal
    // comes after the receiver's call.
    EXPECT_FALSE(movement->getSensorNetModul(sensor)->isInside(troll));

    // A derived class registered first keeps its own receiver.
    qel_refptr<SensorMovementModul> other(new SensorMovementModul(nullptr));
    qel_refptr<RecordingReceiver> trolls(new RecordingReceiver(nullptr, &heard));
    qel_refptr<RecordingReceiver> rest(new RecordingReceiver(nullptr, &heard));
    // Monster and Troll go to the first receiver. The later call for Creature fills in only
    // Creature, since the places below it are taken.
    other->addReceiver(monster, trolls.get());
    other->addReceiver(creature.get(), rest.get());
    EXPECT_EQ(other->getReceiver(monster->getChild(0)), trolls.get());
    EXPECT_EQ(other->getReceiver(creature.get()), rest.get());
}

TEST_F(SensorMovementTest, AnUnwantedObjectNeverEntersTheSetAndNoReceiverHearsOfIt)
{
    movement->addReceiver(creature.get(), creatures);
    EntityInstance* sensor = spawn(area);
    EntityInstance* stone = spawn(rockClass);
    EntityInstance* sword = spawn(itemClass); // a class with a description but no receiver
    EXPECT_FALSE(touch(sensor, stone));
    EXPECT_FALSE(touch(sensor, sword));

    // World objects that stand for no entity instance, reported anyway.
    SensorNetModul* callback = movement->getSensorNetModul(sensor);
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(netOf(sensor)->sensor, callback);
    entitytest::TestEntity* plain = makePlacedEntity(creatureClass, CVector3(0, 0, 0));
    // Gives the net entity an entity behind it that is no EntityInstance. The loop below then has
    // three cases: the wrong kind of entity, no entity, and a null pointer.
    plain->setEntity(plain->net);
    entitytest::RecordingNetEntity loose(CVector3(0, 0, 0));
    for (NetEntity* object : {static_cast<NetEntity*>(plain->net), static_cast<NetEntity*>(&loose),
                              static_cast<NetEntity*>(nullptr)}) {
        EXPECT_FALSE(callback->wantEntity(object));
        // Called directly although wantEntity() has just refused the object, so each callback has
        // to refuse it on its own account.
        callback->enterObject(object);
        callback->exitObject(object);
        callback->objectInEntity(object);
    }
    EXPECT_EQ(callback->getInsideCount(), 0);
    EXPECT_TRUE(heard.empty());
}

// Stops after the first entity, or makes each entity it is handed leave.
class ScriptedEnumerator : public EntityEnumerator {
public:
    bool onEntity(Entity* entity) override
    {
        // Recorded before the hook runs, so an entity is listed even if the hook makes it leave or
        // ends the sensor.
        seen.push_back(entity);
        if (leaving)
            leaving(entity);
        // Returning false asks the walk to stop, and enumObjects() then returns false as well.
        return !stopAtFirst;
    }
    std::vector<Entity*> seen;
    bool stopAtFirst = false;
    std::function<void(Entity*)> leaving;
};

TEST_F(SensorMovementTest, GetObjectsListsOnlyTheReceiversEntitiesInSetOrder)
{
    movement->addReceiver(creature.get(), creatures);
    movement->addReceiver(item.get(), items);
    EntityInstance* sensor = spawn(area);
    std::vector<Entity*> beasts, swords;
    for (int i = 0; i < 3; ++i) {
        // One of the three is a troll, so the list mixes a derived class with the base class under
        // one receiver.
        beasts.push_back(spawn(i == 1 ? trollClass : creatureClass));
        swords.push_back(spawn(itemClass));
    }
    for (size_t i = 0; i < 3; ++i) {
        // Touched in reverse order of spawning and alternating between the kinds, so neither order
        // can pass for the order of the set.
        touch(sensor, swords[2 - i]);
        touch(sensor, beasts[2 - i]);
    }
    touch(sensor, beasts[0]); // a second report keeps one entry
    EXPECT_EQ(objectsOf(sensor, creatures), inSetOrder(beasts));
    EXPECT_EQ(objectsOf(sensor, items), inSetOrder(swords));
    // A null receiver matches nothing; it does not mean all receivers.
    EXPECT_TRUE(objectsOf(sensor, nullptr).empty());

    ScriptedEnumerator first;
    first.stopAtFirst = true;
    EXPECT_FALSE(movement->enumObjects(sensor, creatures, &first));
    EXPECT_EQ(first.seen, std::vector<Entity*>{inSetOrder(beasts)[0]});

    // Objects that leave while being handed on do not end the walk.
    ScriptedEnumerator leaving;
    // Removes the entry from the very set that is being walked. The walk must neither skip the
    // next entity nor use the entry that has gone.
    leaving.leaving = [&](Entity* e) { untouch(sensor, e); };
    EXPECT_TRUE(movement->enumObjects(sensor, creatures, &leaving));
    EXPECT_EQ(leaving.seen, inSetOrder(beasts));
    EXPECT_TRUE(objectsOf(sensor, creatures).empty());
    EXPECT_EQ(objectsOf(sensor, items), inSetOrder(swords));
}

TEST_F(SensorMovementTest, AnEntityDestroyedWhileInsideStaysValidUntilTheSensorLetsItGo)
{
    movement->addReceiver(creature.get(), creatures);
    EntityInstance* sensor = spawn(area);
    bool gone = false;
    EntityInstance* troll = spawn(new WatchedInstance(server.get(), trollClass, &gone));
    // Fetched while the troll is still in the world, since it has no net entity to ask for after
    // the state change below.
    NetEntity* trollNet = netOf(troll);
    ASSERT_TRUE(touch(sensor, troll));
    troll->setEntityState(esNone); // its world object goes
    troll->destroy();
    // The troll was spawned last, so this drops its reference. From here on only the sensor's set
    // keeps it alive, and the raw pointer below is valid just as long.
    instances.pop_back(); // and the server lets it go
    EXPECT_FALSE(gone);
    EXPECT_EQ(objectsOf(sensor, creatures), std::vector<Entity*>{troll});
    EXPECT_EQ(troll->getEntityClass(), trollClass);
    // A report on the world object it gave up stands for no entity.
    EXPECT_FALSE(netOf(sensor)->untouch(trollNet));

    // Ending the sensor releases its set and with it the last reference, so the destructor runs
    // here. The troll pointer must not be used after this line.
    sensor->setEntityState(esNone);
    EXPECT_TRUE(gone);
}

TEST_F(SensorMovementTest, LeavingTheWorldEndsTheSensorAndGivesBackTheReceiversThinks)
{
    movement->addReceiver(creature.get(), creatures);
    movement->addReceiver(item.get(), items);
    creatures->holdsThinks = items->holdsThinks = true;
    EntityInstance* sensor = spawn(area);
    // The sensor may have thinks of its own, so later counts are compared with this starting value
    // and not with zero.
    const int ownThinks = sensor->getThinkCount();
    entitytest::RecordingNetEntity* sensorNet = netOf(sensor);
    ASSERT_EQ(sensorNet->sensors.size(), 1u);
    EntityInstance* troll = spawn(trollClass);
    EntityInstance* beast = spawn(creatureClass);
    EntityInstance* sword = spawn(itemClass);
    touch(sensor, troll);
    touch(sensor, troll); // twice in, once out: one reference stays
    untouch(sensor, troll);
    touch(sensor, beast);
    touch(sensor, sword);
    // Each enter takes a think, even a repeated one: the troll adds two and gives one back, the
    // beast and the sword add one each, so 2 - 1 + 1 + 1 = 3.
    EXPECT_EQ(sensor->getThinkCount(), ownThinks + 3);
    EXPECT_EQ(movement->getSensorNetModul(sensor)->getHeldThinks(), 3);
    heard.clear();

    sensor->setEntityState(esNone);
    EXPECT_TRUE(heard.empty()); // no exit for the entities inside
    // No receiver heard a leave, so none called decThink(). The sensor's callback counted the
    // three held thinks and gave them back itself.
    EXPECT_EQ(sensor->getThinkCount(), ownThinks);
    // The last move type is read below, which needs a list that is not empty.
    ASSERT_FALSE(sensorNet->moveTypes.empty());
    EXPECT_EQ(sensorNet->moveTypes.back().type, SensorMovementModul::moveTypeEmpty);
    EXPECT_FALSE(sensorNet->moveTypes.back().flag);
    EXPECT_EQ(sensorNet->moveTypes.back().data, nullptr);
    EXPECT_EQ(sensorNet->sensor, nullptr);
    EXPECT_EQ(movement->getSensorNetModul(sensor), nullptr);
    EXPECT_TRUE(objectsOf(sensor, creatures).empty());

    // Back in the world it starts empty with a new callback.
    sensor->setEntityState(esWorld);
    ASSERT_NE(movement->getSensorNetModul(sensor), nullptr);
    EXPECT_EQ(netOf(sensor)->sensor, movement->getSensorNetModul(sensor));
    EXPECT_TRUE(objectsOf(sensor, creatures).empty());
    EXPECT_TRUE(touch(sensor, beast));
    EXPECT_EQ(objectsOf(sensor, creatures), std::vector<Entity*>{beast});
    // Destroyed while in the world, with an entity inside: nothing stays.
    instances.erase(instances.begin());
}

TEST_F(SensorMovementTest, ASensorThatEndsWhileItHandsSomethingOnGoesSafely)
{
    movement->addReceiver(creature.get(), creatures);
    creatures->holdsThinks = true;
    // A zone that is used up by the first one to enter it.
    EntityInstance* once = spawn(area);
    const int ownThinks = once->getThinkCount();
    // Ends the sensor from inside its own enter report, so the callback that is still running
    // loses its owner before it returns.
    creatures->afterEnter = [](EntityInterface* sensor) { sensor->setEntityState(esNone); };
    EntityInstance* beast = spawn(creatureClass);
    // Kept before the touch, because the sensor gives up its net entity during the call and could
    // not be asked for it later.
    entitytest::RecordingNetEntity* onceNet = netOf(once);
    EXPECT_TRUE(onceNet->touch(netOf(beast)));
    // The receiver had taken its think before the hook ran, and no leave follows; the count is
    // even only because the ending sensor returns it.
    EXPECT_EQ(once->getThinkCount(), ownThinks);
    EXPECT_EQ(onceNet->moveTypes.back().type, SensorMovementModul::moveTypeEmpty);
    EXPECT_EQ(movement->getSensorNetModul(once), nullptr);

    // One that goes while its entities are handed on: the walk stops.
    creatures->afterEnter = nullptr;
    EntityInstance* sensor = spawn(area);
    touch(sensor, beast);
    touch(sensor, spawn(trollClass));
    ScriptedEnumerator ending;
    ending.leaving = [&](Entity*) { sensor->setEntityState(esNone); };
    EXPECT_FALSE(movement->enumObjects(sensor, creatures, &ending));
    EXPECT_EQ(ending.seen.size(), 1u);
    // The starting value was taken from the other sensor. It fits here because both are instances
    // of the same class.
    EXPECT_EQ(sensor->getThinkCount(), ownThinks);
}

TEST_F(SensorMovementTest, TheWalkOverDescriptionsEndsAtACycle)
{
    GameClassDescription* monster = creature->getChild(0);
    GameClassDescription* troll = monster->getChild(0);
    troll->registerChild(creature.get()); // a cycle, as a broken class file can make
    // Starts in the middle of the ring: Monster, Troll, then Creature through the new link, then
    // Monster again, which already has a receiver and ends the walk.
    movement->addReceiver(monster, creatures);
    EXPECT_EQ(movement->getReceiver(creature.get()), creatures);
    EXPECT_EQ(movement->getReceiver(troll), creatures);
    EXPECT_EQ(movement->getReceiver(item.get()), nullptr);
    // Undoes the link so that the fixture goes down with a plain tree. The second call returns
    // false because the child is no longer there.
    EXPECT_TRUE(troll->unregisterChild(creature.get()));
    EXPECT_FALSE(troll->unregisterChild(creature.get()));
}

} // namespace

// The map logic classes with a body, placed as a map places them: buttons,
// the rotating button, the wall toggle and the trigger volumes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "model/StaticModel.h"
#include "movement/RotationMovementModul.h"
#include "movement/SolidMovementModul.h"
#include "rules/FirstPersonGameRules.h"
#include "support/MapWorld.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// Members are built in the order they are declared: the log is quieted before the world is made
// and stays so until the world is gone, and the walker needs the world.
struct MapLogicTest : ::testing::Test {
    // Gives null if the entity's class has rules of another kind, so the tests use it only on
    // buttons.
    FirstPersonGameRules* rulesOf(Entity* entity)
    {
        return dynamic_cast<FirstPersonGameRules*>(gameClassOf(entity)->getGameRules());
    }
    // Use through the rules' use output, a touch by a walker and the remote
    // "opendoor", once each.
    void activateEveryWay(Entity* button, const char16_t* opendoor)
    {
        rulesOf(button)->getUseEventSource()->sendEvents(static_cast<EntityInterface*>(button));
        rulesOf(button)->touch(static_cast<EntityInterface*>(button), walker);
        world.send(opendoor);
    }
    testsupport::QuietLog quiet;
    gametest::MapWorld world;
    EntityInstance* walker = world.walker();
};

// The lock stands in front of all three ways of activation. Locked gives 0 hits, unlocked gives
// one hit for each way, so 3, and after swaplock the count stays there. A second swaplock opens
// the button again and a single opendoor makes it 4.
TEST_F(MapLogicTest, ALockedButtonIgnoresEveryActivationUntilUnlockedAndSwaplockToggles)
{
    EntityInstance* button = world.place(
        u"Button", {{u"name", u"b1"}, {u"activate", u"probe.hit"}, {u"locked", u"1"}, {u"useActivates", u"1"}});
    ASSERT_NE(button, nullptr);
    activateEveryWay(button, u"b1.opendoor");
    EXPECT_EQ(world.heardCount("hit"), 0);

    world.send(u"b1.unlock");
    activateEveryWay(button, u"b1.opendoor");
    EXPECT_EQ(world.heardCount("hit"), 3);

    world.send(u"b1.swaplock");
    activateEveryWay(button, u"b1.opendoor");
    EXPECT_EQ(world.heardCount("hit"), 3);
    world.send(u"b1.swaplock");
    world.send(u"b1.opendoor");
    EXPECT_EQ(world.heardCount("hit"), 4);
    world.send(u"b1.lock");
    world.send(u"b1.opendoor");
    EXPECT_EQ(world.heardCount("hit"), 4);
}

TEST_F(MapLogicTest, UseAndTouchActivateAButtonOnlyWhileTheirPropertiesSaySo)
{
    struct Case {
        gametest::MapProperties properties;
        bool useAble;
        int byUse;
        int byTouch;
    };
    const Case cases[] = {
        {{}, false, 0, 1}, // the defaults: touch only
        {{{u"useActivates", u"1"}}, true, 1, 1},
        {{{u"touchActivates", u"0"}}, false, 0, 0},
        {{{u"useActivates", u"1"}, {u"touchActivates", u"0"}}, true, 1, 0},
    };
    for (const Case& c : cases) {
        // A copy, because the table's rows are const and the output still has to be added.
        gametest::MapProperties properties = c.properties;
        properties[u"activate"] = u"probe.hit";
        EntityInstance* button = world.place(u"Button", properties);
        FirstPersonGameRules* rules = rulesOf(button);
        EXPECT_EQ(rules->getUseAbleValue(button), c.useAble);
        // Emptied before each way of activation, so that the use and the touch are counted apart.
        world.clearHeard();
        rules->getUseEventSource()->sendEvents(button);
        EXPECT_EQ(world.heardCount("hit"), c.byUse);
        world.clearHeard();
        rules->touch(button, walker);
        EXPECT_EQ(world.heardCount("hit"), c.byTouch);
        // The contact flag of the world object is touchActivates.
        ASSERT_FALSE(world.netOf(button)->moveTypes.empty());
        EXPECT_EQ(world.netOf(button)->moveTypes.back().flag, c.byTouch == 1);
    }
}

// The rotating button on a world object whose joint angle the test sets;
// maps place it by its class name "RotationButton".
struct RotationButtonTest : MapLogicTest {
    EntityInstance* placeButton(const char16_t* stayTime)
    {
        EntityInstance* button = world.place(
            u"RotationButton", {{u"name", u"rb"}, {u"activate", u"probe.hit"}, {u"StayTime", stayTime}});
        world.server->afterLoad();
        return button;
    }
    int state(Entity* button) { return world.movementState(button); }
    // Plays the part of the physics: it sets the angle on the world object, and the tick lets the
    // movement module notice it. Each call therefore also moves the game time on by 0.1 seconds.
    void turnTo(Entity* button, float angle)
    {
        world.netOf(button)->angle = angle;
        world.tick(0.1);
    }
};

// 90 degrees is the end of the way and 0 its start. With no stay time the button is never seen at
// rest at its destination: the tick that notices the arrival already sends it back.
TEST_F(RotationButtonTest, StayTimeZeroTurnsBackAtOnceOnArrival)
{
    EntityInstance* button = placeButton(u"0");
    EXPECT_EQ(state(button), SolidMovementModul::atSource);
    world.send(u"rb.opendoor");
    EXPECT_EQ(world.heardCount("hit"), 1);
    EXPECT_EQ(state(button), SolidMovementModul::movingToDest);
    turnTo(button, 90);
    EXPECT_EQ(state(button), SolidMovementModul::movingToSource);
    turnTo(button, 0);
    EXPECT_EQ(state(button), SolidMovementModul::atSource);
}

TEST_F(RotationButtonTest, TheDefaultStayTimeTurnsBackAfterTenSeconds)
{
    EntityInstance* button = placeButton(u"10");
    world.send(u"rb.opendoor");
    turnTo(button, 90);
    EXPECT_EQ(state(button), SolidMovementModul::atDest);
    // The stay counts from the arrival: 9.5 seconds are still too few, and with the 0.6 below it
    // is 10.1, just over the limit of 10.
    world.tick(9.5);
    EXPECT_EQ(state(button), SolidMovementModul::atDest);
    world.tick(0.6);
    EXPECT_EQ(state(button), SolidMovementModul::movingToSource);
}

TEST_F(RotationButtonTest, ANegativeStayTimeTogglesOnEveryActivation)
{
    EntityInstance* button = placeButton(u"-1");
    world.send(u"rb.opendoor");
    turnTo(button, 90);
    // A minute is far longer than the usual stay, which shows that no timer is running; only the
    // next activation turns the button back.
    world.tick(60);
    EXPECT_EQ(state(button), SolidMovementModul::atDest);
    world.send(u"rb.opendoor");
    EXPECT_EQ(state(button), SolidMovementModul::movingToSource);
    turnTo(button, 0);
    EXPECT_EQ(state(button), SolidMovementModul::atSource);
    world.send(u"rb.opendoor");
    EXPECT_EQ(state(button), SolidMovementModul::movingToDest);
    // The output fires on every activation, on the way back as well as on the way there.
    EXPECT_EQ(world.heardCount("hit"), 3);
}

TEST_F(MapLogicTest, AWallToggleStartsAsItsPropertySaysAndRemoteEventsShowAndHideIt)
{
    EntityInstance* shown = world.place(u"WallToggle", {{u"name", u"shown"}});
    EntityInstance* hidden =
        world.place(u"WallToggle", {{u"name", u"hidden"}, {u"defaultvisible_property", u"0"}});
    // Both toggles belong to one class and share this model; visibility is kept for each entity,
    // so the model is asked with the entity as argument.
    auto* model = dynamic_cast<StaticModel*>(gameClassOf(shown)->getModel());
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->isVisible(shown));
    EXPECT_FALSE(model->isVisible(hidden));
    // The hidden toggle starts invisible, so a swap shows it.
    world.send(u"hidden.swap");
    EXPECT_TRUE(model->isVisible(hidden));
    world.send(u"hidden.setInVisible");
    world.send(u"shown.setInVisible");
    EXPECT_FALSE(model->isVisible(hidden));
    EXPECT_FALSE(model->isVisible(shown));
    world.send(u"shown.setVisible");
    EXPECT_TRUE(model->isVisible(shown));
}

TEST_F(MapLogicTest, OnceSendsForTheFirstEntryOnlyUntilReset)
{
    EntityInstance* once = world.place(u"Once", {{u"name", u"o"}, {u"enter", u"probe.hit"}});
    auto* sensor = world.netOf(once);
    EXPECT_TRUE(sensor->touch(world.netOf(walker)));
    sensor->untouch(world.netOf(walker));
    // Another walker enters, so the silence is not merely because the same entity is touching
    // again.
    sensor->touch(world.netOf(world.walker()));
    EXPECT_EQ(world.heardCount("hit"), 1);
    world.send(u"o.reset");
    sensor->touch(world.netOf(world.walker()));
    EXPECT_EQ(world.heardCount("hit"), 2);
    // "disable" stops it without firing.
    world.send(u"o.reset");
    world.send(u"o.disable");
    sensor->touch(world.netOf(world.walker()));
    EXPECT_EQ(world.heardCount("hit"), 2);
    // Only monsters and players are sensed.
    EntityInstance* wall = world.place(u"Wall", {});
    // Ready again before the wall touches, so the result shows the filter by kind and not a volume
    // that was still switched off.
    world.send(u"o.reset");
    EXPECT_FALSE(sensor->touch(world.netOf(wall)));
    EXPECT_EQ(world.heardCount("hit"), 2);
}

// Entries come at 0, 1, 2 seconds and so on. With a reset time of 5 the first one sends, those at
// 1 to 4 are dropped, the one at 5 sends again and the one at 6 is dropped. Zero lets every entry
// through, and a negative time lets only the first.
TEST_F(MapLogicTest, MultipleSendsAtMostOncePerResetTime)
{
    struct Case {
        const char16_t* resetTime;
        std::vector<int> heardAfterEachEntry; // one entry a second
    };
    const Case cases[] = {
        {u"0", {1, 2, 3, 4, 5, 6, 7}},
        {u"5", {1, 1, 1, 1, 1, 2, 2}},
        {u"-1", {1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        world.clearHeard();
        EntityInstance* multiple =
            world.place(u"Multiple", {{u"enter", u"probe.hit"}, {u"resettime", c.resetTime}});
        std::vector<int> heard;
        for (size_t i = 0; i < c.heardAfterEachEntry.size(); ++i) {
            // A new walker each time makes every touch a real entry.
            world.netOf(multiple)->touch(world.netOf(world.walker()));
            heard.push_back(world.heardCount("hit"));
            world.tick(1.0);
        }
        EXPECT_EQ(heard, c.heardAfterEachEntry) << toUtf8(CQelString(c.resetTime, false));
    }
}

TEST_F(MapLogicTest, ATeleportSendsTheEnteringEntityToItsDestinationOrToTheOrigin)
{
    // The destination is found by name, and a button serves as well as any other placed entity.
    world.place(u"Button", {{u"name", u"spot"}}, CVector3(5, 6, 7));
    EntityInstance* toSpot = world.place(u"Teleport", {{u"destination", u"spot"}});
    EntityInstance* toNowhere = world.place(u"Teleport", {{u"destination", u"nobody"}});
    // Both start away from the origin and from the destination, so that an entity left where it
    // was would be noticed.
    EntityInstance* a = world.walker(CVector3(1, 1, 1));
    EntityInstance* b = world.walker(CVector3(2, 2, 2));
    world.netOf(toSpot)->touch(world.netOf(a));
    world.netOf(toNowhere)->touch(world.netOf(b));
    // The entity takes the exact position of the destination. A name that nobody has still moves
    // the other one, to the origin.
    EXPECT_EQ(a->ei_getPosition(), CVector3(5, 6, 7));
    EXPECT_EQ(b->ei_getPosition(), CVector3(0, 0, 0));
}

TEST_F(MapLogicTest, AHurtVolumeKeepsItselfThinkingWhileDamageAbleEntitiesAreInsideButHurtsNoOne)
{
    EntityInstance* hurt = world.place(u"Hurt", {{u"damagepersecound", u"50"}});
    EXPECT_TRUE(world.netOf(hurt)->touch(world.netOf(walker)));
    // The think index is the entity's place among the thinking ones, and -1 means that it does not
    // think. The volume costs time only from the first touch until the last entity has left.
    EXPECT_GE(hurt->getThinkIndex(), 0);
    world.tick(2.0);
    world.netOf(hurt)->untouch(world.netOf(walker));
    EXPECT_EQ(hurt->getThinkIndex(), -1);
}

TEST_F(MapLogicTest, TheRotatorMovesOnRemoteEventsAndStartsByItself)
{
    EntityInstance* still = world.place(u"Rotator", {{u"name", u"still"}, {u"AutoStart", u"0"}});
    // AutoStart is not given here and counts as on, so this one is already moving after the load.
    EntityInstance* turning = world.place(u"Rotator", {{u"name", u"turning"}});
    world.server->afterLoad();
    EXPECT_EQ(world.movementState(still), SolidMovementModul::atSource);
    EXPECT_EQ(world.movementState(turning), SolidMovementModul::movingToDest);
    world.send(u"still.move");
    EXPECT_EQ(world.movementState(still), SolidMovementModul::movingToDest);
    world.send(u"still.movereverse");
    EXPECT_EQ(world.movementState(still), SolidMovementModul::movingToSource);
    // Remembered so that the check below can tell the drive made by stop from those made by the
    // moves before it.
    const size_t drives = world.netOf(still)->selfMoves.size();
    world.send(u"still.stop");
    // Stopping must send exactly one more drive, with zero velocity; without it the world object
    // would keep the last one it was given.
    ASSERT_EQ(world.netOf(still)->selfMoves.size(), drives + 1);
    EXPECT_EQ(world.netOf(still)->selfMoves.back(), CVector3(0, 0, 0));
}

} // namespace

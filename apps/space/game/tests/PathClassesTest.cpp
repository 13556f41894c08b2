// Path points, path movers and rotation doors, registered as the editor
// creators register them and placed as a map places them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/MessageBoxCapture.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "movement/PathMovement.h"
#include "movement/SolidMovementModul.h"
#include "support/MapWorld.h"
#include "support/RecordingNet.h"

using namespace QelGame;

namespace {

const CVector3 at1(0, 0, 0), at2(10, 0, 0), at3(20, 0, 0);

// The path n1 -> n2 -> n3 (n1 says "on" when passed, n2 "hit", n3 "off")
// and a mover starting at n1.
struct PathClassTest : ::testing::Test {
    // Places the nodes with the extra properties of n2 and the mover with
    // its own, and starts the map.
    EntityInstance* placePath(const gametest::MapProperties& middle, gametest::MapProperties mover = {})
    {
        // n1 names n2 before that node is placed, so the links can only be followed once the whole
        // path exists.
        world.place(u"PathPoint", {{u"name", u"n1"}, {u"nexttarget", u"n2"}, {u"passEvent", u"probe.on"}}, at1);
        gametest::MapProperties n2{
            {u"name", u"n2"}, {u"nexttarget", u"n3"}, {u"prevtarget", u"n1"}, {u"passEvent", u"probe.hit"}};
        // Inserting into a map keeps keys that are already there, so a test can add properties to
        // n2 but cannot replace its name, links or event.
        n2.insert(middle.begin(), middle.end());
        world.place(u"PathPoint", n2, at2);
        world.place(u"PathPoint", {{u"name", u"n3"}, {u"prevtarget", u"n2"}, {u"passEvent", u"probe.off"}}, at3);
        // Assigned after the caller's properties, so the name "m" and the start node win over
        // whatever was passed in.
        mover[u"name"] = u"m";
        mover[u"start"] = u"n1";
        EntityInstance* m = world.place(u"PathMover", mover, at1);
        // Runs once the nodes and the mover are all placed; the tests send their first event only
        // after this.
        world.server->afterLoad();
        return m;
    }
    int state(Entity* mover) { return world.movementState(mover); }
    void arriveAt(Entity* mover, const CVector3& at) { world.arriveAt(mover, at); }
    // The last segment handed to the world object.
    entitytest::RecordingNetEntity::SolidPath segment(Entity* mover)
    {
        return world.netOf(mover)->solidPaths.back();
    }
    // The drive puts its speed into x, with the sign giving the direction along the segment.
    float driveSpeed(Entity* mover) { return world.netOf(mover)->selfMoves.back().x; }

    testsupport::QuietLog quiet;
    gametest::MapWorld world;
};

TEST_F(PathClassTest, AMoverPassesANodeWithoutWaitAndStopsAtTheLastOnlyTheNodePassedSending)
{
    // Without extra properties n2 neither waits nor teleports, so the mover runs straight through
    // it.
    EntityInstance* mover = placePath({});
    EXPECT_EQ(segment(mover).source, at1);
    EXPECT_EQ(segment(mover).destination, at2);
    world.send(u"m.moveToDest");
    EXPECT_EQ(state(mover), SolidMovementModul::movingToDest);
    arriveAt(mover, at2);
    // Arriving at n2 hands over the next segment while the state stays movingToDest, so no second
    // move event is needed.
    EXPECT_EQ(segment(mover).source, at2);
    EXPECT_EQ(segment(mover).destination, at3);
    EXPECT_EQ(state(mover), SolidMovementModul::movingToDest);
    arriveAt(mover, at3);
    EXPECT_EQ(state(mover), SolidMovementModul::atDest);
    world.tick(5.0);
    EXPECT_EQ(state(mover), SolidMovementModul::atDest);
    // Only n2 was passed. Leaving n1 did not send "on", and ending the travel at n3 did not send
    // "off".
    EXPECT_EQ(world.heard(), std::vector<std::string>{"hit"});

    // Backwards the same way: n2 is passed again, n1 ends the travel.
    world.send(u"m.moveToSource");
    EXPECT_EQ(state(mover), SolidMovementModul::movingToSource);
    arriveAt(mover, at2);
    // A segment keeps its forward order when travelled backwards: n1 remains the source and the
    // mover heads for it.
    EXPECT_EQ(segment(mover).source, at1);
    EXPECT_EQ(state(mover), SolidMovementModul::movingToSource);
    arriveAt(mover, at1);
    EXPECT_EQ(state(mover), SolidMovementModul::atSource);
    EXPECT_EQ(world.heard(), (std::vector<std::string>{"hit", "hit"}));
}

TEST_F(PathClassTest, ANodeThatWaitsForAnEventStopsTheMoverUntilTheNextMove)
{
    EntityInstance* mover = placePath({{u"waitforevent", u"1"}});
    world.send(u"m.moveToDest");
    arriveAt(mover, at2);
    world.tick(3.0);
    EXPECT_EQ(segment(mover).source, at2);
    // The mover already has the segment from n2 to n3 and stands at its source, hence atSource and
    // not atDest. Time alone does not start it; the tick of 3 seconds changes nothing.
    EXPECT_EQ(state(mover), SolidMovementModul::atSource);
    world.send(u"m.moveToDest");
    EXPECT_EQ(state(mover), SolidMovementModul::movingToDest);
    arriveAt(mover, at3);
    EXPECT_EQ(state(mover), SolidMovementModul::atDest);
}

TEST_F(PathClassTest, DuringANodesWaitingTimeRemoteMovesAreIgnored)
{
    EntityInstance* mover = placePath({{u"waittime", u"2"}});
    world.send(u"m.moveToDest");
    arriveAt(mover, at2);
    // While the wait runs the old segment stays loaded, so the mover counts as being at its
    // destination.
    EXPECT_EQ(state(mover), SolidMovementModul::atDest);
    world.send(u"m.moveToDest");
    world.send(u"m.moveToSource");
    world.tick(1.0);
    EXPECT_EQ(state(mover), SolidMovementModul::atDest);
    // One of the two seconds is over and both events were dropped: the segment from n1 is still
    // the current one.
    EXPECT_EQ(segment(mover).source, at1);
    // Completes the wait of 2 seconds, after which the mover takes the next segment and drives on
    // by itself.
    world.tick(1.0);
    EXPECT_EQ(segment(mover).source, at2);
    EXPECT_EQ(state(mover), SolidMovementModul::movingToDest);
}

TEST_F(PathClassTest, WithoutUseSpeedEachSegmentTakesTheSpeedOfItsStartNode)
{
    EntityInstance* mover = placePath({{u"targetspeed", u"32"}}, {{u"usespeed", u"0"}, {u"speed", u"5"}});
    world.send(u"m.moveToDest");
    // n1 sets no targetspeed and so yields 64; the mover's own speed of 5 is not used.
    EXPECT_EQ(driveSpeed(mover), 64.0f);
    arriveAt(mover, at2);
    EXPECT_EQ(driveSpeed(mover), 32.0f);
}

TEST_F(PathClassTest, WithUseSpeedTheMoverTakesItsOwnSpeed)
{
    EntityInstance* mover = placePath({{u"targetspeed", u"32"}}, {{u"speed", u"5"}});
    world.send(u"m.moveToDest");
    // usespeed is not given here, so taking the mover's own speed is what happens by default.
    EXPECT_EQ(driveSpeed(mover), 5.0f);
    arriveAt(mover, at2);
    EXPECT_EQ(driveSpeed(mover), 5.0f);
}

TEST_F(PathClassTest, ATeleportNodePutsTheMoverAtTheNextNode)
{
    EntityInstance* mover = placePath({{u"teleport", u"1"}});
    world.send(u"m.moveToDest");
    arriveAt(mover, at2);
    // The jump happens on arrival at n2, before the next tick.
    EXPECT_EQ(mover->ei_getPosition(), at3);
    world.tick(0.1);
    EXPECT_EQ(state(mover), SolidMovementModul::atDest);
    // The jump passes n2 and ends the travel at n3, so again only n2 sends its event.
    EXPECT_EQ(world.heard(), std::vector<std::string>{"hit"});
}

TEST_F(PathClassTest, AMoverWithoutItsStartNodeIsReportedOnce)
{
    testsupport::MessageBoxCapture shown;
    world.place(u"PathMover", {{u"name", u"lost"}, {u"start", u"nowhere"}}, CVector3(1, 2, 3));
    world.server->afterLoad();
    world.send(u"lost.moveToDest");
    world.tick(0.1);
    // Loading, the move event and the tick may each look for the start node, but the message is
    // shown just once.
    EXPECT_EQ(shown.texts, std::vector<std::string>{"startnode for pathcontroller not found"});
}

TEST_F(PathClassTest, NodesNamingEachOtherGoWhenTheyLeaveTheWorld)
{
    // The test holds one reference to each node, so both can still be read after they have left
    // the world.
    qel_refptr<EntityInstance> a(world.place(u"PathPoint", {{u"name", u"a"}, {u"nexttarget", u"b"}}));
    qel_refptr<EntityInstance> b(world.place(u"PathPoint", {{u"name", u"b"}, {u"prevtarget", u"a"}}));
    PathEntity* nodes = world.server->getPathPointModul();
    ASSERT_NE(nodes, nullptr);
    // Looks the neighbours up by name, so that each node really refers to the other before they
    // leave.
    EXPECT_EQ(nodes->getNextNode(a.get()), b.get());
    EXPECT_EQ(nodes->getPrevNode(b.get()), a.get());
    a->setEntityState(esNone);
    b->setEntityState(esNone);
    EXPECT_EQ(a->getRefCount(), 1);
    // Only the test's references remain. Had the nodes kept theirs, the two would hold each other
    // alive.
    EXPECT_EQ(b->getRefCount(), 1);
}

TEST_F(PathClassTest, ARotationDoorIsAReturningOneAxisSolidBetweenItsAngles)
{
    EntityInstance* door = world.place(u"RotationDoor", {{u"MinAngle", u"-30"}});
    world.server->afterLoad();
    const auto& axes = world.netOf(door)->oneAxes;
    // Checked first because back() on an empty list is undefined.
    ASSERT_FALSE(axes.empty());
    EXPECT_TRUE(axes.back().returning);
    EXPECT_EQ(axes.back().minimum, -30.0f);
    // Only MinAngle was given; the maximum of 90 and the force of 10 are the class's own defaults.
    EXPECT_EQ(axes.back().maximum, 90.0f);
    EXPECT_EQ(axes.back().force, 10.0f);
    // It does not start by itself.
    EXPECT_EQ(state(door), SolidMovementModul::atSource);
}

} // namespace

/*
 * Drives a hinged door through its commands and checks the states, joint limits and drive speeds
 * that result. A command goes from the door control to the rotation, which sets the speed on a
 * recording net entity. No physics runs: a test writes the joint angle by hand and lets the
 * rotation think, and an arrival then travels back to the control and changes the door state. Door
 * state and movement state are separate numbers kept per entity, and the same number means
 * different things in each: 3 is closing for the door but moving to the destination for the
 * rotation.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "event/Event.h"
#include "event/EventRegistration.h"
#include "modul/Value.h"
#include "movement/DoorControl.h"
#include "movement/RotationMovementModul.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"

using namespace QelGame;
using gametest::FixedValue;

namespace {

struct DoorTest : ::testing::Test, gametest::GameFixture {
    DoorTest()
    {
        cls = makeClass(u"Doors");
        rotation = new RotationMovementModul(cls);
        rotation->setName(u"hinge");
        cls->registerModul(rotation);
        control = new DoorControl(cls);
        control->setName(u"door");
        cls->registerModul(control);
        // The link is needed in both directions: the control commands the movement, and the
        // movement reports its arrivals to the control.
        control->setMovement(rotation);
        rotation->setMovementControl(control);
        // The rotation gets the addresses of fixture members, so a test can change an end or the
        // speed later by writing the member's value.
        rotation->setSourceAngleSource(&source);
        rotation->setDestAngleSource(&dest);
        rotation->setSpeedSource(&speed);
        // Without this the joint gets no real limits and no arrival is ever reported, as the test
        // of the inactive rotation shows.
        rotation->setRotationActive(true);
        // Both modules are registered before the class is compiled, and the entity is made from
        // the compiled class.
        cls->compile();
        door = makePlacedEntity(cls, CVector3(0, 0, 0));
        door->setEntityState(esWorld);
    }
    entitytest::RecordingNetEntity* net() { return netOf(door); }
    // The joint turns to the angle; one tick.
    void turnTo(float angle)
    {
        // The angle stands in for the physics and must be written first, because the think call
        // compares it with the end being moved to.
        net()->angle = angle;
        rotation->think(door, 0.1);
    }

    testsupport::QuietLog quiet; // the arrival lines
    entitytest::RecordingNetSystem& netSystem = *NetHolder::net;
    FixedValue<float> source{0};
    FixedValue<float> dest{90};
    // The speed shows up as the y part of the drive: +2 towards the destination, -2 towards the
    // source.
    FixedValue<float> speed{2};
    EntityClass* cls;
    RotationMovementModul* rotation;
    DoorControl* control;
    entitytest::TestEntity* door;
};

TEST_F(DoorTest, OpenArriveActivateArriveGoesRoundTheStates)
{
    // The door states in order are 0 closed, 1 opening, 2 open and 3 closing.
    std::vector<int> states{control->getState(door)};
    control->openDoor(door);
    states.push_back(control->getState(door));
    EXPECT_EQ(net()->getSelfMove(), CVector3(0, 2, 0));
    turnTo(90);
    states.push_back(control->getState(door));
    control->activate(door);
    states.push_back(control->getState(door));
    EXPECT_EQ(net()->getSelfMove(), CVector3(0, -2, 0));
    // 45 is neither end, so this think must leave the door closing. Only the angle 0 afterwards
    // finishes the move.
    turnTo(45); // on the way
    turnTo(0);
    states.push_back(control->getState(door));
    EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 3, 0}));
    // The move asked for thinking when it began and gave it up on arrival, so a resting door costs
    // no think calls.
    EXPECT_EQ(door->getThinkCount(), 0);
    EXPECT_EQ(net()->getSelfMove(), CVector3(0, 0, 0));
}

TEST_F(DoorTest, CommandsThatHaveNothingToDo)
{
    control->closeDoor(door); // closed already
    EXPECT_EQ(control->getState(door), 0);
    // An empty list means that the drive was not touched at all, not even to stop it.
    EXPECT_TRUE(net()->selfMoves.empty());

    // Setting the door state does not move the rotation, so both numbers are written by hand to
    // describe a door that is really open.
    control->setState(door, DoorControl::open);
    rotation->setMovementState(door, SolidMovementModul::atDest);
    control->openDoor(door); // open already
    EXPECT_EQ(control->getState(door), 2);
    EXPECT_TRUE(net()->selfMoves.empty());

    // A state the control never writes: every command is ignored.
    control->setState(door, 7);
    control->activate(door);
    control->openDoor(door);
    control->closeDoor(door);
    EXPECT_EQ(control->getState(door), 7);
    EXPECT_FALSE(control->isMoveAble(door));
    EXPECT_FALSE(control->getIsMoveAbleSource()->getValue(door));
    control->setState(door, 3);
    EXPECT_TRUE(control->getIsMoveAbleSource()->getValue(door));
    // Numbers below the range are refused just like those above it.
    control->setState(door, -1);
    EXPECT_FALSE(control->isMoveAble(door));

    // Without a movement the commands are skipped.
    control->setState(door, 0);
    control->setMovement(nullptr);
    control->activate(door);
    control->openDoor(door);
    // The door does not go to opening either: with nothing to move it, the state is left as it
    // was.
    EXPECT_EQ(control->getState(door), 0);
    EXPECT_TRUE(net()->selfMoves.empty());
}

TEST_F(DoorTest, AnArrivalReportedAtOnceIsTheStateThatStays)
{
    // The movement already rests at the destination: it reports the arrival
    // during the command.
    rotation->setMovementState(door, SolidMovementModul::atDest);
    // The control has to write "opening" before it calls the movement. Written afterwards, it
    // would replace the 2 set by the arrival with 1, and no second arrival would come to correct
    // it.
    control->openDoor(door);
    EXPECT_EQ(control->getState(door), 2);
    rotation->setMovementState(door, SolidMovementModul::atSource);
    control->activate(door);
    EXPECT_EQ(control->getState(door), 0);
}

TEST_F(DoorTest, RelativeAnglesStartFromTheOriginalYAngle)
{
    rotation->setRelative(true);
    // The entity was placed turned by 90, and relative ends are added to that: 0 + 90 = 90 for the
    // minimum and 90 + 90 = 180 for the maximum.
    net()->originalRotation.angles = CVector3(0, 90, 0);
    net()->originalPosition = CVector3(5, 6, 7);
    FixedValue<CVector3> pivot(CVector3(1, 0, 0));
    rotation->setSourcePositionSource(&pivot);
    rotation->updatePath(door, true);
    ASSERT_EQ(net()->oneAxes.size(), 1u);
    const auto& joint = net()->oneAxes[0];
    EXPECT_FALSE(joint.returning);
    EXPECT_EQ(joint.minimum, 90);
    EXPECT_EQ(joint.maximum, 180);
    EXPECT_EQ(joint.position, CVector3(5, 6, 7));
    EXPECT_EQ(joint.pivot, CVector3(1, 0, 0));
    EXPECT_EQ(joint.axis, CVector3(0, 1, 0));
    EXPECT_EQ(joint.force, 100);
    EXPECT_EQ(rotation->getStoredSource(door), CVector3(1, 0, 0));
    EXPECT_EQ(rotation->getStoredDest(door), CVector3(0, 1, 0));

    control->openDoor(door);
    // Taken as an absolute angle, 90 would be the open end. Here it is where the door starts, so
    // it goes on opening.
    turnTo(90); // the source, not the destination
    EXPECT_EQ(control->getState(door), 1);
    turnTo(180);
    EXPECT_EQ(control->getState(door), 2);
}

TEST_F(DoorTest, ArrivalIsWithinOneDegreeAcrossTheSeam)
{
    struct Case {
        float destination;
        float joint;
        bool arrives;
    };
    // Distance is measured round the circle: 359.5 and 0.3 are 0.8 apart and count as arrived,
    // while 0 and 358 are 2 apart. Without the seam, 89.2 is 0.8 short of 90 and arrives, but 88.9
    // is 1.1 short and does not.
    const Case cases[] = {{359.5f, 0.3f, true}, {0.3f, 359.5f, true}, {0, 358, false}, {90, 89.2f, true},
                          {90, 88.9f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joint);
        dest.value = c.destination;
        rotation->setMovementState(door, SolidMovementModul::atSource);
        control->setState(door, DoorControl::closed);
        // A case that did not arrive leaves its think request behind. These are released so that
        // each case begins with a resting door.
        while (door->getThinkCount() > 0)
            door->decThink(SolidMovementModul::thinkReason);
        control->openDoor(door);
        turnTo(c.joint);
        EXPECT_EQ(control->getState(door), c.arrives ? 2 : 1);
    }
}

TEST_F(DoorTest, AnInactiveRotationTurnsFreelyAndNeverArrives)
{
    rotation->setRotationActive(false);
    rotation->updatePath(door, true);
    ASSERT_EQ(net()->oneAxes.size(), 1u);
    // The limits lie more than a full turn away on both sides, so they do not stop the joint at
    // either configured end.
    EXPECT_EQ(net()->oneAxes[0].minimum, -400);
    EXPECT_EQ(net()->oneAxes[0].maximum, 400);
    rotation->moveToDest(door);
    turnTo(90);
    EXPECT_EQ(rotation->getMovementState(door), 3);
    EXPECT_EQ(door->getThinkCount(), 1);
    rotation->moveToSource(door);
    turnTo(0);
    EXPECT_EQ(rotation->getMovementState(door), 2);
    // Turning round during a move keeps the one think request and does not add a second.
    EXPECT_EQ(door->getThinkCount(), 1);
}

TEST_F(DoorTest, TheHoldFlagKeepsDrivingTowardsTheEndReached)
{
    rotation->setHoldAtEnd(true);
    rotation->moveToDest(door);
    turnTo(90);
    // A door without the flag has its drive set to zero on arrival. Here the speed stays, pressing
    // the door against the end it reached.
    EXPECT_EQ(net()->getSelfMove(), CVector3(0, 2, 0));
    rotation->moveToSource(door);
    turnTo(0);
    EXPECT_EQ(net()->getSelfMove(), CVector3(0, -2, 0));
    // Stopped half way it stops.
    rotation->moveToDest(door);
    // The flag applies to the ends only: a move stopped between them still sets the drive to zero.
    rotation->stopCurrentMove(door);
    EXPECT_EQ(net()->getSelfMove(), CVector3(0, 0, 0));
    // A state nobody writes: no drive call.
    const size_t before = net()->selfMoves.size();
    rotation->setMovementState(door, 9);
    rotation->stopMoving(door);
    EXPECT_EQ(net()->selfMoves.size(), before);
}

TEST_F(DoorTest, TheReturnDriveBuildsTheSelfReturningJoint)
{
    FixedValue<bool> returning(true);
    rotation->setReturnDriveSource(&returning);
    rotation->updatePath(door, true);
    ASSERT_EQ(net()->oneAxes.size(), 1u);
    EXPECT_TRUE(net()->oneAxes[0].returning);
    ASSERT_GE(net()->selfMoves.size(), 2u);
    // No move was commanded, so this drive towards the destination comes from building the path
    // itself.
    EXPECT_EQ(net()->selfMoves[0], CVector3(0, 2, 0));
}

TEST_F(DoorTest, ARotatorStartsOnInitUnlessLoadedOrToldNot)
{
    rotation->init(door);
    EXPECT_EQ(rotation->getMovementState(door), 3);
    EXPECT_EQ(door->getThinkCount(), 1);
    EXPECT_EQ(net()->oneAxes.size(), 1u);

    entitytest::TestEntity* loaded = makePlacedEntity(cls, CVector3(0, 0, 0));
    loaded->setEntityState(esWorld);
    // A loaded entity brings its own stored state, so init must not start it as if it were new.
    loaded->setLoaded(true);
    rotation->init(loaded);
    EXPECT_EQ(rotation->getMovementState(loaded), 0);
    EXPECT_EQ(loaded->getThinkCount(), 0);
    // Its stored state restarts the drive.
    rotation->setMovementState(loaded, SolidMovementModul::movingToSource);
    // The direction comes from the stored state: moving to the source gives the negative speed,
    // and thinking is asked for again.
    rotation->afterLoad(loaded);
    EXPECT_EQ(loaded->getThinkCount(), 1);
    EXPECT_EQ(netOf(loaded)->getSelfMove(), CVector3(0, -2, 0));

    FixedValue<bool> autostart(false);
    rotation->setAutostartSource(&autostart);
    entitytest::TestEntity* still = makePlacedEntity(cls, CVector3(0, 0, 0));
    rotation->init(still);
    EXPECT_EQ(rotation->getMovementState(still), 0);
}

TEST_F(DoorTest, WithoutWorldObjectOrAngleInputs)
{
    // Made without being placed, so there is no joint to read. The calls below must get by without
    // one, and neither end counts as reached.
    entitytest::TestEntity* loose = makeEntity(cls);
    loose->setEntityState(esWorld);
    rotation->updatePath(loose, true);
    rotation->moveToDest(loose);
    EXPECT_FALSE(rotation->isAtDest(loose));
    EXPECT_FALSE(rotation->isAtSource(loose));
    EXPECT_EQ(rotation->getRelativeAngle(loose, 10), 10);

    // Unset angles read 0.
    rotation->setSourceAngleSource(nullptr);
    rotation->setDestAngleSource(nullptr);
    rotation->updatePath(door, true);
    ASSERT_EQ(net()->oneAxes.size(), 1u);
    EXPECT_EQ(net()->oneAxes[0].minimum, 0);
    // The 90 of the fixture is no longer reached once its source is taken away, so both limits
    // fall together at 0.
    EXPECT_EQ(net()->oneAxes[0].maximum, 0);
}

TEST_F(DoorTest, TheDoorEventsCallTheCommands)
{
    struct EventCase {
        int id;
        const char* name;
        int state;
    };
    // The rows share one door and build on each other: open takes it from 0 to 1, activate turns
    // it round while it is still opening, and close then finds it closing and leaves it at 3.
    const EventCase cases[] = {{3702, "Event_DoorControl_openDoor", 1},
                               {3701, "Event_DoorControl_activate", 3},
                               {3703, "Event_DoorControl_closeDoor", 3}};
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Event> byName = gametest::registeredEvent(c.name, c.id);
        ASSERT_NE(byName, nullptr);
        // Only a door control may receive these events; another module of the same entity, or
        // none, is turned down.
        EXPECT_FALSE(byName->isDirectCaller(door, rotation));
        EXPECT_FALSE(byName->isDirectCaller(door, nullptr));
        EXPECT_TRUE(byName->isDirectCaller(door, control));
        byName->directCall(door, nullptr, control);
        EXPECT_EQ(control->getState(door), c.state);
    }
}

} // namespace

/*
 * Checks path following in two layers: the controller that keeps a current and a next node per
 * follower, and the movement that drives along the segment between them. In the first fixture the
 * controller's value sources feed the movement, while maps filled by the test stand in for the
 * node inputs. Most path tests call the controller directly and read its sources; others go
 * through the movement or through registered events. The second fixture drives a sliding door by
 * hand: the test sets the body's position and calls think, since the recording body does not move
 * by itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/MessageBoxCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/Event.h"
#include "event/EventRegistration.h"
#include "io/NodeItem.h"
#include "movement/NoneMovementModul.h"
#include "movement/PathMovement.h"
#include "support/FiringLog.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"
#include "text/TextConvert.h"

using namespace QelGame;
using gametest::ValueByEntity;

namespace {

// A path-point class (none movement and the node module "pathentity") and a
// follower class (the controller "pathcontrol" driving a path movement), as
// the server's content links them; the path P1 (0, 0, 0) -> P2 (10, 0, 0)
// -> P3 (10, 0, 10), the followers starting at P1.
struct PathTest : ::testing::Test, gametest::GameFixture {
    // Modules, movement and sources are all in place before each class is compiled, and entities
    // are spawned only from compiled classes. The node class comes first because the controller
    // needs its node module.
    PathTest()
    {
        points = new GameEntity(server.get(), CQelString(u"PathPoint"));
        classes.emplace_back(points);
        points->setMovement(new NoneMovementModul(points));
        nodes = new PathEntity(points);
        nodes->setName(u"pathentity");
        points->addModul(nodes);
        // The inputs are handed over as pointers to maps that are still empty. This works because
        // they are read per entity when asked, after link() has filled them.
        nodes->setNextTargetInput(&nextOf);
        nodes->setPrevTargetInput(&prevOf);
        points->compile();
        reached.watch(nodes->getReachedEvent(), nodes, "reached");

        followers = new GameEntity(server.get(), CQelString(u"Follower"));
        classes.emplace_back(followers);
        control = new PathController(followers);
        control->setName(u"pathcontrol");
        followers->addModul(control);
        control->setPathEntity(nodes);
        control->setStartNodeInput(&startOf);
        movement = new PathMovementModul(followers);
        followers->setMovement(movement);
        // These sources tie the two parts together: when the controller steps to another node, the
        // movement sees new ends and a new speed the next time it reads them.
        movement->setSourcePositionSource(&control->startPosition);
        movement->setDestPositionSource(&control->endPosition);
        movement->setSpeedSource(&control->currentSpeed);
        followers->compile();

        p1 = spawn(points, CVector3(0, 0, 0));
        p2 = spawn(points, CVector3(10, 0, 0));
        p3 = spawn(points, CVector3(10, 0, 10));
        link(p1, p2);
        link(p2, p3);
        follower = spawn(followers, CVector3(0, 0, 0));
        // Set last because p1 has to exist first. It applies to followers that have no entry of
        // their own, while tests give single followers another start through values.
        startOf.fallback = p1;
    }
    EntityInstance* spawn(GameEntity* cls, const CVector3& at) { return spawnInstance(cls, at); }
    // Records both directions, so one call lets the path be walked forwards and back. P1 gets no
    // predecessor and P3 no successor; both then read the nullptr fallback.
    void link(Entity* from, Entity* to)
    {
        nextOf.values[from] = to;
        prevOf.values[to] = from;
    }
    entitytest::RecordingNetEntity* netOf(Entity* e) { return static_cast<entitytest::RecordingNetEntity*>(e->getEntity()); }
    // The segment as the controller's position sources give it.
    std::vector<CVector3> segment(Entity* e)
    {
        // Reading the sources also sets a new follower up on its start node, so a call to this can
        // itself report a missing start.
        return {control->startPosition.getValue(e), control->endPosition.getValue(e)};
    }
    // Lists the nodes in the order in which their reached event fired, with repeats.
    std::vector<Entity*> reachedNodes() const
    {
        std::vector<Entity*> out;
        for (const gametest::Firing& f : reached.firings)
            out.push_back(f.entity);
        return out;
    }

    testsupport::QuietLog quiet;
    GameEntity* points;
    GameEntity* followers;
    PathEntity* nodes;
    PathController* control;
    PathMovementModul* movement;
    // Constructed with nullptr, so a node that was never linked has no neighbour.
    ValueByEntity<Entity*> nextOf{nullptr};
    ValueByEntity<Entity*> prevOf{nullptr};
    ValueByEntity<Entity*> startOf{nullptr};
    gametest::FiringLog reached;
    EntityInstance* p1;
    EntityInstance* p2;
    EntityInstance* p3;
    EntityInstance* follower;
};

const CVector3 at1(0, 0, 0), at2(10, 0, 0), at3(10, 0, 10);

TEST_F(PathTest, ReachEndStepsAlongThePathAndReachStartStepsBack)
{
    EXPECT_EQ(segment(follower), (std::vector<CVector3>{at1, at2}));
    // loadNext looks one node beyond the segment: P2 has a successor, so there is something to
    // load. loadPrev is false because P1 has no predecessor.
    EXPECT_TRUE(control->loadNext.getValue(follower));
    EXPECT_FALSE(control->loadPrev.getValue(follower));
    EXPECT_TRUE(reached.firings.empty());

    control->reachEnd(follower);
    EXPECT_EQ(segment(follower), (std::vector<CVector3>{at2, at3}));
    // reachEnd fires for the node at the end of the segment being left, here P2, and then makes
    // that node the current one.
    EXPECT_EQ(reachedNodes(), (std::vector<Entity*>{p2}));
    EXPECT_FALSE(control->loadNext.getValue(follower)); // P3 has no successor
    EXPECT_TRUE(control->loadPrev.getValue(follower));

    control->reachStart(follower);
    EXPECT_EQ(segment(follower), (std::vector<CVector3>{at1, at2}));
    // reachStart fires for the node at the segment's start, which is P2 again, and then steps back
    // to P1.
    EXPECT_EQ(reachedNodes(), (std::vector<Entity*>{p2, p2}));

    // The first call goes from (P1, P2) to (P2, P3); the second leaves P3 as the current node with
    // nothing after it.
    control->reachEnd(follower);
    control->reachEnd(follower);
    EXPECT_EQ(control->getCurrentNode(follower), p3);
    EXPECT_EQ(control->getNextNode(follower), nullptr);
    EXPECT_FALSE(control->continueStart.getValue(follower)); // no next node
    EXPECT_EQ(reachedNodes(), (std::vector<Entity*>{p2, p2, p2, p3}));
}

TEST_F(PathTest, ReachStartAtTheFirstNodeSetsTheStartSegmentUpAgain)
{
    EXPECT_EQ(control->getCurrentNode(follower), p1);
    control->reachStart(follower);
    // P1 has no predecessor to step to, but reaching it still fires its event.
    EXPECT_EQ(reachedNodes(), (std::vector<Entity*>{p1}));
    EXPECT_EQ(segment(follower), (std::vector<CVector3>{at1, at2}));
    EXPECT_EQ(control->getNextNode(follower), p2);
}

TEST_F(PathTest, SetUpFailuresAreReportedOncePerFollower)
{
    testsupport::MessageBoxCapture shown;
    EntityInstance* lost = spawn(followers, CVector3(1, 2, 3));
    // An explicit null entry overrides the fallback p1, so this follower has no start node.
    startOf.values[lost] = nullptr;
    EntityInstance* stuck = spawn(followers, CVector3(4, 5, 6));
    startOf.values[stuck] = p3; // P3 has no next node
    // Three rounds of reads and steps retry the failing set-up each time; the messages must still
    // come just once for each follower.
    for (int i = 0; i < 3; ++i) {
        segment(lost);
        segment(stuck);
        control->reachEnd(lost);
    }
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"startnode for pathcontroller not found",
                                                     "startnode must have a next node"}));
    // The start node is kept as the current node even though the path cannot go on from it.
    EXPECT_EQ(control->getCurrentNode(stuck), p3);
    EXPECT_EQ(control->getNextNode(stuck), nullptr);

    // A start node found later sets the path up; losing it again is told again.
    startOf.values[lost] = p1;
    // The failed set-up is not final: the next read tries again and finds P1 without any explicit
    // reset.
    EXPECT_EQ(segment(lost), (std::vector<CVector3>{at1, at2}));
    EXPECT_EQ(shown.boxes, 2);
}

TEST_F(PathTest, EmptyNodesAnswerTheFollowerAndDoNotTeleport)
{
    testsupport::MessageBoxCapture shown;
    // Each input would give a value that stands out (5, true, 7), so an answer of 0, false or 1
    // shows that it was not used.
    ValueByEntity<float> waits(5.0f);
    ValueByEntity<bool> teleport(true);
    ValueByEntity<float> speeds(7.0f);
    nodes->setWaitTimeInput(&waits);
    nodes->setTeleportInput(&teleport);
    nodes->setTargetSpeedInput(&speeds);
    EntityInstance* lost = spawn(followers, CVector3(1, 2, 3));
    startOf.values[lost] = nullptr;
    // With no nodes both ends fall back to the follower's own position, which gives a segment of
    // zero length.
    EXPECT_EQ(segment(lost), (std::vector<CVector3>{CVector3(1, 2, 3), CVector3(1, 2, 3)}));
    EXPECT_EQ(control->startWait.getValue(lost), 0.0);
    EXPECT_EQ(control->endWait.getValue(lost), 0.0);
    EXPECT_EQ(control->currentSpeed.getValue(lost), 1.0f);
    EXPECT_FALSE(control->loadNext.getValue(lost));
    EXPECT_FALSE(control->loadPrev.getValue(lost));
    EXPECT_FALSE(control->continueStart.getValue(lost));
    control->teleportToEnd(lost);
    control->teleportToStart(lost);
    EXPECT_EQ(lost->ei_getPosition(), CVector3(1, 2, 3));
    // asks counts the reads of an input. Zero in total proves that empty nodes are answered
    // without asking the inputs at all.
    EXPECT_EQ(waits.asks + teleport.asks + speeds.asks, 0);

    // Past the end of the path only the next node is missing.
    control->reachEnd(follower);
    control->reachEnd(follower);
    // Moves the body away from the path's nodes, so that the fallback to its own position can be
    // told from at3.
    netOf(follower)->position = CVector3(9, 9, 9);
    // The current node P3 still gives the source; the missing next node gives the follower's
    // position.
    EXPECT_EQ(segment(follower), (std::vector<CVector3>{at3, CVector3(9, 9, 9)}));
    EXPECT_EQ(control->endWait.getValue(follower), 0.0);
    // P3 has the teleport flag through the fallback, but there is no next node to go to, so the
    // follower stays.
    control->teleportToEnd(follower);
    EXPECT_EQ(follower->ei_getPosition(), CVector3(9, 9, 9));
}

TEST_F(PathTest, TheNodeInputsAreReadAtTheSegmentsEnds)
{
    // Without the inputs: no waits, speed 1, always go on.
    EXPECT_EQ(control->startWait.getValue(follower), 0.0);
    EXPECT_EQ(control->endWait.getValue(follower), 0.0);
    EXPECT_EQ(control->currentSpeed.getValue(follower), 1.0f);
    EXPECT_TRUE(control->continueStart.getValue(follower));
    EXPECT_TRUE(control->continueEnd.getValue(follower));
    EXPECT_FALSE(control->reverseStart.getValue(follower));
    EXPECT_FALSE(control->reverseEnd.getValue(follower));

    ValueByEntity<float> waits;
    waits.values = {{p1, 2.0f}, {p2, 3.0f}};
    ValueByEntity<float> speeds;
    speeds.values = {{p1, 4.0f}, {p2, 8.0f}};
    ValueByEntity<bool> waitForEvent;
    waitForEvent.values = {{p2, true}};
    nodes->setWaitTimeInput(&waits);
    nodes->setTargetSpeedInput(&speeds);
    nodes->setWaitForEventInput(&waitForEvent);
    // startWait comes from the current node P1 and endWait from the next node P2, giving 2 and 3.
    EXPECT_EQ(control->startWait.getValue(follower), 2.0);
    EXPECT_EQ(control->endWait.getValue(follower), 3.0);
    // The speed belongs to the current node: P1 gives 4 on this segment, and P2 gives 8 after the
    // step.
    EXPECT_EQ(control->currentSpeed.getValue(follower), 4.0f);
    EXPECT_FALSE(control->continueStart.getValue(follower)); // P2 waits for an event
    // continueEnd asks the current node and continueStart the next one. With only P2 flagged, the
    // two answers swap once P2 becomes the current node.
    EXPECT_TRUE(control->continueEnd.getValue(follower));
    control->reachEnd(follower);
    EXPECT_EQ(control->currentSpeed.getValue(follower), 8.0f);
    EXPECT_TRUE(control->continueStart.getValue(follower));
    EXPECT_FALSE(control->continueEnd.getValue(follower));
}

TEST_F(PathTest, TeleportsFollowTheCurrentNodesFlag)
{
    ValueByEntity<bool> teleport;
    // Only P2 is flagged, so the same two calls do nothing on the first segment and move the
    // follower on the second.
    teleport.values = {{p2, true}};
    nodes->setTeleportInput(&teleport);
    control->teleportToEnd(follower); // P1 does not teleport
    control->teleportToStart(follower);
    EXPECT_EQ(follower->ei_getPosition(), at1);

    control->reachEnd(follower);
    control->teleportToEnd(follower);
    // P3 has no flag of its own; what counts is the flag of P2, the node the segment starts at.
    EXPECT_EQ(follower->ei_getPosition(), at3);
    EXPECT_EQ(netOf(follower)->position, at3);
    // The same flag covers both directions, so this call brings the follower back to P2.
    control->teleportToStart(follower);
    EXPECT_EQ(follower->ei_getPosition(), at2);
}

TEST_F(PathTest, TheMovementDrivesAlongTheSegmentAndArrivesWithinAHundredTwentyEighth)
{
    ValueByEntity<float> speeds;
    speeds.values = {{p1, 4.0f}};
    nodes->setTargetSpeedInput(&speeds);
    entitytest::RecordingNetEntity* net = netOf(follower);
    // Hands the current segment to the world object and sets the state from the position; the
    // follower stands at P1, hence atSource.
    movement->updatePath(follower, false);
    ASSERT_EQ(net->solidPaths.size(), 1u);
    EXPECT_EQ(net->solidPaths[0].source, at1);
    EXPECT_EQ(net->solidPaths[0].destination, at2);
    EXPECT_EQ(net->solidPaths[0].force, 100.0f);
    EXPECT_FALSE(net->solidPaths[0].flag);
    EXPECT_EQ(movement->getStoredSource(follower), at1);
    EXPECT_EQ(movement->getStoredDest(follower), at2);
    EXPECT_EQ(movement->getMovementState(follower), SolidMovementModul::atSource);

    movement->moveToDest(follower);
    // The speed 4 from P1 is sent in x, positive towards the destination and negative towards the
    // source.
    EXPECT_EQ(net->selfMoves.back(), CVector3(4, 0, 0));
    struct Step {
        float offset; // from the destination along x
        int state;
    };
    // The arrival distance is a strict bound of 1/128. At exactly 1/128 short the follower is
    // still moving, at 1/256 it has arrived. Both offsets are powers of two, so the positions near
    // 10 are exact in float and the edge is really hit.
    const Step steps[] = {{-1.0f / 128.0f, SolidMovementModul::movingToDest}, {-1.0f / 256.0f, SolidMovementModul::atDest}};
    for (const Step& step : steps) {
        net->position = CVector3(10 + step.offset, 0, 0);
        // The step length has no influence on the outcome, as the position was just set by hand;
        // think only compares it with the destination.
        movement->think(follower, 0.1);
        EXPECT_EQ(movement->getMovementState(follower), step.state) << step.offset;
    }
    // Arrival stops the drive and gives back its think reference, so an idle follower no longer
    // thinks.
    EXPECT_EQ(net->selfMoves.back(), CVector3(0, 0, 0));
    EXPECT_EQ(follower->getThinkCount(), 0);

    movement->moveToSource(follower);
    EXPECT_EQ(net->selfMoves.back(), CVector3(-4, 0, 0));
    net->position = CVector3(1.0f / 256.0f, 0, 0);
    movement->think(follower, 0.1);
    EXPECT_EQ(movement->getMovementState(follower), SolidMovementModul::atSource);

    // Rebuilt at the destination: the state says so.
    net->position = at2;
    movement->updatePath(follower, false);
    EXPECT_EQ(movement->getMovementState(follower), SolidMovementModul::atDest);
    movement->setMovementState(follower, SolidMovementModul::movingToSource);
    // With true the state is left as it is. With false, as above, standing at P2 would have turned
    // it into atDest.
    movement->updatePath(follower, true);
    EXPECT_EQ(movement->getMovementState(follower), SolidMovementModul::movingToSource);
    // Turning is not the path's.
    NetRotation turn;
    turn.angles = CVector3(0, 90, 0);
    movement->setRotation(follower, turn);
    EXPECT_EQ(movement->getRotation(follower).angles, CVector3(0, 0, 0));
    // The path movement does not report a name of its own but that of SolidMovementModul.
    EXPECT_EQ(toUtf8(movement->getClassName()), "SolidMovementModul");
}

TEST_F(PathTest, TheEventsCallTheControllersMethods)
{
    // Flags all nodes, so the two teleport events below act whichever node is current.
    ValueByEntity<bool> teleport(true);
    nodes->setTeleportInput(&teleport);
    struct EventCase {
        int id;
        const char* name;
        Entity* current; // afterwards
        CVector3 position;
    };
    // The rows run in order on one follower and build on each other. reachEnd changes the nodes
    // but not the position, the teleports change the position to P3 and then P2 but not the nodes,
    // and reachStart returns to P1 while the follower stays at P2.
    const EventCase cases[] = {
        {2067, "Event_PathController_reachEnd", p2, at1},
        {2071, "Event_PathController_teleportToEnd", p2, at3},
        {2070, "Event_PathController_teleportToStart", p2, at2},
        {2066, "Event_PathController_reachStart", p1, at2},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        gametest::expectRegisteredEvent(c.id, c.name);
        // Made through the event registry, so this covers the registration and the call it leads
        // to.
        std::unique_ptr<Event> event = gametest::registeredEvent(c.name, c.id);
        ASSERT_NE(event, nullptr);
        // The event takes only the controller as its caller; the movement of the same follower is
        // refused.
        EXPECT_FALSE(event->isDirectCaller(follower, movement));
        EXPECT_TRUE(event->isDirectCaller(follower, control));
        event->directCall(follower, nullptr, control);
        EXPECT_EQ(control->getCurrentNode(follower), c.current);
        EXPECT_EQ(follower->ei_getPosition(), c.position);
    }
}

TEST_F(PathTest, ADestroyedNodeReadsAsEmpty)
{
    testsupport::MessageBoxCapture shown;
    control->reachEnd(follower); // (P2, P3)
    p3->destroy();
    // Puts the follower between the nodes, so that the end now read can only be its own position
    // and not what is left of P3.
    netOf(follower)->position = CVector3(5, 0, 0);
    EXPECT_EQ(segment(follower), (std::vector<CVector3>{at2, CVector3(5, 0, 0)}));
    EXPECT_FALSE(control->loadNext.getValue(follower));

    // Without its current node the follower sets up from the start again,
    // whose successor is gone now.
    p2->destroy();
    // P2 was the current node, so the getter falls back to the start node P1 and sets the path up
    // anew.
    EXPECT_EQ(control->getCurrentNode(follower), p1);
    // The input still names P2 as the successor of P1, yet a destroyed entity counts as no node.
    EXPECT_EQ(control->getNextNode(follower), nullptr);
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"startnode must have a next node"}));
}

TEST_F(PathTest, TheNodesAreKeptPerFollowerUnderTheControllersName)
{
    EntityInstance* second = spawn(followers, CVector3(0, 0, 0));
    control->reachEnd(follower);
    // The step of the first follower must not show in the second, although both share one
    // controller.
    EXPECT_EQ(control->getCurrentNode(second), p1);
    EXPECT_EQ(control->getCurrentNode(follower), p2);
    CNodeDescription* description = followers->getStateDescription();
    std::vector<std::string> names;
    for (int i = 0; i < description->getItemCount(); ++i)
        names.push_back(toUtf8(description->getItem(i)->getName()));
    // The item names begin with the module's name "pathcontrol", so renaming the module would also
    // rename the stored state.
    for (const char* name : {"pathcontrol_currentnode", "pathcontrol_nextnode"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_EQ(toUtf8(control->getClassName()), "EntityModul");
    EXPECT_EQ(toUtf8(nodes->getClassName()), "EntityModul");
}

} // namespace

namespace {

// A sliding door between (0, 0, 0) and (0, 3, 0) at speed 2, in the world.
struct SlideDoorTest : ::testing::Test, gametest::GameFixture {
    // Source is the closed position and destination the open one, so opening is a move to the
    // destination and closing a move back to the source.
    SlideDoorTest()
    {
        cls = new GameEntity(server.get(), CQelString(u"SlideDoor"));
        classes.emplace_back(cls);
        door = new SlideDoorMovementModul(cls);
        door->setName(u"slide");
        cls->setMovement(door);
        door->setSourcePositionSource(&closedAt);
        door->setDestPositionSource(&openAt);
        door->setSpeedSource(&speed);
        cls->compile();
        instance = spawnInstance(cls, CVector3(0, 0, 0));
        // The instance is initialised before its body is taken, because the tests then set
        // positions and read moves on that object.
        instance->init();
        body = static_cast<entitytest::RecordingNetEntity*>(instance->getEntity());
    }
    // Only the door's own think runs; the body stays where the test puts it, so an arrival has to
    // be staged by setting the position first.
    void tick(double seconds) { door->think(instance, seconds); }

    testsupport::QuietLog quiet;
    gametest::FixedValue<CVector3> closedAt{CVector3(0, 0, 0)};
    gametest::FixedValue<CVector3> openAt{CVector3(0, 3, 0)};
    gametest::FixedValue<float> speed{2.0f};
    GameEntity* cls;
    SlideDoorMovementModul* door;
    EntityInstance* instance;
    entitytest::RecordingNetEntity* body;
};

TEST_F(SlideDoorTest, OpensWaitsTheCloseDelayAndClosesByItself)
{
    EntityInstance* e = instance;
    door->open(e);
    EXPECT_EQ(door->getDoorState(e), SlideDoorMovementModul::doorOpening);
    EXPECT_EQ(e->getThinkCount(), 2); // the drive's and the door's
    // The door slides along y, yet the move is in x: the speed is given along the path's own axis
    // and not in world directions.
    EXPECT_EQ(body->selfMoves.back(), CVector3(2, 0, 0));

    body->position = CVector3(0, 3, 0);
    tick(0.1);
    EXPECT_EQ(door->getDoorState(e), SlideDoorMovementModul::doorOpen);
    // The tick that brings the arrival does not count against the delay, so the full 10 is left.
    EXPECT_EQ(door->getCloseTime(e), 10.0); // the close delay without a source
    // The drive has given back its reference on arrival; the door keeps its own to count the delay
    // down.
    EXPECT_EQ(e->getThinkCount(), 1);

    tick(4.0);
    EXPECT_EQ(door->getCloseTime(e), 6.0);
    EXPECT_EQ(door->getDoorState(e), SlideDoorMovementModul::doorOpen);
    // 6 seconds were left, so this tick runs past the end and the door starts to close.
    tick(7.0);
    EXPECT_EQ(door->getDoorState(e), SlideDoorMovementModul::doorClosing);
    EXPECT_EQ(body->selfMoves.back(), CVector3(-2, 0, 0));
    door->open(e); // only a closed door opens
    EXPECT_EQ(door->getDoorState(e), SlideDoorMovementModul::doorClosing);
    // Closing needs the drive again, which makes two. The refused open() in between took no
    // further reference.
    EXPECT_EQ(e->getThinkCount(), 2);

    body->position = CVector3(0, 0, 0);
    tick(0.1);
    EXPECT_EQ(door->getDoorState(e), SlideDoorMovementModul::doorClosed);
    EXPECT_EQ(door->getCloseTime(e), 0.0);
    // Closed means that both references are returned, so a resting door costs no thinking.
    EXPECT_EQ(e->getThinkCount(), 0);
}

TEST_F(SlideDoorTest, ADoorAlreadyOpenCountsDownAtOnceAndKeepsItsReferenceOverALoad)
{
    EntityInstance* e = instance;
    gametest::FixedValue<float> delay(1.5f);
    door->setCloseDelaySource(&delay);
    // Pretends that the movement has already arrived, so open() has no way to travel and no tick
    // is needed.
    door->setMovementState(e, SolidMovementModul::atDest);
    door->open(e); // the arrival is reported at once
    EXPECT_EQ(door->getDoorState(e), SlideDoorMovementModul::doorOpen);
    EXPECT_EQ(door->getCloseTime(e), 1.5);
    // Only the door's own reference for the countdown is held, as no drive was started.
    EXPECT_EQ(e->getThinkCount(), 1);

    // The count is not saved: loading takes the door's reference again.
    door->afterLoad(e);
    // The count in memory was not cleared here, so the reference taken on loading comes on top of
    // the one from open().
    EXPECT_EQ(e->getThinkCount(), 2);
    // An open door gives back one reference when it is destroyed, matching the one it took.
    door->destroy(e);
    EXPECT_EQ(e->getThinkCount(), 1);
    // A closed door holds no reference: loading takes none and destroying returns none, so the
    // count stays at the 1 left from before.
    door->setDoorState(e, SlideDoorMovementModul::doorClosed);
    door->afterLoad(e);
    door->destroy(e);
    EXPECT_EQ(e->getThinkCount(), 1);

    CNodeDescription* description = cls->getStateDescription();
    std::vector<std::string> names;
    for (int i = 0; i < description->getItemCount(); ++i)
        names.push_back(toUtf8(description->getItem(i)->getName()));
    // Door state and remaining close time are stored items under the module's name "slide", which
    // lets a loaded door carry on with its countdown.
    for (const char* name : {"slidedoorstate", "slideclosetime"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

} // namespace
